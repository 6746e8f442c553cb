#include "reports/print/SalesPrintouts.h"
#include "core/base/FormatFloat.h"
#include "core/base/Rounding.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TUTILS_DB.h"
#include "core/data/TCATALOGOSDAO.h"
#include "core/data/TCiaDao.h"
#include "core/data/tclientes.h"
#include "core/records/TDATA_GEN.h"
#include "core/rules/TDMod.h"
#include "finance/rules/TCTAXCOB.h"
#include "platform/base/AppError.h"
#include "reports/print/PrintItems.h"
#include "reports/print/PrintRun.h"
#include "sales/data/SaleLinesLoader.h"
#include "sales/data/SaleLoader.h"
#include "sales/data/SalesQueries.h"
#include "sales/data/TITEM_DET_DAO.h"
#include "sales/data/TPREVENTADAO.h"
#include <QFile>
#include <QImage>

using namespace PrintItems;
using printrun::settingsOf;

namespace {

const QString kMoney = "###,###.00";
const QString kMoneyWide = "###,###,###.00";
constexpr double kRow = 14;

QString quantity(double value) { return QString::number(value, 'g', 15); }

QString dateTimeText(const QDateTime& value) { return sysfmt::fromDateTime(value); }

// Letter portrait with 10 mm left and bottom margins and 5 mm top and right.
rpt::PageSetup narrowLetter()
{
    rpt::PageSetup page = rpt::PageSetup::letter();
    page.topMm = page.rightMm = 5;
    return page;
}

rpt::PageSetup roll(double widthMm, double lengthMm, double marginMm)
{
    rpt::PageSetup page = rpt::PageSetup::custom(widthMm, lengthMm);
    page.setMargins(marginMm);
    return page;
}

// A data field of a listing column.
rpt::DataField* column(rpt::Band& band, const QString& name, double x, double width, rpt::DataSource* source,
                       const QString& field, const QString& mask = {}, bool right = false)
{
    rpt::DataField* f = band.addDataField(name, {x, 0, width, kRow}, source, field, mask);
    f->wordWrap = true;  // a value longer than its column is cut there
    if (right)
        f->alignment = Qt::AlignRight;
    return f;
}

// Headings of a listing's columns, and the line under them.
struct Heading {
    const char* caption;
    double x, width;
    bool right;
};
void headings(rpt::Band& band, double y, const QList<Heading>& list, double width)
{
    int i = 0;
    for (const Heading& h : list)
        put(band, "QRLH" + QString::number(i++), {h.x, y, h.width, kRow}, h.caption,
            h.right ? Qt::AlignRight : Qt::AlignLeft)
            ->font = arial(8, true);
    band.addShape("QRSHCOLUMNAS", {0, y + kRow + 2, width, 0}, rpt::Shape::Kind::HorizontalLine);
}

rpt::SysData* pageNumber(rpt::Band& band, double x, double y)
{
    rpt::SysData* page = band.addSysData("QRSPAGINA", {x, y, 80, kRow}, rpt::SysData::Kind::PageNumber);
    page->prefix = "Pag. ";
    page->alignment = Qt::AlignRight;
    return page;
}

}  // namespace

TCON_DB& SalesPrintout::connectionOf(const TDATA_GEN& DATOS)
{
    return printrun::connectionOf(DATOS, "REPORTE SIN CONEXION A LA BASE DE DATOS");
}

rpt::Label& SalesPrintout::label(const QString& name) const { return itemOf<rpt::Label>(report(), name); }

// ---------------------------------------------------------------------------------------------
// Return ticket

TFQRDEVOLUCION::TFQRDEVOLUCION()
{
    rpt::Report& r = addReport("QRDEVOLUCION");
    r.page = roll(74.88, 297, 1);
    r.font = arial(7);
    r.beforePrint = [this](rpt::Report&) { total_ = 0; };
    const double w = r.contentWidth();
    const double half = w / 2;

    rpt::Band* title = r.addTitle("TITULO", 118);
    put(*title, "QRLTITULO", {0, 0, w, 16}, "DEVOLUCION", Qt::AlignHCenter)->font = arial(10, true);
    put(*title, "QRLFECHAIMP", {0, 18, w, kRow});
    put(*title, "QRLFECHA", {0, 32, w, kRow});
    const char* captions[][2] = {{"SISTEMA:", "QRLSISTEMA"},
                                 {"FOLIO TICKET:", "QRLFOLIO"},
                                 {"USUARIO:", "QRLUSUARIO"},
                                 {"FOLIO DEVOLUCION:", "QRLFOLIODEV"}};
    double y = 46;
    for (const auto& [caption, value] : captions) {
        put(*title, QString(value) + "_T", {0, y, half, kRow}, caption);
        put(*title, value, {half, y, half, kRow});
        y += 18;
    }

    rpt::StringsBand* columns = r.addStrings("QRSBTITULOS", 20);
    columns->items = QStringList{QString()};
    const Heading titles[] = {{"CANTIDAD", 0, 0.22, false},
                              {"UNIDAD", 0.23, 0.22, false},
                              {"P.U.", 0.46, 0.24, true},
                              {"IMPORTE", 0.71, 0.29, true}};
    QList<Heading> scaled;
    for (const Heading& h : titles)
        scaled << Heading{h.caption, h.x * w, h.width * w, h.right};
    headings(*columns, 0, scaled, w);

    rpt::StringsBand* items = r.addStrings("QRSBITEM", 2 * kRow + 2);
    put(*items, "QRLNOMBRE", {0, 0, w, kRow});
    const char* values[] = {"QRLCANTIDAD", "QRLUNIDAD", "QRLPU", "QRLIMPORTE"};
    for (int i = 0; i < 4; ++i)
        put(*items, values[i], {scaled[i].x, kRow, scaled[i].width, kRow}, {},
            scaled[i].right ? Qt::AlignRight : Qt::AlignLeft);
    items->beforePrint = [this, items](rpt::Band&, bool&) {
        const TVENTADETAILBEAN& line = lines_.at(items->index());
        const double amount = line.vPRECIOMIVA * line.vcantidad;
        label("QRLNOMBRE").caption = line.VDESC_PROD;
        label("QRLCANTIDAD").caption = quantity(line.vcantidad);
        label("QRLUNIDAD").caption = line.VDESC_UNIDAD;
        label("QRLPU").caption = formatFloat(kMoney, line.vPRECIOMIVA);
        label("QRLIMPORTE").caption = formatFloat(kMoney, amount);
        total_ += amount;
    };

    rpt::StringsBand* foot = r.addStrings("QRSBFOOT", 40);
    foot->addShape("QRSHTOTAL", {0, 1, w, 0}, rpt::Shape::Kind::HorizontalLine);
    put(*foot, "QRLTOTAL_T", {0, 4, w * 0.7, kRow}, "TOTAL DEVOLUCION:");
    put(*foot, "QRLTOTAL", {w * 0.7, 4, w * 0.3, kRow}, {}, Qt::AlignRight);
    put(*foot, "QRLEFECTIVO_T", {0, 20, w * 0.7, kRow}, "TOTAL DEVOLUCION EFECTIVO:");
    put(*foot, "QRLEFECTIVO", {w * 0.7, 20, w * 0.3, kRow}, {}, Qt::AlignRight);
    foot->beforePrint = [this](rpt::Band&, bool&) { label("QRLTOTAL").caption = formatFloat(kMoney, total_); };
}

void TFQRDEVOLUCION::PRINT_RPT(TDATA_GEN& DATOS)
{
    TCON_DB& conn = connectionOf(DATOS);
    label("QRLFECHAIMP").caption = TUTILS_DB::FECHAHORA("FECHAHORA", conn);
    label("QRLFECHA").caption = DATOS.FECHA;
    label("QRLSISTEMA").caption = DATOS.NOM_CIA;
    label("QRLFOLIO").caption = QString::number(DATOS.FOL);
    label("QRLUSUARIO").caption = DATOS.USUARIO;
    label("QRLFOLIODEV").caption = QString::number(DATOS.FOLIO_DEV);

    constexpr int RETURN = 5;
    lines_ = SaleLinesLoader::LOAD_DETAIL_VENTA(DATOS.FOLIO_DEV, RETURN, 1, 0, DATOS.ALM, DATOS.SERIE, conn);
    static_cast<rpt::StringsBand&>(bandOf(report(), "QRSBITEM")).items = QStringList(lines_.size(), QString());
    const TVENTAGRAL header = SaleLoader::LOAD_VENTA_GRAL(DATOS.SERIE, DATOS.FOLIO_DEV, RETURN, 1, conn);

    total_ = 0;
    TCTAXCOB cta(conn, DATOS.VCIA);
    const TListMapString refunds = cta.GET_ONLY_PAGOSXFECHA(header.VTIPO_DOC_REL, header.VNO_DOC, header.VALM_MOV,
                                                            header.VSERIE_REL, header.VFEHAMOV);
    label("QRLEFECTIVO").caption =
        refunds.isEmpty() ? "0.00" : formatFloat(kMoney, refunds.first().value("IMPORTE").toDouble());
    static_cast<rpt::StringsBand&>(bandOf(report(), "QRSBFOOT")).items = QStringList{QString()};
}

// ---------------------------------------------------------------------------------------------
// Exit ticket of a pre-sale

TFQRFOL_SAL::TFQRFOL_SAL()
{
    rpt::Report& r = addReport("QRFOL_SAL");
    r.page = roll(82.81, 43.92, 2);
    r.font = arial(7);
    const double w = r.contentWidth();
    const double half = w / 2;
    rpt::Band* title = r.addTitle("TITULO", 150);
    put(*title, "QRLHEADER", {0, 0, w, 12}, "FACTURA EL MISMO DIA", Qt::AlignHCenter);
    title->addImage("QRIMAGECB", {0, 13, half, 60})->stretch = true;
    put(*title, "QRLFECHA", {half + 2, 13, half - 2, 12});
    put(*title, "QRLCN", {half + 2, 27, half - 2, 12});
    put(*title, "QRLFOLIO", {half + 2, 41, half - 2, 12})->font = arial(9, true);
    put(*title, "QRLTOTAL_T", {0, 78, half, 14}, "TOTAL:  $")->font = arial(9, true);
    put(*title, "QRLTOTAL", {half, 78, half, 14}, {}, Qt::AlignRight)->font = arial(9, true);
    put(*title, "QRLFOOTER", {0, 96, w, 12}, "FACTURE EL MISMO DIA", Qt::AlignHCenter);
}

void TFQRFOL_SAL::PRINT_RPT(TDATA_GEN& DATOS)
{
    TCON_DB& conn = connectionOf(DATOS);
    report().printerName = DATOS.PRINT2;
    const QString picture = DATOS.PATH_CODBAR + ".bmp";
    if (QFile::exists(picture))
        itemOf<rpt::Image>(report(), "QRIMAGECB").picture = QImage(picture);
    label("QRLFECHA").caption = DATOS.FECHA;
    label("QRLCN").caption = TMANAGER_LIST::FIND_IN_LIST(settingsOf(DATOS), "CN", true);
    label("QRLFOLIO").caption = QString::number(DATOS.FOL);
    label("QRLTOTAL").caption = formatFloat(kMoney, TPREVENTADAO::GET_TOTAL(conn, DATOS.VCIA, DATOS.FOL));
    if (DATOS.PARAMS_R) {
        label("QRLFOOTER").caption = DATOS.PARAMS_R->value("MSG_FOOT_PREV");
        label("QRLHEADER").caption = DATOS.PARAMS_R->value("MSG_HEADER_PREV");
    }
}

// ---------------------------------------------------------------------------------------------
// Warehouse exit with prices

TFQRSAL_ALM_PRECIOS::TFQRSAL_ALM_PRECIOS()
{
    rpt::Report& r = addReport("QRSAL_ALM_PRECIOS");
    r.page = narrowLetter();
    r.font = arial(8);
    r.beforePrint = [this](rpt::Report&) { total_ = 0; };
    const double w = r.contentWidth();

    rpt::Band* header = r.addPageHeader("ENCABEZADO", 150);
    header->addImage("QRIMAGELOGO", {0, 0, 150, 70})->stretch = true;
    put(*header, "QRLTITULO", {160, 0, w - 160, 18}, "SALIDA DE ALMACEN", Qt::AlignHCenter)->font = arial(12, true);
    put(*header, "QRLSISTEMA", {160, 20, w - 160, kRow}, {}, Qt::AlignHCenter)->font = arial(9, true);
    put(*header, "QRLDIRECCION", {160, 36, w - 160, 2 * kRow}, {}, Qt::AlignHCenter)->wordWrap = true;
    put(*header, "QRLMAIL_T", {160, 66, 40, kRow}, "MAIL");
    put(*header, "QRLMAIL", {202, 66, 200, kRow});
    put(*header, "QRLTELEFONOS_T", {410, 66, 80, kRow}, "TELEFONOS:");
    put(*header, "QRLTELEFONOS", {492, 66, w - 492, kRow});
    put(*header, "QRLCLIENTE_T", {0, 86, 60, kRow}, "CLIENTE:");
    put(*header, "QRLCLIENTE", {62, 86, 420, kRow});
    put(*header, "QRLFOLIO_T", {490, 86, 50, kRow}, "FOLIO:");
    put(*header, "QRLFOLIO", {542, 86, w - 542, kRow});
    put(*header, "QRLFECHA_T", {490, 102, 50, kRow}, "FECHA:");
    put(*header, "QRLFECHA", {542, 102, w - 542, kRow});
    headings(*header, 126,
             {{"PRODUCTO", 0, 90, false},
              {"CANTIDAD", 92, 70, true},
              {"DESCRIPCION", 170, 270, false},
              {"P. UNITARIO", 442, 90, true},
              {"IMPORTE", 534, 100, true},
              {"UNIDAD", 640, w - 640, false}},
             w);

    rpt::DetailBand* detail = r.addDetail("DETALLE", kRow, &source_);
    column(*detail, "QRDBPRODUCTO", 0, 90, &source_, "PRODUCTO");
    column(*detail, "QRDBCANTIDAD", 92, 70, &source_, "CANTIDAD", {}, true);
    column(*detail, "QRDBNOMBRE", 170, 270, &source_, "NOMBRE");
    column(*detail, "QRDBPRECIOU", 442, 90, &source_, "PRECIOU", kMoney, true);
    column(*detail, "QRDBTOTAL", 534, 100, &source_, "TOTAL", kMoney, true);
    column(*detail, "QRDBUNIDAD", 640, w - 640, &source_, "DES_UNIDAD");
    detail->afterPrint = [this](rpt::Band&) { total_ += roundHalfAwayFromZero(source_.value("TOTAL").toDouble(), 2); };

    rpt::Band* footer = r.addPageFooter("PIE", 40);
    put(*footer, "QRLLETRA", {0, 2, w, kRow}, {}, Qt::AlignRight);
    put(*footer, "QRLTOTAL_T", {w - 240, 20, 100, kRow}, "TOTAL $", Qt::AlignRight)->font = arial(9, true);
    put(*footer, "QRLTOTAL", {w - 130, 20, 130, kRow}, {}, Qt::AlignRight)->font = arial(9, true);
    footer->beforePrint = [this](rpt::Band&, bool&) {
        label("QRLTOTAL").caption = formatFloat(kMoney, total_);
        label("QRLLETRA").caption = TDMod::cantidad_letra(total_);
    };
}

void TFQRSAL_ALM_PRECIOS::PRINT_RPT(TDATA_GEN& DATOS)
{
    TCON_DB& conn = connectionOf(DATOS);
    QImage logo;
    const TListMapVariant company = TCiaDao(conn).GET_PROD_DATOS_CIA(DATOS.VCIA, &logo);
    itemOf<rpt::Image>(report(), "QRIMAGELOGO").picture = logo;
    if (!company.isEmpty()) {
        label("QRLDIRECCION").caption = company.first().value("DATOS_DIR").toString();
        label("QRLMAIL").caption = company.first().value("MAIL1").toString();
        label("QRLTELEFONOS").caption = company.first().value("TELEFONOS").toString();
    }
    if (const auto customer = tclientes(conn, QString()).GET_PROD_DATOS_CLI(DATOS.VCIA, DATOS.ID_CLI))
        label("QRLCLIENTE").caption = customer->value("NOMBRE");
    label("QRLSISTEMA").caption = TMANAGER_LIST::FIND_IN_LIST(settingsOf(DATOS), "NOM_SYS", true);
    label("QRLFECHA").caption = DATOS.FECHA;
    label("QRLFOLIO").caption = QString::number(DATOS.FOL);
    conn.SET_PROPERTIES(lines_);
    TPREVENTADAO::GET_DETAIL_PREVENTA(lines_, DATOS.FOL, conn, DATOS.VCIA);
}

// ---------------------------------------------------------------------------------------------
// Warehouse exit by classification

TfQRSAL_ALMXCLAS::TfQRSAL_ALMXCLAS()
{
    rpt::Report& r = addReport("QRSAL_ALMXCLAS");
    r.page = narrowLetter();
    r.font = arial(9);
    const double w = r.contentWidth();

    rpt::Band* header = r.addPageHeader("ENCABEZADO", 112);
    put(*header, "QRLSISTEMA", {0, 0, w, 16}, {}, Qt::AlignHCenter)->font = arial(11, true);
    put(*header, "QRLTITULO", {0, 20, 170, 16}, "SALIDA DEL ALMACEN:")->font = arial(10, true);
    put(*header, "QRLCLASIFICACION", {172, 20, w - 260, 16})->font = arial(10, true);
    pageNumber(*header, w - 80, 20);
    put(*header, "QRLVENTA_T", {0, 40, 50, kRow}, "VENTA:");
    put(*header, "QRLVENTA", {52, 40, 120, kRow});
    put(*header, "QRLTRX_T", {180, 40, 30, kRow}, "TRX");
    put(*header, "QRLTRX", {212, 40, 120, kRow});
    put(*header, "QRLFECHA", {340, 40, 180, kRow});
    put(*header, "QRLFECHAIMP", {w - 180, 40, 180, kRow}, {}, Qt::AlignRight);
    put(*header, "QRLCLIENTE_T", {0, 58, 60, kRow}, "CLIENTE:");
    put(*header, "QRLCLIENTE", {62, 58, w - 62, kRow});
    headings(*header, 84, {{"PRODUCTO", 0, 480, false}, {"CANTIDAD", 490, 100, true}, {"UNIDAD", 600, 130, false}}, w);

    rpt::StringsBand* lines = r.addStrings("QRSBLINEAS", kRow + 2);
    put(*lines, "QRLPRODUCTO", {0, 0, 480, kRow})->wordWrap = true;
    put(*lines, "QRLCANTIDAD", {490, 0, 100, kRow}, {}, Qt::AlignRight);
    put(*lines, "QRLUNIDAD", {600, 0, 130, kRow});
    lines->beforePrint = [this, lines](rpt::Band& band, bool&) {
        const TVENTADETAILBEAN& line = lines_.at(lines->index());
        const QString product =
            line.VDETALLE_PROD.isEmpty() ? line.VDESC_PROD : line.VDESC_PROD + " " + line.VDETALLE_PROD;
        rpt::Label& name = label("QRLPRODUCTO");
        name.caption = product;
        const double height = rpt::textHeight(product, report().fontOf(name), name.rect.width());
        name.rect.setHeight(std::max(kRow, height));
        band.height = name.rect.height() + 2;
        label("QRLCANTIDAD").caption = quantity(line.vcantidad);
        label("QRLUNIDAD").caption = line.VDESC_UNIDAD;
    };
}

void TfQRSAL_ALMXCLAS::PRINT_RPT(TDATA_GEN& DATOS)
{
    TCON_DB& conn = connectionOf(DATOS);
    report().printerName = DATOS.PRINT2;
    const TVENTAGRAL sale = SaleLoader::LOAD_VENTA_GRAL(DATOS.SERIE, DATOS.FOL, DATOS.TIPO_DOC, DATOS.VCIA, conn);
    lines_ = SaleLinesLoader::LOAD_DETAIL_VENTA_BY_CLAS(DATOS.FOL, DATOS.TIPO_DOC, DATOS.VCIA, sale.VTIPO_FAC,
                                                        DATOS.ALM, DATOS.SERIE, DATOS.INDICE_CLAS, conn);
    const TListMapString customer = TCTAXCOB(conn, DATOS.VCIA).GET_DATOS_CLI(DATOS.VCIA, sale.VCLIENTE);
    if (customer.isEmpty())
        throw AppError("NO SE ENCONTRO EL CLIENTE: " + QString::number(sale.VCLIENTE));
    label("QRLSISTEMA").caption = TMANAGER_LIST::FIND_IN_LIST(settingsOf(DATOS), "NOM_SYS");
    label("QRLCLASIFICACION").caption = TCATALOGOSDAO(conn).GET_DESC_CLAS_BY_ID(qint16(DATOS.INDICE_CLAS));
    label("QRLVENTA").caption = QString::number(sale.vfolio);
    label("QRLTRX").caption = QString::number(sale.VFOL_SAL);
    label("QRLFECHA").caption = dateTimeText(sale.VFEHAMOV);
    label("QRLFECHAIMP").caption = TUTILS_DB::FECHAHORA("FECHAHORA", conn);
    label("QRLCLIENTE").caption = customer.first().value("ALIAS");
    static_cast<rpt::StringsBand&>(bandOf(report(), "QRSBLINEAS")).items = QStringList(lines_.size(), QString());
}

// ---------------------------------------------------------------------------------------------
// Line label

TFQRETI::TFQRETI()
{
    rpt::Report& r = addReport("QRETI");
    r.page = rpt::PageSetup::custom(29, 90).landscape();
    r.page.setMargins(3);
    r.font = arial(7);
    const double w = r.contentWidth();
    rpt::Band* title = r.addTitle("TITULO", 80);
    put(*title, "QRLSISTEMA", {0, 0, w, 11}, {}, Qt::AlignHCenter)->font = arial(7, true);
    put(*title, "QRLFOLIO_T", {0, 12, 40, 11}, "FOLIO");
    put(*title, "QRLFOLIO", {42, 12, 80, 11});
    put(*title, "QRLFECHA_T", {130, 12, 40, 11}, "FECHA");
    put(*title, "QRLFECHA", {172, 12, w - 172, 11});
    put(*title, "QRLCLIENTE_T", {0, 24, 50, 11}, "CLIENTE");
    put(*title, "QRLCLIENTE", {52, 24, w - 52, 11});
    put(*title, "QRLPRODUCTO", {0, 36, w, 11})->font = arial(7, true);
    put(*title, "QRLDESCRIPCION", {0, 48, w, 30})->wordWrap = true;
}

void TFQRETI::PRINT_RPT(TDATA_GEN& DATOS)
{
    TCON_DB& conn = connectionOf(DATOS);
    const TMapString& settings = settingsOf(DATOS);
    report().printerName = TMANAGER_LIST::FIND_IN_LIST(settings, "PRINTER1").trimmed();
    label("QRLFOLIO").caption.clear();
    label("QRLFECHA").caption.clear();
    label("QRLSISTEMA").caption = TMANAGER_LIST::FIND_IN_LIST(settings, "NOM_SYS");

    TITEM_DET_BEAN line;
    line.VCIA = DATOS.VCIA;
    line.VTIPO_DOC = DATOS.TIPO_DOC;
    line.VSERIE = DATOS.SERIE;
    line.VFOLIO = DATOS.FOL;
    line.VCTRL = DATOS.CTRL;
    const TListMapString description = TITEM_DET_FAC_DAO::SELECT_ITEM_DET_(line, conn);
    if (description.isEmpty())
        return;
    const TVENTAGRAL sale = SaleLoader::LOAD_VENTA_GRAL(DATOS.SERIE, DATOS.FOL, DATOS.TIPO_DOC, DATOS.VCIA, conn);
    label("QRLFOLIO").caption = QString::number(sale.vfolio);
    label("QRLFECHA").caption = dateTimeText(sale.VFEHAMOV);
    const TListMapString customer = TCTAXCOB(conn, DATOS.VCIA).GET_DATOS_CLI(DATOS.VCIA, sale.VCLIENTE);
    label("QRLCLIENTE").caption = customer.isEmpty() ? QString() : customer.first().value("NOMBRE");
    label("QRLPRODUCTO").caption = DATOS.PRODUCTO;
    label("QRLDESCRIPCION").caption = description.first().value("DESC_DET");
}

// ---------------------------------------------------------------------------------------------
// Best sellers

TFMASVENDIDO::TFMASVENDIDO()
{
    rpt::Report& r = addReport("QRMASVENDIDOS");
    r.font = arial(8);
    const double w = r.contentWidth();
    rpt::Band* header = r.addPageHeader("ENCABEZADO", 62);
    put(*header, "QRLTITULO", {0, 0, w, 18}, "LO MAS VENDIDO", Qt::AlignHCenter)->font = arial(12, true);
    put(*header, "QRLPERIODO", {0, 20, w - 90, kRow});
    pageNumber(*header, w - 80, 20);
    headings(*header, 42,
             {{"MATERIA", 0, 90, false},
              {"UNIDAD", 92, 90, false},
              {"PRODUCTO", 184, 300, false},
              {"TOTAL", 486, 110, true},
              {"CB", 604, w - 604, false}},
             w);
    rpt::DetailBand* detail = r.addDetail("DETALLE", kRow, &source_);
    column(*detail, "QRDBPRODUCTO", 0, 90, &source_, "PRODUCTO");
    column(*detail, "QRDBUNIDAD", 92, 90, &source_, "DESC_UNIDAD");
    column(*detail, "QRDBNOMBRE", 184, 300, &source_, "NOMBRE");
    column(*detail, "QRDBTOTAL", 486, 110, &source_, "TOTAL", kMoneyWide, true);
    column(*detail, "QRDBCB", 604, w - 604, &source_, "CB");
}

void TFMASVENDIDO::PRINT_RPT(TDATA_GEN& DATOS)
{
    TCON_DB& conn = connectionOf(DATOS);
    label("QRLPERIODO").caption =
        "DEL " + DATOS.FEC_INI.toString("dd/MM/yyyy") + " AL " + DATOS.FEC_FIN.toString("dd/MM/yyyy");
    const bool byUnit = DATOS.PARAMS_R && DATOS.PARAMS_R->value("XUNIDAD") == "1";
    for (const char* name : {"QRDBUNIDAD", "QRDBCB"})
        itemOf<rpt::DataField>(report(), name).enabled = !byUnit;
    conn.SET_PROPERTIES(rows_);
    if (byUnit)
        SalesQueries::MASVENDIDOSGRAL(1, DATOS.FEC_INI, DATOS.FEC_FIN, rows_, conn, {}, {});
    else
        SalesQueries::MASVENDIDOSXCB(1, DATOS.FEC_INI, DATOS.FEC_FIN, rows_, conn);
}

// ---------------------------------------------------------------------------------------------
// Sales by product

TFQRVENTAXPROD::TFQRVENTAXPROD()
{
    rpt::Report& r = addReport("QVENTAXPROD");
    r.font = arial(8);
    const double w = r.contentWidth();
    rpt::Band* header = r.addPageHeader("ENCABEZADO", 62);
    put(*header, "QRLTITULO", {0, 0, w, 18}, "VENTA POR PRODUCTOS", Qt::AlignHCenter)->font = arial(12, true);
    put(*header, "QRLPERIODO", {0, 20, 300, kRow});
    put(*header, "QRLFECHAIMP", {310, 20, 200, kRow});
    pageNumber(*header, w - 80, 20);
    headings(*header, 42,
             {{"FECHA", 0, 110, false},
              {"FOLIO", 112, 55, true},
              {"PRODUCTO", 175, 190, false},
              {"CLIENTE", 370, 140, false},
              {"CANTIDAD", 514, 60, true},
              {"UNIDAD", 584, 76, false},
              {"IMPORTE", 662, w - 662, true}},
             w);
    rpt::DetailBand* detail = r.addDetail("DETALLE", kRow, &source_);
    column(*detail, "QRDBFECHA", 0, 110, &source_, "FECHA");
    column(*detail, "QRDBFOLIO", 112, 55, &source_, "FOLIO", {}, true);
    column(*detail, "QRDBPRODUCTO", 175, 190, &source_, "PROD_NOMBRE");
    column(*detail, "QRDBCLIENTE", 370, 140, &source_, "CLI_NOMBRE");
    column(*detail, "QRDBCANTIDAD", 514, 60, &source_, "CANTIDAD", {}, true);
    column(*detail, "QRDBUNIDAD", 584, 76, &source_, "UNI_DESC");
    column(*detail, "QRDBIMPORTE", 662, w - 662, &source_, "IMPORTE", kMoneyWide, true);
}

void TFQRVENTAXPROD::PRINT_RPT(TDATA_GEN& DATOS)
{
    TCON_DB& conn = connectionOf(DATOS);
    label("QRLPERIODO").caption =
        "CONSULTA DEL " + DATOS.FEC_INI.toString("dd/MM/yyyy") + " AL " + DATOS.FEC_FIN.toString("dd/MM/yyyy");
    label("QRLFECHAIMP").caption = TUTILS_DB::FECHAHORA("FECHAHORA", conn);
    SalesQueries::get_PRODXVENTA(rows_, DATOS);
}

// ---------------------------------------------------------------------------------------------
// All invoices of a period

TFQRALL_FAC::TFQRALL_FAC()
{
    rpt::Report& r = addReport("QRALL_FAC");
    r.page = narrowLetter();
    r.font = arial(7);
    const double w = r.contentWidth();
    rpt::Band* header = r.addPageHeader("ENCABEZADO", 62);
    put(*header, "QRLTITULO", {0, 0, w, 18}, "CONSULTA DE FACTURAS", Qt::AlignHCenter)->font = arial(12, true);
    put(*header, "QRLFECHAIMP", {0, 20, 200, kRow});
    put(*header, "QRLACTIVA", {220, 20, 100, kRow}, "ACTIVA = A");
    put(*header, "QRLCANCELADA", {330, 20, 120, kRow}, "CANCELADA = C");
    pageNumber(*header, w - 80, 20);
    const QList<Heading> cols{{"FECHA", 0, 95, false},      {"FACTURA", 97, 55, false}, {"IMPORTE", 154, 70, true},
                              {"ABONO", 226, 70, true},     {"SALDO", 298, 70, true},   {"CVE", 372, 35, true},
                              {"CLIENTE", 411, 150, false}, {"ST", 563, 16, false},     {"UUID", 581, w - 581, false}};
    headings(*header, 42, cols, w);
    rpt::DetailBand* detail = r.addDetail("DETALLE", kRow, &source_);
    const char* fields[] = {"FECHA", "FAC", "IMPORTE", "PAGADO", "SALDO", "CLIENTE", "NOM_CLI", "STATUS_FAC", "UUID"};
    for (int i = 0; i < cols.size(); ++i) {
        const bool money = i >= 2 && i <= 4;
        column(*detail, QString("QRDB") + fields[i], cols[i].x, cols[i].width, &source_, fields[i],
               money ? kMoneyWide : QString(), cols[i].right);
    }
    rpt::Band* summary = r.addSummary("RESUMEN", 22);
    summary->addShape("QRSHRESUMEN", {0, 1, w, 0}, rpt::Shape::Kind::HorizontalLine);
    put(*summary, "QRLTOTAL_T", {154, 4, 142, kRow}, "TOTAL SALDO", Qt::AlignRight)->font = arial(8, true);
    rpt::Sum* sum = summary->addSum("QRSUMSALDO", {298, 4, 70, kRow}, &source_, "SALDO", kMoneyWide);
    sum->alignment = Qt::AlignRight;
}

void TFQRALL_FAC::PRINT_RPT(TDATA_GEN& DATOS)
{
    TCON_DB& conn = connectionOf(DATOS);
    label("QRLFECHAIMP").caption = TUTILS_DB::FECHAHORA("FECHAHORA", conn);
    TCTAXCOB::GET_ALL_FAC(rows_, DATOS);
}
