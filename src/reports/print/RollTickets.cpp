/*
 * Draws sale tickets for roll paper and fills them from the database. Each design's constructor
 * lays out labels, fields and bands under fixed names; its PRINT_RPT later opens the sale's header
 * in IBQ and its lines in IBQPRINT, then writes the label texts by those names. The two halves
 * must therefore agree on names, and the header has to be opened before the texts that read it.
 * Shared steps sit in DataBoundTicket, and the layout helpers at the top stack rows and grow each
 * band as they go.
 */
#include "reports/print/RollTickets.h"
#include "core/base/FormatFloat.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/records/TDATA_GEN.h"
#include "inventory/data/TALMACENDAO.h"
#include "platform/base/AppError.h"
#include "platform/report/ReportOutput.h"
#include "reports/print/LayoutParts.h"
#include "reports/print/PrintItems.h"
#include "reports/print/PrintRun.h"
#include "sales/data/SaleLinesLoader.h"
#include "sales/data/SaleLoader.h"
#include "sales/data/TPREVENTADAO.h"
#include <QImage>
#include <algorithm>
#include <cmath>

using namespace PrintItems;
using layoutparts::general;
using printrun::settingsOf;

namespace {

const QString kMoney = "###,###,###.00";
const QString kColumnMoney = "###,###.00";
const QString kColumnMoneyShort = "###,###.0";  // the detail columns of TREVO and QUIRVAL3
const QString kReceived = "###,###,###.0";  // "Recibo:"
const QString kPagare =
    "Debo y pagare incondicionalmente a la orden de _____________________________ la cantidad total de este "
    "documento, valor de la mercancia recibida de confirmidad. De no ser cubierto oportunamente, causara interese "
    "moratorios de acuerdo a nuestras politicas.";

// Lays a design's rows out from the top of a band, one under the other.
class Rows {
public:
    Rows(rpt::Band& band, double width) : band_(band), width_(width) {}

    // A label across the band: taller than a line it wraps, else a longer text is cut at the
    // paper's edge.
    rpt::Label* line(const QString& name, const QString& caption = {}, double height = 14,
                     Qt::Alignment alignment = Qt::AlignLeft)
    {
        rpt::Label* l = put(band_, name, {0, next(height), width_, height}, caption, alignment);
        // Heights of 14, 15 and 16 count as one line and are cut; 26 and 28 leave room for a
        // second line and wrap.
        l->wordWrap = height > 16;
        if (!l->wordWrap)
            l->overflow = rpt::TextItem::Overflow::Cut;
        return l;
    }
    // A title and its value beside it, on one line; the titles leave room for a whole date, folio
    // or amount, and a longer name is cut at the paper's edge.
    void titled(const QString& titleName, const QString& title, const QString& valueName, double titleWidth = 72)
    {
        const double y = next(14);
        put(band_, titleName, {0, y, titleWidth, 14}, title);
        put(band_, valueName, {titleWidth + 2, y, width_ - titleWidth - 2, 14})->overflow =
            rpt::TextItem::Overflow::Cut;
    }
    void rule()
    {
        band_.addShape("QRSHAPE" + QString::number(y_), {0, next(6) + 3, width_, 0}, rpt::Shape::Kind::HorizontalLine);
    }
    rpt::Image* logo(double height) { return band_.addImage("QRIMAGELOGO", {0, next(height), width_, height}); }
    // The sale's date, ticket number and customer; the customer's name starts one blank after
    // its title, so that a long name has the whole rest of the line.
    void sale()
    {
        titled("QRLT_FECHA", "FECHA:", "QRLFECHA");
        titled("QRLT_FOL", "TICKET NO.", "QRLFOL");
        // titled() starts the value 2 after the title, so 2 is taken off here: a measured 45.3 is
        // rounded up to 46, the title gets 44 and the name starts at 46.
        titled("QRLT_CLIENTE", "CLIENTE:", "QRLCLIENTE", std::ceil(rpt::textWidth("CLIENTE: ", arial(8))) - 2);
    }
    // Returns the top of a new row and moves on by its height plus a gap of 1. On a new band
    // next(14) returns 0 and next(28) returns 15, leaving y_ and the band's height at 44. The
    // height is set from y_, not added to, so a later call would undo growth made elsewhere, such
    // as by columns().
    double next(double height)
    {
        const double top = y_;
        y_ += height + 1;
        band_.height = y_;
        return top;
    }

private:
    rpt::Band& band_;
    double width_;
    double y_ = 0;
};

// One column of the ticket's lines. The title is called QRLT_ plus name and the field QRDB plus
// name; a mask marks a money column, and a null one prints the value unmasked.
struct Column {
    const char* title;
    const char* name;
    const char* field;
    double x, width;  // fractions of the band's width
    const QString* mask;
};

// The column titles and, on the detail band under the line's name, its columns.
void columns(rpt::Band& titles, rpt::DetailBand& detail, const QList<Column>& cols, double width, double y)
{
    for (const Column& c : cols) {
        // Quantities have no mask but are still numbers, so they are right-aligned by field name.
        const Qt::Alignment align = c.mask || QString(c.field) == "CANTIDAD" ? Qt::AlignRight : Qt::AlignLeft;
        // The titles go just under what the band already holds: with a height of 200 they start at
        // 200 and the band ends at 216. Call this after the last Rows row on the band.
        put(titles, QString("QRLT_") + c.name, {c.x * width, titles.height, c.width * width, 14}, c.title, align)
            ->font = arial(7, true);
        rpt::DataField* f = detail.addDataField(QString("QRDB") + c.name, {c.x * width, y, c.width * width, 13},
                                                detail.source, c.field, c.mask ? *c.mask : QString());
        f->alignment = align;
    }
    titles.height += 16;
}

// The unit, quantity, discount, price and amount columns, the unit's description read from
// unitField, and the "$" of the discount.
void discountColumns(rpt::Band& titles, rpt::DetailBand& detail, double width, const char* unitField,
                     const QString& money)
{
    // The widths add up to 1 and each column starts where the one before it ends (0.17 + 0.12 =
    // 0.29), so widening one means moving the rest. unitField also names the unit's title and
    // field.
    columns(titles, detail,
            {{"UNIDAD", unitField, unitField, 0, 0.17, nullptr},
             {"CANT.", "CANTIDAD", "CANTIDAD", 0.17, 0.12, nullptr},
             {"DESC.", "IMPORTE_DESC_UNI", "IMPORTE_DESC_UNI", 0.29, 0.18, &money},
             {"PRECIO", "TOTALMIVA", "TOTALMIVA", 0.47, 0.24, &money},
             {"IMPORTE", "TOTAL", "TOTAL", 0.71, 0.29, &money}},
            width, 15);
    put(detail, "QRLPESO", {0.49 * width, 15, 8, 13}, "$");
}

// The line's product name on the detail band's first row.
void productName(rpt::DetailBand& detail, double width, double height, double points)
{
    rpt::DataField* name = detail.addDataField("QRDBNOMBRE", {0, 1, width, height}, detail.source, "NOMBRE");
    name->font = arial(points);
    name->wordWrap = height > 14;
}

// The rule and "TOTAL $" on the summary's next row, right-aligned up to the fraction split of
// the width; the place of the amount beside it, amountWidth of the width wide.
QRectF totalRow(rpt::Band& summary, Rows& sums, double width, double split, double amountWidth, double height,
                int points)
{
    sums.rule();
    const double y = sums.next(height);
    put(summary, "QRLT_TOTAL", {0, y, width * split, height}, "TOTAL $", Qt::AlignRight)->font = arial(points, true);
    return {width * split, y, width * amountWidth, height};
}

// The lines' TOTAL summed in that place.
void summedTotal(rpt::Band& summary, const QRectF& place, rpt::QuerySource* source, int points)
{
    rpt::Sum* total = summary.addSum("QREXPRTOTAL", place, source, "TOTAL", kColumnMoney);
    total->alignment = Qt::AlignRight;
    total->font = arial(points, true);
}

// "TOTAL $" summed over the lines, then "Recibo:" and "Cambio:".
void paidTotal(rpt::Band& summary, Rows& sums, double width, rpt::QuerySource* source)
{
    summedTotal(summary, totalRow(summary, sums, width, 0.5, 0.5, 16, 10), source, 10);
    sums.titled("QRLT_RECIBO", "Recibo:", "QRLRECIBO");
    sums.titled("QRLT_CAMBIO", "Cambio:", "QRLCAMBIO");
}

}  // namespace

DataBoundTicket::DataBoundTicket(const QString& reportName, double widthMm, double lengthMm, Printer printer)
{
    rpt::Report& r = addReport(reportName);
    r.page = rpt::PageSetup::custom(widthMm, lengthMm);
    r.page.setMargins(1.0);
    r.font = arial(8);
    // Only kept-printer designs get the hook. The name is read when printing starts, not here,
    // because PRINT_RPT sets printer_ after the constructor has run.
    if (printer == Printer::Kept)
        r.beforePrint = [this](rpt::Report& rep) {
            rep.printerName = rpt::choosePrinter(printer_, rpt::installedPrinters());
        };
}

rpt::Label& DataBoundTicket::label(const QString& name) const { return layoutparts::labelOf(report(), name); }

void DataBoundTicket::setText(const QString& name, const QString& text) const { label(name).caption = text; }

// Leaves IBQ open on the sale's row, where headerText() and fillSaleLabels() read it, and tells
// whether there is one. The document type comes from kind, not from the record. The left join
// keeps a sale whose customer isn't found; its name is then null.
bool DataBoundTicket::openHeader(const TDATA_GEN& DATOS, int kind)
{
    DATOS.CONN->SET_PROPERTIES(IBQ);
    IBQ.setSQL("SELECT V.*,C.NOMBRE FROM (VENTA V LEFT JOIN CLIENTES C ON V.CLIENTE=C.CLAVE  AND V.CIA=C.CIA) "
               "WHERE V.FOLIO=:VFOL AND V.TIPO_DOC=:VTIPO_DOC AND V.CIA=:VCIA AND V.FAC_ALM=:VALM AND V.SERIE=:VSERIE");
    IBQ.bind("VFOL", DATOS.FOL).bind("VTIPO_DOC", kind).bind("VCIA", DATOS.VCIA).bind("VALM", DATOS.ALM);
    IBQ.bind("VSERIE", DATOS.SERIE);
    IBQ.open();
    return !IBQ.eof();
}

QString DataBoundTicket::headerText(const char* column) const
{
    return IBQ.eof() ? QString() : IBQ.field(column).asString().trimmed();
}

void DataBoundTicket::fillSaleLabels(const TDATA_GEN& DATOS)
{
    setText("QRLCLIENTE", headerText("NOMBRE"));
    setText("QRLFECHA", IBQ.eof() || IBQ.field("FECHA").isNull()
                            ? QString()
                            : sysfmt::fromDateTime(IBQ.field("FECHA").asDateTime()));
    // Taken from the request, so the ticket number is printed even when no sale was found.
    setText("QRLFOL", QString::number(DATOS.FOL));
    setText("QRLUSER", headerText("USUARIO"));
}

// Loads the header, its labels and then the lines. The lines are loaded even without a header; the
// answer leaves it to the design whether a missing sale stops the print.
bool DataBoundTicket::openSale(TCON_DB& conn, const TDATA_GEN& DATOS, int kind)
{
    const bool found = openHeader(DATOS, kind);
    fillSaleLabels(DATOS);
    SaleLinesLoader::LOAD_VENTA_DETALLE_ON_QRY(IBQPRINT, DATOS.FOL, kind, DATOS.VCIA, DATOS.SERIE, conn);
    return found;
}

void DataBoundTicket::fillCompanyLines(const TMapString& settings, bool required)
{
    auto value = [&settings, required](const char* key) {
        return TMANAGER_LIST::FIND_IN_LIST(settings, key, required);
    };
    setText("QRLCIA", value("NOM_SYS"));
    setText("QRLDATOSCIA",
            value("CALLE_CIA") + " #" + value("NUMERO_CIA") + " COL. " + value("COL_CIA") + " " + value("CIUDAD_CIA"));
    setText("QRLRFC", "RFC: " + value("RFC_CIA"));
}

// The received amount is parsed and masked, while the change is printed just as it was handed over
// in the record. receivedName differs by design: QRLRECIBO or QRLEFECTIVO.
void DataBoundTicket::fillTypedPayment(const TDATA_GEN& DATOS, const QString& receivedName, const QString& mask)
{
    // A typed amount that is no number shows as 0.
    setText(receivedName, formatFloat(mask, layoutparts::numberOrZero(DATOS.CAN_REC)));
    setText("QRLCAMBIO", DATOS.CAN_CAM);
}

void DataBoundTicket::fillPlaceOfIssue(TCON_DB& conn, int cia, const QString& titleName)
{
    const QString address = TALMACENDAO(conn).CAD_DIRECCION(cia);
    setText("QRLLUGAREXP", address);
    label(titleName).enabled = !address.isEmpty();
    label("QRLLUGAREXP").enabled = !address.isEmpty();
}

// For designs that have a logo and the fiscal labels: every name set here must exist in the
// layout. The company row is returned so that a caller can print more of it without a second
// query, as TQRTICKET_VTA does with MAIL1.
TMapVariant DataBoundTicket::fillFiscalHeader(TCON_DB& conn, const TDATA_GEN& DATOS)
{
    QImage logo;
    const TMapVariant company = layoutparts::companyRow(conn, DATOS.VCIA, &logo);
    report().find<rpt::Image>("QRIMAGELOGO")->picture = logo;
    setText("QRLTEL", "TEL:" + TMANAGER_LIST::FIND_IN_LISTVARIANT_TO_STRING(company, "TELEFONOS"));
    setText("QRLDOMFISCAL", TMANAGER_LIST::FIND_IN_LISTVARIANT_TO_STRING(company, "DATOS_DIR", true));
    const TMapString& s = settingsOf(DATOS);
    setText("QRLREGIMEN", TMANAGER_LIST::FIND_IN_LIST(s, "REGIMEN_FISCAL"));
    setText("QRLRFC", "RFC: " + TMANAGER_LIST::FIND_IN_LIST(s, "RFC_CIA"));
    setText("QRLPV", TMANAGER_LIST::FIND_IN_LIST(s, "CN"));
    return company;
}

// Adds up quantities, not lines: two lines of 3 and 1.5 give 4.5.
QString DataBoundTicket::itemCount(const TDATA_GEN& DATOS)
{
    db::Query q;
    DATOS.CONN->SET_PROPERTIES(q);
    q.setSQL("SELECT SUM(F.CANTIDAD) NA  FROM FAC_DET F   WHERE F.CIA=:VCIA AND F.TIPO_DOC=2 AND F.serie=:VSERIE "
             "AND F.FOLIO=:VFOL AND F.FAC_ALM=:VALM ");
    q.bind("VCIA", DATOS.VCIA).bind("VSERIE", DATOS.SERIE).bind("VFOL", DATOS.FOL).bind("VALM", DATOS.ALM);
    q.open();
    // A SUM over no rows still returns one row, holding null, so the null test is what catches a
    // sale without lines.
    return q.eof() || q.field("NA").isNull() ? QString() : general(q.field("NA").asDouble());
}

// ---------------------------------------------------------------------------------------------

TQRTICKET_VTA_QUIRVAL::TQRTICKET_VTA_QUIRVAL() : DataBoundTicket("QRTICKET_VTA_QUIRVAL", 74.61, 3000.5, Printer::Kept)
{
    rpt::Report& r = report();
    const double w = r.contentWidth();
    rpt::Band* title = r.addTitle("QRBTITULO", 0);
    Rows rows(*title, w);
    rows.line("QRLCIA", {}, 16, Qt::AlignHCenter)->font = arial(9, true);
    rows.line("QRLDATOSCIA", {}, 28, Qt::AlignHCenter);
    rows.line("QRLRFC");
    rows.line("QRLCP");
    rows.titled("QRLT_REGIMEN", "REGIMEN:", "QRLREGIMEN");
    rows.titled("QRLT_PV", "CAJA:", "QRLPV");
    rows.line("QRLT_LUGAREXP", "LUGAR Y FECHA DE EXPEDICION:");
    rows.line("QRLLUGAREXP", {}, 28);
    rows.sale();
    rows.titled("QRLT_USER", "USER:", "QRLUSER");
    rows.rule();

    rpt::DetailBand* detail = r.addDetail("QRBDETALLE", 30, &source_);
    // The name takes 1 to 14 and the columns 15 to 28, which fits the band's 30; changing one
    // height means changing the others.
    productName(*detail, w, 13, 8);
    // Gaps of 0.01 keep the money columns apart: the quantity ends at 0.40 and the price starts at
    // 0.41, ends at 0.68, and the amount starts at 0.69.
    columns(*title, *detail,
            {{"UNIDAD", "DESC_UNIDAD", "DESC_UNIDAD", 0, 0.24, nullptr},
             {"CANT.", "CANTIDAD", "CANTIDAD", 0.24, 0.16, nullptr},
             {"PRECIO", "TOTALMIVA", "TOTALMIVA", 0.41, 0.27, &kColumnMoney},
             {"IMPORTE", "TOTAL", "TOTAL", 0.69, 0.31, &kColumnMoney}},
            w, 15);

    rpt::Band* summary = r.addSummary("QRBSUMARIO", 0);
    Rows sums(*summary, w);
    paidTotal(*summary, sums, w, &source_);
}

void TQRTICKET_VTA_QUIRVAL::PRINT_RPT(TDATA_GEN& DATOS)
{
    TCON_DB& conn = printrun::connectionOf(DATOS);
    printer_ = DATOS.PRINT2;
    // This design takes the document type from the record, where the other tickets here pass 2.
    // The result isn't used, so a missing sale prints with blank customer, date and user.
    openSale(conn, DATOS, DATOS.TIPO_DOC);

    // Without settings the labels set in this block keep what the constructor gave them, and the
    // rest of the ticket is still filled.
    if (DATOS.PARAMS_S) {
        const TMapString& s = *DATOS.PARAMS_S;
        auto required = [&s](const char* key) { return TMANAGER_LIST::FIND_IN_LIST(s, key, true); };
        fillCompanyLines(s, true);
        setText("QRLCP", "CP: " + required("CP_CIA"));
        setText("QRLPV", required("CN"));
        setText("QRLREGIMEN", required("REGIMEN_FISCAL"));
    }
    fillPlaceOfIssue(conn, DATOS.VCIA, "QRLT_LUGAREXP");
    fillTypedPayment(DATOS, "QRLRECIBO", kReceived);
}

// ---------------------------------------------------------------------------------------------

TFQRSUPER1::TFQRSUPER1() : DataBoundTicket("QuickRep1", 55.41, 600.0, Printer::Default)
{
    rpt::Report& r = report();
    // Replaces the 8 point font of the base class; the paper is narrower too, so the titles below
    // get widths of their own instead of sale() and the default 72.
    r.font = arial(7);
    const double w = r.contentWidth();
    rpt::Band* title = r.addTitle("QRBTITULO", 0);
    Rows rows(*title, w);
    rows.line("QRLCIA", {}, 15, Qt::AlignHCenter)->font = arial(8, true);
    rows.line("QRLDATOSCIA", {}, 26, Qt::AlignHCenter);
    rows.line("QRLRFC");
    rows.titled("QRLT_PV", "CAJA:", "QRLPV", 40);
    rows.line("QRLT_LUGAREXP", "LUGAR Y FECHA DE EXPEDICION:");
    rows.line("QRLLUGAREXP", {}, 26);
    rows.titled("QRLT_FECHA", "FECHA:", "QRLFECHA", 40);
    rows.titled("QRLT_FOL", "TICKET NO.", "QRLFOL", 55);
    rows.titled("QRLT_CLIENTE", "CLIENTE:", "QRLCLIENTE", 45);
    rows.titled("QRLT_USER", "USER:", "QRLUSER", 40);
    rows.rule();

    rpt::DetailBand* detail = r.addDetail("QRBDETALLE", 42, &source_);
    // A name of two rows takes 1 to 27 and pushes the columns to 28; they end at 41 in a band of
    // 42.
    productName(*detail, w, 26, 7);
    columns(*title, *detail,
            {{"UNIDAD", "DESC_UNIDAD", "DESC_UNIDAD", 0, 0.22, nullptr},
             {"CANT.", "CANTIDAD", "CANTIDAD", 0.22, 0.16, nullptr},
             {"PRECIO", "TOTALMIVA", "TOTALMIVA", 0.38, 0.29, &kColumnMoneyShort},
             {"IMPORTE", "TOTAL", "TOTAL", 0.67, 0.33, &kColumnMoneyShort}},
            w, 28);

    rpt::Band* summary = r.addSummary("QRBSUMARIO", 0);
    Rows sums(*summary, w);
    summedTotal(*summary, totalRow(*summary, sums, w, 0.45, 0.55, 15, 9), &source_, 9);
    sums.titled("QRLT_RECIBO", "Recibo:", "QRLRECIBO", 45);
    sums.titled("QRLT_CAMBIO", "Cambio:", "QRLCAMBIO", 45);
    sums.titled("QRLT_NUMART", "NUMERO DE ARTICULOS", "QRLNUMART", 110);
    sums.line("QRLGRACIAS", "GRACIAS POR SU PREFERENCIA", 14, Qt::AlignHCenter);
}

void TFQRSUPER1::PRINT_RPT(TDATA_GEN& DATOS)
{
    TCON_DB& conn = printrun::connectionOf(DATOS);
    // Document type 2, whatever the record's TIPO_DOC holds.
    openSale(conn, DATOS, 2);

    const TMapString& s = settingsOf(DATOS);
    fillCompanyLines(s, false);
    setText("QRLPV", TMANAGER_LIST::FIND_IN_LIST(s, "CN", true));
    fillPlaceOfIssue(conn, DATOS.VCIA, "QRLT_LUGAREXP");
    setText("QRLNUMART", itemCount(DATOS));
    fillTypedPayment(DATOS, "QRLRECIBO", kReceived);
}

// ---------------------------------------------------------------------------------------------

TQRTICKET_VTA::TQRTICKET_VTA() : DataBoundTicket("QRTICKET_VTA", 77.26, 315.65, Printer::Kept)
{
    rpt::Report& r = report();
    const double w = r.contentWidth();
    rpt::Band* title = r.addTitle("QRBTITULO", 0);
    Rows rows(*title, w);
    rows.logo(80);
    rows.line("QRLTEL");
    rows.line("QRLMAIL");
    rows.line("QRLT_DOMFISCAL", "DOMICILIO FISCAL:");
    rows.line("QRLDOMFISCAL", {}, 28);
    rows.titled("QRLT_REGIMEN", "REGIMEN:", "QRLREGIMEN");
    rows.line("QRLRFC");
    rows.titled("QRLT_PV", "CAJA:", "QRLPV");
    rows.titled("QRLT_USER", "USUARIO:", "QRLUSER");
    rows.line("QRLT_LUGAREXP", "LUGAR Y FECHA DE EXPEICION:");
    rows.line("QRLLUGAREXP", {}, 28);
    rows.sale();
    rows.rule();

    rpt::DetailBand* detail = r.addDetail("QRBDETALLE", 30, &source_);
    productName(*detail, w, 13, 8);
    // DESC_UNI has to match the alias in this design's own query in PRINT_RPT; the tickets that
    // load their lines with openSale() read DESC_UNIDAD.
    discountColumns(*title, *detail, w, "DESC_UNI", kColumnMoneyShort);

    rpt::Band* summary = r.addSummary("QRBSUMARIO", 0);
    Rows sums(*summary, w);
    paidTotal(*summary, sums, w, &source_);
    sums.titled("QRLT_NUMART", "NUMERO DE ARTICULOS", "QRLNUMART", 150);

    // The promissory note follows the total.
    rpt::StringsBand* pagare = r.addStrings("QRSBPAGARE", 0, summary);
    Rows note(*pagare, w);
    // Measured with the report's font and the band's width, so the row is as tall as the wrapped
    // note; the label is given no font of its own, so the two agree.
    note.line("QRLPAGARE", kPagare, std::ceil(rpt::textHeight(kPagare, r.font, w)), Qt::AlignHCenter);
}

void TQRTICKET_VTA::PRINT_RPT(TDATA_GEN& DATOS)
{
    TCON_DB& conn = printrun::connectionOf(DATOS);
    printer_ = DATOS.PRINT2;
    // The lines come from a query of its own below, so only the header half of openSale() is done
    // here.
    openHeader(DATOS, 2);
    fillSaleLabels(DATOS);
    auto& pagare = bandOf<rpt::StringsBand>(report(), "QRSBPAGARE");
    pagare.items.clear();
    // One empty item makes the band print the note once, its text being in the label. Any other
    // FORMA_PAGO, or no sale, leaves the list empty and the note out.
    if (!IBQ.eof() && IBQ.field("FORMA_PAGO").asInt() == 1)
        pagare.items << QString();

    conn.SET_PROPERTIES(IBQPRINT);
    // TOTAL is worked out per line, 3 at 12.50 giving 37.50, and is what both the amount column
    // and the summary's sum read. A line prints even if no product matches, because of the left
    // joins; CTRL gives the order.
    IBQPRINT.setSQL(
        "SELECT F.*,F.CANTIDAD*F.TOTALMIVA AS TOTAL,M.NOMBRE,U.descripcion DESC_UNI FROM (FAC_DET F  LEFT JOIN "
        "(MATERIA M LEFT JOIN unidad U ON M.unidad=U.cve_unidad) ON F.CIA=M.CIA AND F.PRODUCTO=M.MATERIAL  AND F.CB = "
        "M.CB AND F.CVE_UNIDAD = M.UNIDAD) WHERE F.CIA=:VCIA AND F.TIPO_DOC=2 AND F.FAC_ALM=:VALM AND F.FOLIO=:VFOL "
        "AND F.SERIE=:VSERIE ORDER BY F.CTRL");
    IBQPRINT.bind("VCIA", DATOS.VCIA).bind("VALM", DATOS.ALM).bind("VFOL", DATOS.FOL).bind("VSERIE", DATOS.SERIE);
    IBQPRINT.open();
    setText("QRLNUMART", itemCount(DATOS));

    const TMapVariant company = fillFiscalHeader(conn, DATOS);
    setText("QRLMAIL", "MAIL:" + TMANAGER_LIST::FIND_IN_LISTVARIANT_TO_STRING(company, "MAIL1"));
    fillPlaceOfIssue(conn, DATOS.VCIA, "QRLT_LUGAREXP");
    fillTypedPayment(DATOS, "QRLRECIBO", kReceived);
}

// ---------------------------------------------------------------------------------------------

TQRTICKET_VTASARBI::TQRTICKET_VTASARBI()
        : TQRTICKET_VTASARBI("QRTICKET_VTASARBI",
                             {true,
                              {"**FACTURAR EL MISMO DÍA**", "**SERVICIO A DOMICILIO**", "**IMPORTANTE**",
                               "La Garantia del producto corresponde a las condiciones del proveedor",
                               "**En partes electricas no hay cambio ni garantia**",
                               "**SALIDA LA MERCANCIA NO HAY DEVOLUCIONES**", "**GRACIAS POR SU COMPRA**"}})
{
}

// Shared layout of two tickets. design.seller adds the ATENDIO row and decides where the total
// comes from; design.notices gives the closing lines. The PRINT_RPT of each must set just the
// labels its variant has.
TQRTICKET_VTASARBI::TQRTICKET_VTASARBI(const QString& reportName, const Design& design)
        : DataBoundTicket(reportName, 77.26, 315.65, Printer::Kept)
{
    rpt::Report& r = report();
    const double w = r.contentWidth();
    rpt::Band* title = r.addTitle("QRBTITULO", 0);
    Rows rows(*title, w);
    rows.logo(80);
    rows.line("QRLNOMCIA", {}, 15, Qt::AlignHCenter)->font = arial(9, true);
    rows.line("QRLTEL");
    rows.line("QRLT_DOMFISCAL", "DOMICILIO FISCAL:");
    rows.line("QRLDOMFISCAL", {}, 28);
    rows.titled("QRLT_REGIMEN", "REGIMEN:", "QRLREGIMEN");
    rows.line("QRLRFC");
    rows.titled("QRLT_PV", "CAJA:", "QRLPV");
    rows.titled("QRLT_USER", "USUARIO:", "QRLUSER");
    if (design.seller)
        rows.titled("QRLT_ATENDIO", "ATENDIO:", "QRLATENDIO");
    rows.sale();
    rows.rule();

    rpt::DetailBand* detail = r.addDetail("QRBDETALLE", 30, &source_);
    productName(*detail, w, 13, 7);
    discountColumns(*title, *detail, w, "DESC_UNIDAD", kColumnMoney);
    // Runs before each line of the sale, to fit the text band below to that line's description.
    detail->beforePrint = [this](rpt::Band&, bool&) { DetailBand1BeforePrint(); };

    rpt::StringsBand* text = r.addStrings("QRSBDET", 16, detail);
    put(*text, "QRLDET", {0, 0, w, 16})->wordWrap = true;

    rpt::Band* summary = r.addSummary("QRBSUMARIO", 0);
    Rows sums(*summary, w);
    const QRectF totalPlace = totalRow(*summary, sums, w, 0.5, 0.5, 16, 10);
    // With a seller the total is the label QRLTOTAL, which PRINT_RPT fills from the stored sale;
    // otherwise it is summed from the lines and no QRLTOTAL exists.
    if (design.seller)
        put(*summary, "QRLTOTAL", totalPlace, {}, Qt::AlignRight)->font = arial(10, true);
    else
        summedTotal(*summary, totalPlace, &source_, 10);
    sums.titled("QRLT_EFECTIVO", "Efectivo:", "QRLEFECTIVO");
    sums.titled("QRLT_CAMBIO", "Cambio:", "QRLCAMBIO");
    int n = 0;
    for (const QString& notice : design.notices)
        sums.line("QRLAVISO" + QString::number(++n), notice, std::ceil(rpt::textHeight(notice, r.font, w)),
                  Qt::AlignHCenter);
}

// Rows needed at 42 characters each, rounded up and held to 7: 42 characters give 1, 43 give 2 and
// 300 give 7 instead of 8. Blank text gives 0.
int TQRTICKET_VTASARBI::detailLines(const QString& text)
{
    const qsizetype length = text.trimmed().size();
    return length == 0 ? 0 : std::clamp(int((length + 41) / 42), 1, 7);
}

void TQRTICKET_VTASARBI::DetailBand1BeforePrint()
{
    auto& band = bandOf<rpt::StringsBand>(report(), "QRSBDET");
    const QString text = source_.value("DESC_DET").toString().trimmed();
    // Emptied first, or the text of the line before would be printed again under one that has
    // none.
    band.items.clear();
    const int lines = detailLines(text);
    if (lines == 0)
        return;
    band.items << text;
    // Band and label must grow together: 43 characters need 2 rows, so both become 32 high.
    band.height = 16 * lines;
    label("QRLDET").rect.setHeight(band.height);
    setText("QRLDET", text);
}

void TQRTICKET_VTASARBI::PRINT_RPT(TDATA_GEN& DATOS)
{
    TCON_DB& conn = printrun::connectionOf(DATOS);
    printer_ = DATOS.PRINT2;
    // This design can't go on without a sale, since its totals are read from the stored sale
    // loaded next.
    if (!openSale(conn, DATOS, 2))
        throw AppError("Error: VENTA NO ENCONTRADA ");
    const TVENTAGRAL sale = SaleLoader::LOAD_VENTA_GRAL(DATOS.SERIE, DATOS.FOL, 2, DATOS.VCIA, conn);

    fillFiscalHeader(conn, DATOS);
    setText("QRLNOMCIA", TMANAGER_LIST::FIND_IN_LIST(settingsOf(DATOS), "NOMBRE"));
    const auto preventa = TPREVENTADAO::ofSale(sale, conn);
    setText("QRLATENDIO", preventa ? preventa->USUARIO : QString());

    // Total, cash and change come from the stored sale, not from the lines or from the amounts
    // typed for this print.
    setText("QRLTOTAL", formatFloat(kMoney, sale.vtotal));
    setText("QRLEFECTIVO", formatFloat(kMoney, sale.VRECIBO));
    setText("QRLCAMBIO", general(sale.VCAMBIO));
}

// ---------------------------------------------------------------------------------------------

TQRTICKET_VBLUNTAVIR2::TQRTICKET_VBLUNTAVIR2()
        : TQRTICKET_VTASARBI(
            "QRTICKET_VBLUNTAVIR2",
            {false,
             {"**SERVICIO A DOMICILIO**", "La Garantia del producto corresponde a las condiciones del proveedor.",
              "Compre calidad y al mejor precio."}})
{
}

void TQRTICKET_VBLUNTAVIR2::PRINT_RPT(TDATA_GEN& DATOS)
{
    TCON_DB& conn = printrun::connectionOf(DATOS);
    printer_ = DATOS.PRINT2;
    // Unlike its base design it doesn't stop when the sale is missing, and it loads no stored
    // sale.
    openSale(conn, DATOS, 2);

    fillFiscalHeader(conn, DATOS);
    setText("QRLNOMCIA", TMANAGER_LIST::FIND_IN_LIST(settingsOf(DATOS), "NOMBRE"));
    // This variant has a summed total, so only cash and change are set; the cash goes to
    // QRLEFECTIVO because its layout has no QRLRECIBO.
    fillTypedPayment(DATOS, "QRLEFECTIVO", kMoney);
}
