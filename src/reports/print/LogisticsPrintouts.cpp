#include "reports/print/LogisticsPrintouts.h"
#include "cfdi/data/TCARTAPORTEDAO.h"
#include "core/base/FormatFloat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TUTILS_DB.h"
#include "core/records/TDATA_GEN.h"
#include "finance/rules/TCTAXCOB.h"
#include "inventory/data/TINVENTARIO_DAO.h"
#include "inventory/data/TROMANEODAO.h"
#include "inventory/data/TRUTADAO.h"
#include "inventory/rules/TRUTASERVICE.h"
#include "reports/data/TROMANEOMARCADAO.h"
#include "reports/print/LayoutParts.h"
#include "reports/print/PrintItems.h"
#include "reports/print/PrintRun.h"
#include <algorithm>
#include <cmath>

using namespace PrintItems;
using printrun::connectionOf;

namespace {

constexpr double kRow = 14;
const QString kRouteMoney = "$###,###.00";

void setCount(rpt::StringsBand& band, qsizetype count)
{
    band.items.clear();
    for (qsizetype i = 0; i < count; ++i)
        band.items << QString();
}

// A caption and the label holding its value, side by side; the value moves right when the
// caption needs more room than its column.
void captioned(rpt::Band& band, const QString& name, const QString& caption, double x, double y, double captionWidth,
               double valueWidth)
{
    const QFont font = arial(8, true);
    const double width = std::max(captionWidth, std::ceil(rpt::textWidth(caption, font)) + 2);
    put(band, name + "_T", {x, y, width, kRow}, caption)->font = font;
    put(band, name, {x + width + 4, y, valueWidth - (width - captionWidth), kRow});
}

double currency(double value) { return std::round(value * 10000) / 10000; }

}  // namespace

// --- Packing list ------------------------------------------------------------------------

PackingListDetail::PackingListDetail(const rpt::PageSetup& page, int boxesPerLine, bool resetAfterTitle)
        : boxesPerLine_(boxesPerLine)
{
    rpt::Report& r = addReport("QRROMANEO_DET");
    r.page = page;
    r.page.setMargins(page.widthMm < 100 ? 2 : 10);
    r.font = arial(7);
    const double w = r.contentWidth();

    rpt::Band* title = r.addTitle("QRBTITLE", 118);
    put(*title, "QRLTITULO", {0, 0, w, 16}, "ROMANEO DE PRODUCTOS", Qt::AlignHCenter)->font = arial(10, true);
    put(*title, "QRLFECHAIMPR", {0, 18, w, kRow});
    captioned(*title, "QRLFOLIO", "FOLIO :", 0, 34, 46, w / 2 - 50);
    captioned(*title, "QRLFECHA", "FECHA :", 0, 50, 46, w - 50);
    captioned(*title, "QRLNOMCIA", "SISTEMA:", 0, 66, 52, w - 56);
    captioned(*title, "QRLUSUARIO", "USUARIO:", 0, 82, 52, w - 56);
    const double c = w / 6;
    put(*title, "QRLHPRODUCTO", {0, 100, 4 * c, kRow}, "PRODUCTO")->font = arial(7, true);
    put(*title, "QRLHCAJAS", {4 * c, 100, c, kRow}, "CAJAS", Qt::AlignRight)->font = arial(7, true);
    put(*title, "QRLHPESO", {5 * c, 100, c, kRow}, "PESO", Qt::AlignRight)->font = arial(7, true);
    title->addShape("QRSHTITLE", {0, 116, w, 0}, rpt::Shape::Kind::HorizontalLine);
    const auto reset = [this](rpt::Band&) { TOTCAJAS = TOTPESO = 0; };
    if (resetAfterTitle)
        title->afterPrint = reset;
    else
        title->beforePrint = [reset](rpt::Band& band, bool&) { reset(band); };

    rpt::StringsBand* product = r.addStrings("QRSBPRODUCTO", 4 * kRow + 4);
    put(*product, "QRPLNOMBREPROD", {0, 2, w, kRow})->font = arial(8, true);
    captioned(*product, "QRLCAJASTOT", "CAJAS:", 0, 2 + kRow, 36, c * 2 - 40);
    captioned(*product, "QRLPESOTOT", "PESO:", 2 * c, 2 + kRow, 32, c * 2);
    put(*product, "QRPLPRODUCTOR", {0, 2 + 2 * kRow, w, kRow});
    put(*product, "QRLPRODUCTOPRODUCTOR", {0, 2 + 3 * kRow, w, kRow});
    product->beforePrint = [this](rpt::Band& band, bool&) {
        printProduct(static_cast<rpt::StringsBand&>(band).index());
    };

    rpt::StringsBand* boxes = r.addStrings("QRSBDET", kRow + 2, product);
    const double cell = w / boxesPerLine;
    for (int n = 1; n <= boxesPerLine; ++n) {
        const double x = (n - 1) * cell;
        put(*boxes, QString("QRLNCAJA%1").arg(n), {x, 1, cell * 0.3, kRow}, {}, Qt::AlignRight);
        put(*boxes, QString("QRLGUION%1").arg(n), {x + cell * 0.3, 1, cell * 0.1, kRow}, "-", Qt::AlignHCenter);
        put(*boxes, QString("QRLPESOC%1").arg(n), {x + cell * 0.4, 1, cell * 0.6, kRow});
    }
    boxes->beforePrint = [this](rpt::Band&, bool&) { printBoxes(); };

    rpt::StringsBand* foot = r.addStrings("QRSBFOOT", 2 * kRow + 6);
    foot->addShape("QRSHFOOT", {0, 1, w, 0}, rpt::Shape::Kind::HorizontalLine);
    captioned(*foot, "QRLTOTCAJAS", "TOTAL CAJAS:", 0, 4, 80, w - 84);
    captioned(*foot, "QRLTOTPESO", "TOTAL PESO:", 0, 4 + kRow, 80, w - 84);
    foot->beforePrint = [this](rpt::Band&, bool&) {
        setText("QRLTOTCAJAS", formatFloat("###,###", TOTCAJAS));
        setText("QRLTOTPESO", formatFloat("###,###.00", TOTPESO));
    };
}

void PackingListDetail::setText(const QString& name, const QString& text) const
{
    layoutparts::setCaption(report(), name, text);
}

void PackingListDetail::PRINT_RPT(TDATA_GEN& DATOS)
{
    TCON_DB& conn = connectionOf(DATOS);
    setText("QRLFECHAIMPR", TUTILS_DB::FECHAHORA("FECHAHORA", conn));
    setText("QRLUSUARIO", DATOS.USUARIO);
    setText("QRLNOMCIA", TMANAGER_LIST::FIND_IN_LIST(DATOS.PARAMS_S ? *DATOS.PARAMS_S : TMapString(), "NOM_SYS", true));
    DATOSGRAL = DATOS.OBJETOS_VARIOS.value(0);
    rpt::Report& r = report();
    setCount(bandOf<rpt::StringsBand>(r, "QRSBPRODUCTO"), DATOSGRAL.size());
    CONDB = &conn;
    TRX = DATOS.FOL;
    CTRLCAJA = 0;
    setText("QRLFOLIO", QString::number(TRX));
    setText("QRLFECHA", DATOS.FECHA);
    TOTCAJAS = TOTPESO = 0;
    setCount(bandOf<rpt::StringsBand>(r, "QRSBFOOT"), 1);
}

void PackingListDetail::printProduct(int index)
{
    rpt::StringsBand& boxes = bandOf<rpt::StringsBand>(report(), "QRSBDET");
    boxes.items.clear();
    const TMapString& row = DATOSGRAL.at(index);
    const QString cajas = TMANAGER_LIST::FIND_IN_LIST(row, "CAJAS", true);
    setText("QRPLNOMBREPROD", TMANAGER_LIST::FIND_IN_LIST(row, "DESCPROD", true));
    setText("QRLCAJASTOT", cajas);
    TOTCAJAS += TMANAGER_LIST::FIND_IN_LIST_TO_INT(row, "CAJAS", true);
    TOTPESO += TMANAGER_LIST::FIND_IN_LIST_TO_FLOAT(row, "TOTALPESO", true);
    setText("QRLPESOTOT", TMANAGER_LIST::FIND_IN_LIST(row, "TOTALPESO", true));
    CB_PROD = TMANAGER_LIST::FIND_IN_LIST(row, "CB_PROD", true);

    // The producer's name of the product and its brand, when the barcode has them.
    TROMANEODAO dao;
    db::Query producer;
    dao.GET_PRODUCTO_MARCA(CB_PROD, producer, *CONDB);
    QString productName, brand;
    if (!producer.eof()) {
        productName = producer.field("DESC_PRODUCTO_PROD").asString().trimmed();
        db::Query marca;
        TROMANEOMARCADAO::GET_ROMNEOMARCA_BY_ID(producer.field("ID_MARCA").asInt(), marca, *CONDB);
        if (!marca.eof())
            brand = marca.field("DESC_MARCA").asString().trimmed();
    }
    setText("QRLPRODUCTOPRODUCTOR", productName);
    setText("QRPLPRODUCTOR", brand);

    dao.GET_DETALLE_CONPESO(TRX, CB_PROD, IBQCAJAS, *CONDB);
    int count = 0;
    for (; !IBQCAJAS.eof(); IBQCAJAS.next())
        ++count;
    if (count > 0) {
        CTRLCAJA = 1;
        setCount(boxes, (count + boxesPerLine_ - 1) / boxesPerLine_);
        IBQCAJAS.first();
    }
}

void PackingListDetail::printBoxes()
{
    const rpt::Report& r = report();
    for (int n = 1; n <= boxesPerLine_; ++n) {
        layoutparts::labelOf(r, QString("QRLPESOC%1").arg(n)).enabled = false;
        layoutparts::labelOf(r, QString("QRLNCAJA%1").arg(n)).enabled = false;
        layoutparts::labelOf(r, QString("QRLGUION%1").arg(n)).enabled = false;
    }
    for (int n = 1; n <= boxesPerLine_ && !IBQCAJAS.eof(); ++n, IBQCAJAS.next()) {
        rpt::Label& weight = layoutparts::labelOf(r, QString("QRLPESOC%1").arg(n));
        rpt::Label& number = layoutparts::labelOf(r, QString("QRLNCAJA%1").arg(n));
        weight.enabled = number.enabled = true;
        layoutparts::labelOf(r, QString("QRLGUION%1").arg(n)).enabled = true;
        const double cantidad = IBQCAJAS.field("CANTIDAD").asDouble();
        const bool reweighed = IBQCAJAS.field("CANTIDAD_OR").asDouble() != cantidad;
        weight.caption = formatFloat("###,###.00", cantidad) + (reweighed ? "*" : "");
        number.caption = QString::number(CTRLCAJA++);
    }
}

TFQRROMANEODET::TFQRROMANEODET() : PackingListDetail(rpt::PageSetup::custom(74.6, 279.4), 4, false) {}

TFQRROMDETBIG::TFQRROMDETBIG() : PackingListDetail(rpt::PageSetup::letter(), 10, true) {}

// --- Inventory ticket --------------------------------------------------------------------

void ColumnSource::setColumns(const QMap<QString, QString>& renamed, const QMap<QString, QVariant>& fixed)
{
    columns_.clear();
    for (int i = 0; i < query_.fieldCount(); ++i)
        columns_.insert(query_.fieldName(i).toUpper());
    renamed_ = renamed;
    fixed_ = fixed;
}

void ColumnSource::first() { query_.first(); }
void ColumnSource::next() { query_.next(); }
bool ColumnSource::eof() const { return query_.eof(); }

QVariant ColumnSource::value(const QString& field) const
{
    const QString name = field.toUpper();
    if (fixed_.contains(name))
        return fixed_.value(name);
    const QString column = renamed_.value(name, name);
    if (query_.eof() || !columns_.contains(column))
        return {};
    return query_.field(column).value();
}

TFQRINVENTICKET::TFQRINVENTICKET()
{
    rpt::Report& r = addReport("QRINVEN");
    r.page = rpt::PageSetup::custom(74.3, 279.4);
    r.page.setMargins(2);
    r.font = arial(7);
    const double w = r.contentWidth();

    rpt::Band* title = r.addTitle("QRBTITLE", 160);
    put(*title, "QRLTIT", {0, 0, w, 16}, "PEDIDO SUG", Qt::AlignHCenter)->font = arial(10, true);
    put(*title, "QRLFOL", {0, 18, w, kRow}, {}, Qt::AlignHCenter)->font = arial(9, true);
    captioned(*title, "QRLFECHAIMP", "IMPRESIÓN:", 0, 34, 60, w - 64);
    put(*title, "QRLSISTEMA", {0, 50, w, kRow});
    captioned(*title, "QRLALMACEN", "ALMACEN:", 0, 66, 56, 40);
    put(*title, "QRLDESCALMACEN", {104, 66, w - 104, kRow});
    captioned(*title, "QRLUSER", "USUARIO:", 0, 82, 56, w - 60);
    captioned(*title, "QRLCLASIFI", "CLASIFICACION:", 0, 98, 80, w - 84);
    put(*title, "QRLFECHA_TRX", {0, 114, w - 60, kRow});
    put(*title, "QRLPAG_T", {w - 56, 114, 26, kRow}, "Pag.");
    title->addSysData("QRSPAGINA", {w - 28, 114, 28, kRow}, rpt::SysData::Kind::PageNumber);
    const double c = w / 4;
    int i = 0;
    for (const auto& [caption, x, y] :
         {std::tuple{"CVE", 0.0, 132.0}, std::tuple{"PRODUCTO", c, 132.0}, std::tuple{"UBICACION:", 0.0, 146.0},
          std::tuple{"ID", c, 146.0}, std::tuple{"UNIDAD", 2 * c, 146.0}, std::tuple{"CANTIDAD", 3 * c, 146.0}})
        put(*title, "QRLH" + QString::number(++i), {x, y, c * (QString(caption) == "PRODUCTO" ? 3 : 1), kRow}, caption)
            ->font = arial(7, true);

    rpt::DetailBand* detail = r.addDetail("QRBDETAIL", 3 * kRow + 8, &source_);
    rpt::GroupBand* group = r.addGroup("QRGALMACEN", 2, detail, "ALMACEN");
    detail->addDataField("QRDBNOMBRE", {0, 2, w, kRow}, &source_, "NOMBRE")->font = arial(7, true);
    detail->addDataField("QRDBMATERIAL", {0, 2 + kRow, c, kRow}, &source_, "MATERIAL");
    detail->addDataField("QRDBDESC_UNIDAD", {c, 2 + kRow, 1.5 * c, kRow}, &source_, "DESC_UNIDAD");
    put(*detail, "QRLPRECIO_T", {2.5 * c, 2 + kRow, 10, kRow}, "$");
    detail
        ->addDataField("QRDBPRECIO", {2.5 * c + 10, 2 + kRow, 1.5 * c - 10, kRow}, &source_, "PRECIO", "###,###,###.00")
        ->alignment = Qt::AlignRight;
    put(*detail, "QRLFISICO_T", {0, 2 + 2 * kRow, 36, kRow}, "FISICO:");
    detail->addShape("QRSHFISICO", {38, 1 + 3 * kRow, c - 42, 0}, rpt::Shape::Kind::HorizontalLine);
    put(*detail, "QRLSISTEMA_T", {c, 2 + 2 * kRow, 44, kRow}, "SISTEMA:");
    detail->addDataField("QRDBEXISTENCIAS", {c + 44, 2 + 2 * kRow, c, kRow}, &source_, "EXISTENCIAS", "###,###,###.00");
    put(*detail, "QRLDIF_T", {3 * c - 20, 2 + 2 * kRow, 24, kRow}, "DIF:");
    detail->addShape("QRSHDIF", {3 * c + 6, 1 + 3 * kRow, c - 6, 0}, rpt::Shape::Kind::HorizontalLine);

    rpt::Band* footer = r.addGroupFooter(group, "QRBGROUPFOOTER", kRow + 6);
    footer->addShape("QRSHFOOTER", {0, 1, w, 0}, rpt::Shape::Kind::HorizontalLine);
    put(*footer, "QRLTOTAL_T", {0, 4, 40, kRow}, "TOTAL ")->font = arial(7, true);
    put(*footer, "QRLCAJAS_T", {40, 4, 36, kRow}, "CAJAS:")->font = arial(7, true);
    footer->addSum("QREXPRCAJAS", {76, 4, 50, kRow}, &source_, "CAJAS")->resetAfterPrint = true;
    put(*footer, "QRLKGS_T", {130, 4, 30, kRow}, "KGS:")->font = arial(7, true);
    rpt::Sum* kgs = footer->addSum("QREXPRKGS", {160, 4, w - 160, kRow}, &source_, "KGS", "###,###,###.00");
    kgs->resetAfterPrint = true;
    kgs->alignment = Qt::AlignRight;
}

void TFQRINVENTICKET::setText(const QString& name, const QString& text) const
{
    layoutparts::setCaption(report(), name, text);
}

void TFQRINVENTICKET::PRINT_RPT(TDATA_GEN& DATOS)
{
    TCON_DB& conn = connectionOf(DATOS);
    setText("QRLFECHAIMP", TUTILS_DB::FECHAHORA("FECHAHORA", conn));
    setText("QRLDESCALMACEN", DATOS.ALM_DESCRIPCION);
    setText("QRLUSER", DATOS.USUARIO);
    setText("QRLCLASIFI", DATOS.DESC_CLAS);
    setText("QRLSISTEMA", DATOS.NOM_CIA);
    setText("QRLFECHA_TRX", DATOS.FECHA);
    setText("QRLFOL", QString::number(DATOS.FOL));
    setText("QRLALMACEN", DATOS.ALM);
    // One group for the warehouses of the print.
    const QMap<QString, QVariant> fixed{{"ALMACEN", DATOS.ALM}};
    if (DATOS.VARGEN == 1) {
        TROMANEODAO().ROMANEO_PRODUCTOS_TICKET(DATOS.ALM, DATOS.FOL, conn, query_);
        source_.setColumns({{"KGS", "TOTALPESO"}, {"EXISTENCIAS", "EXISTENCIA"}}, fixed);
        setText("QRLTIT", "PREINVENTARIO");
    } else {
        TINVENTARIO_DAO::INVEN_DET_FIRST_MATERIA(0, "-1", QString::number(DATOS.INDICE_CLAS), DATOS.ALM, conn, query_);
        source_.setColumns({{"KGS", "EXISTENCIAS"}}, fixed);
    }
}

// --- Route sheet -------------------------------------------------------------------------

TFQRRUTA::TFQRRUTA()
{
    rpt::Report& r = addReport("QRRUTA");
    r.page = rpt::PageSetup::letter().landscape();
    r.font = arial(8);
    const double w = r.contentWidth();

    rpt::Band* title = r.addTitle("TitleBand1", 140);
    put(*title, "LNOMCIA", {0, 0, w, 18}, {}, Qt::AlignHCenter)->font = arial(12, true);
    captioned(*title, "LRUTA", "RUTA:", 0, 22, 40, 100);
    captioned(*title, "LUSER", "USUARIO:", 200, 22, 60, 200);
    captioned(*title, "LFECHAPRRINT", "FECHA IMPRESION:", w - 300, 22, 100, 196);
    captioned(*title, "LINI", "INICIO:", 0, 40, 40, 140);
    captioned(*title, "LFIN", "TERMINÓ:", 200, 40, 60, 140);
    captioned(*title, "LSTATUS", "ESTATUS:", w - 300, 40, 100, 196);
    captioned(*title, "LCHOFER", "CHOFER:", 0, 58, 60, 200);
    captioned(*title, "LAYUDANTE", "AYUDANTE:", 300, 58, 70, 200);
    captioned(*title, "LUNIDAD", "UNIDAD:", w - 300, 58, 100, 196);
    captioned(*title, "LOBS", "OBSERVACIONES:", 0, 76, 90, w - 94);
    title->addShape("QRSHTITLE", {0, 100, w, 0}, rpt::Shape::Kind::HorizontalLine);
    const struct {
        const char* caption;
        double x, width;
        bool right;
    } columns[] = {{"NOTA", 0, 60, false},         {"FECHA", 62, 110, false}, {"CLIENTE", 174, 230, false},
                   {"IMPORTE", 406, 80, true},     {"A/C", 488, 80, true},    {"RESTA", 570, 80, true},
                   {"RECIBE", 660, w - 660, false}};
    int i = 0;
    for (const auto& c : columns)
        put(*title, "QRLH" + QString::number(++i), {c.x, 104, c.width, kRow}, c.caption,
            c.right ? Qt::AlignRight : Qt::AlignLeft)
            ->font = arial(8, true);
    put(*title, "QRLHFIRMA", {660, 120, w - 660, kRow}, "NOMBRE Y FIRMA DE QUIEN RECIBE MATERIAL")->font =
        arial(7, true);
    title->beforePrint = [this](rpt::Band&, bool&) { TOTALXCOB = 0; };

    rpt::StringsBand* line = r.addStrings("QRSBDET", kRow + 4);
    const char* names[] = {"QRLFOLIO", "QRFECHAV", "QRLCLIENTE", "QRLIMPORTE", "QRLACUENTA", "QRLRESTA", "QRRECIBE"};
    for (int n = 0; n < 7; ++n)
        put(*line, names[n], {columns[n].x, 2, columns[n].width, kRow}, {},
            columns[n].right ? Qt::AlignRight : Qt::AlignLeft);
    line->addShape("QRSHRECIBE", {660, kRow + 2, w - 660, 0}, rpt::Shape::Kind::HorizontalLine);
    line->beforePrint = [this](rpt::Band& band, bool&) { printDocument(static_cast<rpt::StringsBand&>(band).index()); };
    // Filled by hand on delivery.
    rpt::Band* byHand = line->addChild("ChildBand1", kRow + 8);
    put(*byHand, "QRLHRENTREGA", {0, 2, 70, kRow}, "HR ENTREGA");
    byHand->addShape("QRSHHR", {72, 2, 60, kRow}, rpt::Shape::Kind::Box);
    put(*byHand, "QRLENTREGACOMPLETA", {150, 2, 110, kRow}, "ENTREGA COMPLETA");
    put(*byHand, "QRLSI", {274, 2, 18, kRow}, "SI");
    byHand->addShape("QRSHSI", {294, 2, kRow, kRow}, rpt::Shape::Kind::Box);
    put(*byHand, "QRLNO", {318, 2, 18, kRow}, "NO");
    byHand->addShape("QRSHNO", {338, 2, kRow, kRow}, rpt::Shape::Kind::Box);
    put(*byHand, "QRLOBSENTREGA", {366, 2, 90, kRow}, "OBSERVACIONES:");
    byHand->addShape("QRSHOBS", {458, kRow + 2, w - 458, 0}, rpt::Shape::Kind::HorizontalLine);

    rpt::StringsBand* foot = r.addStrings("QRSBFOOT", 3 * kRow + 40);
    foot->addShape("QRSHFOOT", {0, 1, w, 0}, rpt::Shape::Kind::HorizontalLine);
    put(*foot, "QRLIMPORTEXCOB_T", {0, 4, 120, kRow}, "IMPORTE X  COBRAR")->font = arial(8, true);
    put(*foot, "QRLIMPORTEXCOB", {144, 4, 120, kRow})->font = arial(8, true);
    put(*foot, "QRLNUMENTERGAS_T", {0, 22, 140, kRow}, "NUMERO DE ENTREGAS")->font = arial(8, true);
    put(*foot, "QRLNUMENTERGAS", {144, 22, 120, kRow});
    put(*foot, "QRLIMPORTECOBRADO", {300, 4, 120, kRow}, "IMPORTE COBRADO $")->font = arial(8, true);
    foot->addShape("QRSHCOBRADO", {424, 4 + kRow, 160, 0}, rpt::Shape::Kind::HorizontalLine);
    put(*foot, "QRLPERSONARECIBE", {300, 40, 120, kRow}, "PERSONA QUE RECIBE")->font = arial(8, true);
    foot->addShape("QRSHPERSONA", {424, 40 + kRow, 260, 0}, rpt::Shape::Kind::HorizontalLine);
    foot->beforePrint = [this](rpt::Band&, bool&) { setText("QRLIMPORTEXCOB", formatFloat(kRouteMoney, TOTALXCOB)); };
}

void TFQRRUTA::setText(const QString& name, const QString& text) const
{
    layoutparts::setCaption(report(), name, text);
}

void TFQRRUTA::PRINT_RPT(TDATA_GEN& DATOS)
{
    TCON_DB& conn = connectionOf(DATOS);
    TRUTABEAN route;
    route.ID_RUTA = DATOS.FOLIO_RUTA;
    TRUTADAO::OBTENER_RUTA_ON_BEAN(route, conn);
    ALMACEN = DATOS.ALM;
    condb = &conn;
    setText("LNOMCIA", DATOS.NOM_CIA);
    setText("LRUTA", QString::number(DATOS.FOLIO_RUTA));
    setText("LUSER", route.USUARIO_N);
    setText("LINI", route.FECHA_INI_EMPTY ? QString() : route.FECHA_INI_RUTA.toString("dd/MM/yyyy hh:mm:ss"));
    setText("LFIN", route.FECHA_FIN_EMPTY ? QString() : route.FECHA_FIN_RUTA.toString("dd/MM/yyyy hh:mm:ss"));
    setText("LFECHAPRRINT", TUTILS_DB::FECHAHORA("FECHAHORA", conn));
    const auto alias = [&](int id) {
        const auto employee = TEMPLEADODAO::GET_EMPLEADO_BY_ID_TO_LIST(id, conn);
        return employee ? employee->value("ALIAS_EMP").trimmed() : QString();
    };
    setText("LCHOFER", alias(route.ID_CHOFER));
    setText("LAYUDANTE", alias(route.ID_AYUDANTE));
    setText("LSTATUS", route.STATUS_DESC);
    setText("LOBS", route.OBSERVACIONES);
    const auto vehicle = TVEHICULO::GET_VEHICULO_BY_ID_TO_LIST(route.ID_VEHICULO, conn);
    setText("LUNIDAD", vehicle ? vehicle->value("ALIAS_UNIDAD").trimmed() : QString());

    LIST_DET = TRUTASERVICE::OBTENER_RUTA_DETALLE_ON_LIST(DATOS.FOLIO_RUTA, conn);
    NUM_DET = int(LIST_DET.size());
    rpt::Report& r = report();
    setCount(bandOf<rpt::StringsBand>(r, "QRSBDET"), NUM_DET);
    setText("QRLNUMENTERGAS", QString::number(NUM_DET));
    setCount(bandOf<rpt::StringsBand>(r, "QRSBFOOT"), 1);
}

void TFQRRUTA::printDocument(int index)
{
    const TMapString& row = LIST_DET.at(index);
    const int folio = row.value("FOLIO").toInt();
    const int kind = row.value("TIPO_DOC").toInt();
    const QString serie = row.value("SERIE");
    const double total = currency(layoutparts::numberOrZero(row.value("TOTAL")));
    setText("QRLFOLIO", row.value("FOLIO"));
    setText("QRFECHAV", row.value("FECHA"));
    setText("QRLCLIENTE", row.value("NOMBRE"));
    setText("QRLIMPORTE", formatFloat(kRouteMoney, total));
    double paid = 0;
    for (const TMapString& payment : TCTAXCOB(*condb, 1).GET_ONLY_PAGOS(kind, folio, ALMACEN, serie))
        paid += layoutparts::numberOrZero(payment.value("IMPORTE"));
    paid = currency(paid);
    const double remaining = currency(total - paid);
    setText("QRLACUENTA", formatFloat(kRouteMoney, paid));
    setText("QRLRESTA", formatFloat(kRouteMoney, remaining));
    TOTALXCOB += remaining;
}
