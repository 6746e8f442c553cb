#include "reports/print/StockReports.h"
#include "core/base/FormatFloat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TUTILS_DB.h"
#include "core/records/TDATA_GEN.h"
#include "core/records/TMATERIA.h"
#include "core/rules/TDMod.h"
#include "finance/rules/TCTAXCOB.h"
#include "inventory/data/TINVENTARIO_DAO.h"
#include "reports/data/TRPTS_ALM.h"
#include "reports/print/PrintItems.h"
#include "reports/print/PrintRun.h"
#include <cmath>

using PrintItems::arial;
using PrintItems::itemOf;
using PrintItems::put;

namespace {

const QString kMoney = "###,###,###.00";
constexpr double kRow = 13;

struct Column {
    const char* title;
    const char* field;  // empty: filled by the form
    double x, width;
    QString mask{};
    bool right = false;
    bool bold = false;
};

TCON_DB& connectionOf(const TDATA_GEN& DATOS)
{
    return printrun::connectionOf(DATOS, "REPORTE SIN CONEXION A LA BASE DE DATOS");
}

QString ids(int id) { return id > 0 ? QString::number(id) : QStringLiteral("-1"); }

// A title band with the report's title and the print date, a page header with the page
// number and the column titles, and the detail band of the columns.
rpt::DetailBand* layout(rpt::Report& r, const QString& title, const QList<Column>& columns, rpt::DataSource* source,
                        double titleHeight = 48)
{
    r.font = arial(8);
    const double width = r.contentWidth();
    rpt::Band* head = r.addTitle("TITULO", titleHeight);
    put(*head, "QRLTITULO", {0, 0, width, 18}, title, Qt::AlignHCenter)->font = arial(12, true);
    put(*head, "QRLFECHA", {0, 20, width / 2, 12});
    rpt::Band* header = r.addPageHeader("ENCABEZADO", 28);
    rpt::SysData* page = header->addSysData("QRSPAGINA", {width - 80, 0, 80, 12}, rpt::SysData::Kind::PageNumber);
    page->prefix = "Pag. ";
    page->alignment = Qt::AlignRight;
    rpt::DetailBand* detail = r.addDetail("DETALLE", kRow, source);
    for (const Column& c : columns) {
        put(*header, QString("QRLH") + c.title, {c.x, 14, c.width, 12}, c.title,
            c.right ? Qt::AlignRight : Qt::AlignLeft)
            ->font = arial(8, true);
        if (QString(c.field).isEmpty())
            continue;
        rpt::DataField* f = detail->addDataField(QString("QRD") + c.field, {c.x, 0, c.width, kRow}, source, c.field,
                                                 c.mask);
        if (c.right)
            f->alignment = Qt::AlignRight;
        else
            f->wordWrap = true;  // a long text is cut at its column, not printed into the next one
        if (c.bold)
            f->font = arial(8, true);
    }
    header->addShape("QRSHENCABEZADO", {0, 27, width, 0}, rpt::Shape::Kind::HorizontalLine);
    return detail;
}

QImage mark(const QColor& colour)
{
    QImage picture(12, 12, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

}  // namespace

StockReport::StockReport(const QString& name) { addReport(name); }

TFMAXIMOS::TFMAXIMOS() : StockReport("QRMAXIMOS")
{
    rpt::Report& r = report();
    r.page = rpt::PageSetup::letter();
    rpt::DetailBand* detail = layout(r, "MAXIMOS",
                                     {{"MATERIA", "MATERIAL", 0, 70},
                                      {"PRODUCTO", "NOMBRE", 72, 170},
                                      {"CALIF", "DESC_CALIFICACION", 244, 50},
                                      {"MAXIMO", "CANT_MAX", 296, 55, {}, true},
                                      {"EXISTENCIA", "FINAL", 356, 70, {}, true},
                                      {"FALTANTE", "FALTANTE", 432, 62, {}, true},
                                      {"UNIDADES", "", 504, 230}},
                                     &source_);
    put(*r.findBand("TITULO"), "QRLMARCA", {0, 34, 300, 12});
    put(*detail, "QRLUNIDADES", {504, 0, 230, kRow});
    detail->beforePrint = [this](rpt::Band& band, bool&) {
        static_cast<rpt::Label*>(band.findItem("QRLUNIDADES"))->caption = TRPTS_ALM::GET_UNIDADES(
            *conn_, source_.value("MATERIAL").toString().trimmed(), source_.value("FINAL").toDouble());
    };
}

void TFMAXIMOS::PRINT_RPT(TDATA_GEN& DATOS)
{
    conn_ = &connectionOf(DATOS);
    const QString warehouse = DATOS.ALM.isEmpty() ? TDMod::current().ALMACEN.GET_ALM() : DATOS.ALM;
    itemOf<rpt::Label>(report(), "QRLFECHA").caption = TUTILS_DB::FECHAHORA("FECHAHORA", *conn_);
    itemOf<rpt::Label>(report(), "QRLMARCA").caption = "MARCA: " + DATOS.DESC_MARCA;
    TRPTS_ALM::MAXIMOS_SQL(query_, *conn_, warehouse, DATOS.INDICE_MARCA, DATOS.INDICE_CALI);
}

TFMINIMOS::TFMINIMOS() : StockReport("QRMINIMOS")
{
    rpt::Report& r = report();
    r.page = rpt::PageSetup::letter().landscape();
    layout(r, "REPORTE DE MINIMOS",
           {{"MATERIA", "MATERIAL", 0, 80},
            {"PRODUCTO", "NOMBRE", 82, 230},
            {"ALMACEN", "ALMACEN", 314, 60},
            {"MARCA", "DESC_MARCA", 376, 110},
            {"CLASIFI", "DESC_CLASIFICACION", 488, 110},
            {"CALIFI", "DESC_CALIFICACION", 600, 90},
            {"MINIMO", "CAN_MIN", 692, 70, kMoney, true},
            {"EXIST", "FINAL", 764, 70, kMoney, true, true}},
           &source_);
}

void TFMINIMOS::PRINT_RPT(TDATA_GEN& DATOS)
{
    TCON_DB& conn = connectionOf(DATOS);
    DATOS.ALMACENES = TINVENTARIO_DAO::GET_IDS_ALMACENES(DATOS.ALM, conn);
    itemOf<rpt::Label>(report(), "QRLFECHA").caption = TUTILS_DB::FECHAHORA("FECHAHORA", conn);
    TRPTS_ALM::GET_RPT_MIN(query_, DATOS);
}

TFQRPRODXPROV::TFQRPRODXPROV() : StockReport("QRPRODXPROV")
{
    rpt::Report& r = report();
    r.page = rpt::PageSetup::letter().landscape();
    r.font = arial(7);
    const double width = r.contentWidth();
    rpt::Band* head = r.addTitle("TITULO", 40);
    put(*head, "QRLCIA", {0, 0, width, 14}, {}, Qt::AlignHCenter)->font = arial(11, true);
    put(*head, "QRLTITULO", {0, 14, width, 12}, "REPORTE DE COMPRAS", Qt::AlignHCenter)->font = arial(9, true);
    put(*head, "QRLPERIODO", {0, 26, width, 12}, {}, Qt::AlignHCenter);
    rpt::Band* header = r.addPageHeader("ENCABEZADO", 40);
    rpt::DetailBand* detail = r.addDetail("DETALLE", 2 * kRow, &rows_);
    put(*header, "QRLHPRODUCTO", {0, 26, 150, 12}, "PRODUCTO")->font = arial(7, true);
    detail->addDataField("QRDNOMBRE", {0, 0, 150, kRow}, &rows_, "NOMBRE")->font = arial(7, true);
    detail->addDataField("QRDUNIDAD", {0, kRow, 150, kRow}, &rows_, "UNIDAD");
    const double groupWidth = (width - 152) / 4;
    for (int g = 1; g <= 4; ++g) {
        const double x = 152 + (g - 1) * groupWidth;
        const QString n = QString::number(g);
        put(*header, "QRLIDPROV" + n, {x, 0, groupWidth - 4, 12})->font = arial(7, true);
        put(*header, "QRPROV" + n, {x, 12, groupWidth - 4, 12});
        const double w = (groupWidth - 4) / 4;
        const QList<std::pair<QString, QString>> parts{
            {"FECHA", "FECHA"}, {"FACTURA", "FACTURA"}, {"CANT", "CANTIDAD"}, {"PRECIO", "PRECIO"}};
        for (int i = 0; i < parts.size(); ++i) {
            put(*header, "QRLH" + parts[i].second + n, {x + i * w, 26, w, 12}, parts[i].first)->font = arial(7, true);
            const QString field = parts[i].second + n;
            const bool number = i >= 2;
            rpt::DataField* f = detail->addDataField("QRD" + field, {x + i * w, 0, w, kRow}, &rows_, field,
                                                     i == 2 ? "###,###,###.0" : (i == 3 ? kMoney : QString()));
            if (number)
                f->alignment = Qt::AlignRight;
        }
    }
}

void TFQRPRODXPROV::PRINT_RPT(TDATA_GEN& DATOS)
{
    const TMapString& settings = DATOS.PARAMS_S ? *DATOS.PARAMS_S : TMapString();
    itemOf<rpt::Label>(report(), "QRLCIA").caption = TMANAGER_LIST::FIND_IN_LIST(settings, "NOM_SYS", true);
    itemOf<rpt::Label>(report(), "QRLPERIODO").caption =
        "DEL " + DATOS.FEC_INI.toString("dd/MM/yyyy") + " AL " + DATOS.FEC_FIN.toString("dd/MM/yyyy");
    connectionOf(DATOS);
    QList<TMATERIA> products;
    for (const TPRECIOS& p : DATOS.LISTA_PRECIOS) {
        TMATERIA m;
        m.MATERIAL = p.PRODUCTO;
        m.COD_BAR = p.CB;
        m.UNIDAD = p.UNIDAD;
        products << m;
    }
    TMapString suppliers;
    const QList<TPRODXPROV> list = TRPTS_ALM::PRODXPROVLIST(products, DATOS, suppliers);
    // The first four suppliers get a column each; later ones none.
    QStringList columns;
    for (int g = 1; g <= 4; ++g) {
        itemOf<rpt::Label>(report(), "QRLIDPROV" + QString::number(g)).caption.clear();
        itemOf<rpt::Label>(report(), "QRPROV" + QString::number(g)).caption.clear();
    }
    for (auto it = suppliers.cbegin(); it != suppliers.cend() && columns.size() < 4; ++it) {
        columns << it.key();
        const QString n = QString::number(columns.size());
        itemOf<rpt::Label>(report(), "QRLIDPROV" + n).caption = it.key();
        itemOf<rpt::Label>(report(), "QRPROV" + n).caption = it.value();
    }
    QList<QMap<QString, QVariant>> rows;
    for (const TPRODXPROV& p : list) {
        QMap<QString, QVariant> row{{"NOMBRE", p.DESC_PROD}, {"UNIDAD", p.DESC_UNIDAD}};
        for (int g = 0; g < columns.size(); ++g) {
            if (!p.L_PRECIOS.contains(columns[g]))
                continue;
            const TMATERIA& bought = p.L_PRECIOS[columns[g]];
            const QString n = QString::number(g + 1);
            row.insert("FECHA" + n, bought.FECHA_FAC.left(10));  // the day, without its time
            row.insert("FACTURA" + n, bought.FACTURA);
            row.insert("CANTIDAD" + n, bought.CANTIDAD);
            row.insert("PRECIO" + n, bought.PRECIO_COMPRA);
        }
        rows << row;
    }
    rows_.setRows(rows);
}

TFQRENT_MAT::TFQRENT_MAT() : StockReport("QRENT_MAT")
{
    rpt::Report& r = report();
    r.page = rpt::PageSetup::letter();
    layout(r, "ENTRADA DE MATERIALES X COMPRA",
           {{"FECHA", "FECHA", 0, 105},
            {"CANTIDAD", "CANTIDAD", 107, 60, {}, true},
            {"PRODUCTO", "PROD_NOMBRE", 171, 190},
            {"FACTURA", "FACTURA", 363, 70},
            {"PROVEEDOR", "CLI_NOMBRE", 435, 150},
            {"UNIDAD", "UNI_DESC", 587, 60},
            {"IMPORTE", "PRECIO", 649, 80, kMoney, true, true}},
           &source_);
    put(*r.findBand("TITULO"), "QRLPERIODO", {0, 34, 400, 12});
}

void TFQRENT_MAT::PRINT_RPT(TDATA_GEN& DATOS)
{
    TCON_DB& conn = connectionOf(DATOS);
    itemOf<rpt::Label>(report(), "QRLFECHA").caption = TUTILS_DB::FECHAHORA("FECHAHORA", conn);
    itemOf<rpt::Label>(report(), "QRLPERIODO").caption =
        "CONSULTA DEL " + DATOS.FEC_INI.toString("dd/MM/yyyy") + " AL " + DATOS.FEC_FIN.toString("dd/MM/yyyy");
    query_.close();
    conn.SET_PROPERTIES(query_);
    TCTAXCOB::get_entrada_mat(query_, DATOS);
}

TFQRINVEN::TFQRINVEN() : StockReport("QRINVEN")
{
    rpt::Report& r = report();
    r.page = rpt::PageSetup::a4();
    rpt::DetailBand* detail = layout(r, "INVENTARIO",
                                     {{"PRESENTACION", "SUBP", 40, 200},
                                      {"UBICACION:", "UBICACION", 242, 80},
                                      {"FACTOR", "FAC_CONV", 324, 50, {}, true},
                                      {"UNIDAD", "DESC_UNI", 378, 80},
                                      {"CANTIDAD", "", 460, 70}},
                                     &source_);
    put(*detail, "QRLCANTIDAD", {460, 0, 70, kRow}, {}, Qt::AlignRight);
    const double width = r.contentWidth();

    rpt::GroupBand* warehouse = r.addGroup("GRUPOALMACEN", 30, detail, "ALMACEN");
    put(*warehouse, "QRLCVE", {0, 2, 150, 12})->font = arial(9, true);
    put(*warehouse, "QRLALMACEN", {152, 2, width - 152, 12})->font = arial(9, true);
    put(*warehouse, "QRLHMINIMO", {300, 16, 60, 12}, "MINIMO", Qt::AlignRight)->font = arial(8, true);
    put(*warehouse, "QRLHCAJAS", {362, 16, 60, 12}, "CAJAS", Qt::AlignRight)->font = arial(8, true);
    put(*warehouse, "QRLHKGS", {424, 16, 80, 12}, "EXISTENCIA", Qt::AlignRight)->font = arial(8, true);
    warehouse->beforePrint = [this](rpt::Band& band, bool&) {
        static_cast<rpt::Label*>(band.findItem("QRLCVE"))->caption =
            "CVE: " + source_.value("ALMACEN").toString().trimmed();
        static_cast<rpt::Label*>(band.findItem("QRLALMACEN"))->caption = "ALMACEN: " + warehouseName_;
    };

    rpt::GroupBand* product = r.addGroup("GRUPOPRODUCTO", 16, detail, "MATERIAL");
    product->addDataField("QRDMATERIAL", {0, 2, 70, 12}, &source_, "MATERIAL")->font = arial(8, true);
    rpt::DataField* name = product->addDataField("QRDNOMBRE", {72, 2, 226, 12}, &source_, "NOMBRE");
    name->font = arial(8, true);
    name->wordWrap = true;
    product->addDataField("QRDCAN_MIN", {300, 2, 60, 12}, &source_, "CAN_MIN", "########.##")->alignment =
        Qt::AlignRight;
    product->addDataField("QRDCAJAS", {362, 2, 60, 12}, &source_, "CAJAS", "###,###,##0")->alignment = Qt::AlignRight;
    product->addDataField("QRDKGS", {424, 2, 80, 12}, &source_, "CANTIDAD", kMoney)->alignment = Qt::AlignRight;
    product->addImage("QRIMARCA", {510, 2, 10, 10});
    product->beforePrint = [this](rpt::Band& band, bool&) {
        const double stock = source_.value("CANTIDAD").toDouble();
        const double minimum = source_.value("CAN_MIN").toDouble();
        rest_ = stock;
        productCajas_ = formatFloat("###,###,##0", source_.value("CAJAS").toDouble());
        productKgs_ = formatFloat(kMoney, stock);
        static_cast<rpt::Image*>(band.findItem("QRIMARCA"))->picture =
            mark(minimum > stock ? Qt::red : (minimum == stock ? Qt::yellow : Qt::green));
    };
    rpt::Band* footer = r.addGroupFooter(product, "PIEPRODUCTO", 16);
    put(*footer, "QRLTOTALPROD", {72, 2, 120, 12}, "TOTAL PRODUCTO:")->font = arial(8, true);
    put(*footer, "QRLTCAJAS", {300, 2, 122, 12}, {}, Qt::AlignRight);
    put(*footer, "QRLTKGS", {424, 2, 110, 12}, {}, Qt::AlignRight);
    footer->beforePrint = [this](rpt::Band& band, bool&) {
        static_cast<rpt::Label*>(band.findItem("QRLTCAJAS"))->caption = "CAJAS: " + productCajas_;
        static_cast<rpt::Label*>(band.findItem("QRLTKGS"))->caption = "KGS: " + productKgs_;
    };

    detail->beforePrint = [this](rpt::Band& band, bool&) {
        const QStringList count =
            TRPTS_ALM::PRESENTATION_COUNTS({source_.value("FAC_CONV").toDouble()}, rest_);
        const double factor = source_.value("FAC_CONV").toDouble();
        if (rest_ > 0)
            rest_ = factor != 1 ? rest_ - count.first().toDouble() * std::trunc(factor) : 0;
        static_cast<rpt::Label*>(band.findItem("QRLCANTIDAD"))->caption = count.first();
    };
}

void TFQRINVEN::PRINT_RPT(TDATA_GEN& DATOS)
{
    TCON_DB& conn = connectionOf(DATOS);
    itemOf<rpt::Label>(report(), "QRLFECHA").caption = TUTILS_DB::FECHAHORA("FECHAHORA", conn);
    db::Query name;
    conn.SET_PROPERTIES(name);
    name.setSQL("SELECT DESCRIPCION FROM ALMACEN WHERE CIA=1 AND CLAVE=:VALM");
    name.bind("VALM", DATOS.ALM);
    name.open();
    warehouseName_ = name.eof() ? QString() : name.field(0).asString().trimmed();
    TINVENTARIO_DAO::FIND_INVEN_DET(DATOS.STATUS, ids(DATOS.INDICE_MARCA), ids(DATOS.INDICE_CLAS), DATOS.ALM, conn,
                                    query_);
}

TFQRINVPRODXALM::TFQRINVPRODXALM() : StockReport("QRINVPRODXALM")
{
    rpt::Report& r = report();
    r.page = rpt::PageSetup::a4();
    rpt::DetailBand* detail = layout(r, "INVENTARIO",
                                     {{"ALMACEN", "ALMACEN", 40, 70},
                                      {"DESCRIPCION", "DESC_ALM", 112, 220},
                                      {"EXISTENCIA", "FINAL", 334, 90, "###,###.0", true}},
                                     &source_);
    rpt::GroupBand* product = r.addGroup("GRUPOPRODUCTO", 16, detail, "MATERIAL");
    product->addDataField("QRDMATERIAL", {0, 2, 80, 12}, &source_, "MATERIAL")->font = arial(8, true);
    product->addDataField("QRDNOMBRE", {82, 2, 300, 12}, &source_, "NOMBRE")->font = arial(8, true);
    product->beforePrint = [this](rpt::Band&, bool&) {
        productName_ = source_.value("NOMBRE").toString().trimmed();
    };
    rpt::Band* footer = r.addGroupFooter(product, "PIEPRODUCTO", 16);
    // A long product name is cut before "UNIDADES", not printed over it.
    rpt::Label* productTotal = put(*footer, "QRLTOTALPROD", {40, 2, 290, 12});
    productTotal->font = arial(8, true);
    productTotal->wordWrap = true;
    put(*footer, "QRLHUNIDADES", {334, 2, 60, 12}, "UNIDADES")->font = arial(8, true);
    rpt::Sum* perProduct = footer->addSum("QRSUNIDADES", {396, 2, 90, 12}, &source_, "FINAL", kMoney);
    perProduct->alignment = Qt::AlignRight;
    perProduct->resetAfterPrint = true;
    footer->beforePrint = [this](rpt::Band& band, bool&) {
        static_cast<rpt::Label*>(band.findItem("QRLTOTALPROD"))->caption = "TOTAL PRODUCTO: " + productName_;
    };
    rpt::Band* summary = r.addSummary("RESUMEN", 18);
    put(*summary, "QRLTOTALKGS", {334, 4, 60, 12}, "TOTAL KGS:")->font = arial(8, true);
    summary->addSum("QRSTOTALKGS", {396, 4, 90, 12}, &source_, "FINAL", kMoney)->alignment = Qt::AlignRight;
}

void TFQRINVPRODXALM::PRINT_RPT(TDATA_GEN& DATOS)
{
    TCON_DB& conn = connectionOf(DATOS);
    itemOf<rpt::Label>(report(), "QRLFECHA").caption = TUTILS_DB::FECHAHORA("FECHAHORA", conn);
    TINVENTARIO_DAO::FIND_PROD_ALL_ALMACENES(ids(DATOS.INDICE_CALI), ids(DATOS.INDICE_MARCA), ids(DATOS.INDICE_CLAS),
                                             DATOS.PRODUCTO, DATOS.ALMACENES, conn, query_);
}
