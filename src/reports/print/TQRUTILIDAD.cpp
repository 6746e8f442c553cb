/*
 * Reports profit per product and month between two dates. The constructor lays out the bands once
 * and binds them to source_, which reads rows_; fill later opens rows_ and writes the title and
 * date labels, and the caller or PRINT_REPORT shows the result. While a report runs, each printed
 * detail row adds to two sets of sums, one for the current product group and one for the whole
 * report. The product footer and the summary copy these sums into their labels just before they
 * print, so the sums live in the form and not in the bands.
 */
#include "reports/print/TQRUTILIDAD.h"
#include "core/base/TCON_DB.h"
#include "core/base/TUTILS_DB.h"
#include "core/records/TDATA_GEN.h"
#include "platform/base/AppError.h"
#include "platform/report/Report.h"
#include "platform/report/ReportOutput.h"
#include "reports/print/PrintItems.h"
#include "sales/records/ExitFolio.h"

using namespace PrintItems;

namespace {

const QString kMoney = "###,###,###.00";
const QString kPrice = "###,###.00";
// Height of the detail band and of every field in it; both take it from here so that a row fills
// its band.
constexpr double kRow = 12;

// The sales are chosen by their receivable (its date and status); the receivable meets its sale
// by type, series and folio, the sale its exits by exit folio and warehouse (a service document has
// no exit folio: its FOLIO_SAL is its order's, which an exit folio may share). One line per product,
// month, sale price and cost, with its quantity. The exits (E) pass through a union, whose rows
// hold their values: the cost of each exit, which the view reads from its layer pieces through a
// subquery, is read once, and the month is grouped with one sort. Grouped straight from the view,
// the engine would read the pieces once for the group and again for the row.
const QString kSql =
    "SELECT G.MATERIAL,G.SFECHA,M.NOMBRE,G.CANTIDAD,G.P_COMPRA,G.CANTIDAD*G.P_COMPRA AS TOTAL_COMPRA,G.P_VENTA,"
    "G.CANTIDAD*G.P_VENTA AS TOTAL_VENTA,"
    "CASE WHEN G.P_COMPRA=0 OR G.P_COMPRA IS NULL THEN 0 ELSE G.P_VENTA-G.P_COMPRA END AS UTXUNI,"
    "CASE WHEN G.P_COMPRA=0 OR G.P_COMPRA IS NULL THEN 0 "
    "ELSE G.CANTIDAD*G.P_VENTA-G.CANTIDAD*G.P_COMPRA END AS UTILIDAD "
    "FROM (SELECT E.MATERIAL,E.SFECHA,E.P_VENTA,E.P_COMPRA,SUM(E.CANTIDAD) AS CANTIDAD FROM "
    "(SELECT D.MATERIAL,EXTRACT(MONTH FROM D.FECHA) AS SFECHA,D.P_VENTA,D.P_COMPRA,D.CANTIDAD "
    "FROM CARTERA C LEFT JOIN VENTA V ON V.CIA=C.CIA AND V.TIPO_DOC=C.TIPO_DOC AND V.SERIE=C.SERIE "
    "AND V.FOLIO=C.FOLIO LEFT JOIN MOVALM_DET D ON D.CIA=V.CIA AND D.STATUS=21 "
    "AND D.VALE=CAST(V.FOLIO_SAL AS VARCHAR(30)) AND D.ALMACEN=V.FAC_ALM AND "
    + exitfolio::isExitFolio("V")
    + " "
      "WHERE C.CIA=:VCIA AND ((C.TIPO_DOC=1 AND C.ORIGEN='N') OR C.TIPO_DOC=2) "
      "AND C.FECHA>=:VF_INI AND C.FECHA<:VF_FIN AND C.STATUS=0 "
      "UNION ALL SELECT NULL,NULL,NULL,NULL,NULL FROM RDB$DATABASE WHERE 1=0) E "
      "GROUP BY E.MATERIAL,E.SFECHA,E.P_VENTA,E.P_COMPRA) G "
      "LEFT JOIN PRODUCTO_GRAL M ON M.CIA=:VCIA AND M.MATERIAL=G.MATERIAL ORDER BY M.NOMBRE";

// The field name does triple duty: it is the query column, the key for columnOf and the suffix of
// the item names (QRLH, QRDB, QRLS). An empty mask marks a text column, which is left-aligned,
// while a masked one is right-aligned.
struct Column {
    const char* field;
    const char* heading;
    double x, width;
    QString mask;
};
// Columns run left to right with a gap of 2 between them: MATERIAL covers 0 to 60, so NOMBRE
// starts at 62. Changing a width means moving every x after it; the footer and summary follow by
// themselves because they read their positions from here. NOMBRE has an empty heading, so no label
// is made for it.
const Column kColumns[] = {
    {"MATERIAL", "PRODUCTO", 0, 60, {}},
    {"NOMBRE", "", 62, 170, {}},
    {"CANTIDAD", "CANTIDAD", 234, 58, kMoney},
    {"P_VENTA", "PRECIO VENTA", 294, 58, kPrice},
    {"P_COMPRA", "COMPRA COMPRA", 354, 58, kPrice},
    {"UTXUNI", "UTILIDAD X UNI", 414, 58, kPrice},
    {"TOTAL_VENTA", "TOTAL PRECIO  VEN", 474, 70, kMoney},
    {"TOTAL_COMPRA", "TOTAL PRECIO COM", 546, 70, kMoney},
    {"UTILIDAD", "UTILIDAD", 618, 70, kMoney},
};

// The reference points into the static table and stays valid. An unknown name raises, so a
// mistyped field in build stops the form's construction instead of misplacing a label.
const Column& columnOf(const QString& field)
{
    for (const Column& c : kColumns)
        if (field == c.field)
            return c;
    throw AppError("Columna desconocida: " + field);
}

}  // namespace

TQRUTILIDAD::TQRUTILIDAD() { build(); }

// The band callbacks set here capture this and read the sums at print time, so the form must
// outlive any rendering of its report.
void TQRUTILIDAD::build()
{
    rpt::Report& r = addReport("QRUTILIDAD");
    r.title = "UTILIDAD";
    r.page = rpt::PageSetup::letter();
    r.font = arial(7);
    const double width = r.contentWidth();

    rpt::Band* header = r.addPageHeader("ENCABEZADO", 54);
    // The title and the date are created without text; fill finds them by these names, so a rename
    // must be made in both places.
    put(*header, "QRLTIT", {0, 0, width, 14}, {}, Qt::AlignHCenter)->font = arial(10, true);
    put(*header, "QRLFECHA", {width - 160, 16, 160, 12}, {}, Qt::AlignRight);
    // The headings are wider than their columns in bold: each wraps within its column.
    for (const Column& c : kColumns)
        if (*c.heading) {
            rpt::Label* heading = put(*header, QString("QRLH") + c.field, {c.x, 29, c.width, 24}, c.heading,
                                      c.mask.isEmpty() ? Qt::AlignLeft : Qt::AlignRight);
            heading->font = arial(7, true);
            heading->wordWrap = true;
        }
    header->addShape("QRSHENCABEZADO", {0, 53, width, 0}, rpt::Shape::Kind::HorizontalLine);

    rpt::DetailBand* detail = r.addDetail("DETALLE", kRow, &source_);
    for (const Column& c : kColumns) {
        rpt::DataField* f =
            detail->addDataField(QString("QRDB") + c.field, {c.x, 0, c.width, kRow}, &source_, c.field, c.mask);
        // MATERIAL is tested first because it has no mask either and would otherwise be
        // left-aligned like NOMBRE.
        f->alignment = QString(c.field) == "MATERIAL" ? Qt::AlignHCenter
                       : c.mask.isEmpty()             ? Qt::AlignLeft
                                                      : Qt::AlignRight;
    }
    // Adding after the row has printed, while source_ still stands on it, means a footer or
    // summary that follows already includes that row.
    detail->afterPrint = [this](rpt::Band&) {
        const auto value = [this](const char* field) { return source_.value(field).toDouble(); };
        groupQuantity_ += value("CANTIDAD");
        groupProfit_ += value("UTILIDAD");
        // Unit prices, unit costs and unit profits are added once per row, without weighing them
        // by quantity: a row of 3 units at 10.00 adds 10 to sale_ but 30 to saleTotal_.
        sale_ += value("P_VENTA");
        cost_ += value("P_COMPRA");
        perUnit_ += value("UTXUNI");
        saleTotal_ += value("TOTAL_VENTA");
        costTotal_ += value("TOTAL_COMPRA");
        // The query gives a profit of 0 where the cost is zero or null, so profit_ can differ from
        // saleTotal_ minus costTotal_: 3 units sold at 10.00 without a cost add 30 to saleTotal_
        // and nothing here.
        profit_ += value("UTILIDAD");
    };

    rpt::GroupBand* month = r.addGroup("GRUPOMES", 16, detail, "SFECHA");
    put(*month, "QRLMES", {0, 2, 30, 12}, "MES:")->font = arial(8, true);
    rpt::DataField* monthNumber = month->addDataField("QRDBSFECHA", {32, 2, 40, 12}, &source_, "SFECHA", {});
    monthNumber->font = arial(8, true);
    // Months carry no sums; this footer is just a blank strip between one month and the next.
    r.addGroupFooter(month, "PIEMES", 2);

    // The header has no height and prints nothing visible. It exists for its beforePrint, which
    // clears the product's sums before the group's first row is added.
    rpt::GroupBand* product = r.addGroup("GRUPONOMBRE", 0, detail, "NOMBRE");
    product->beforePrint = [this](rpt::Band&, bool&) { groupQuantity_ = groupProfit_ = 0; };
    rpt::Band* productFooter = r.addGroupFooter(product, "PIENOMBRE", 14);
    const Column& quantity = columnOf("CANTIDAD");
    const Column& profit = columnOf("UTILIDAD");
    put(*productFooter, "QRLGCANTIDAD", {quantity.x, 1, quantity.width, 12}, {}, Qt::AlignRight)->font = arial(7, true);
    put(*productFooter, "QRLGUTILIDAD", {profit.x, 1, profit.width, 12}, {}, Qt::AlignRight)->font = arial(7, true);
    // The labels are looked up by name in the band being printed; the casts hold because put
    // created both items as labels.
    productFooter->beforePrint = [this](rpt::Band& band, bool&) {
        static_cast<rpt::Label*>(band.findItem("QRLGCANTIDAD"))->caption = rpt::formatMasked(groupQuantity_, kMoney);
        static_cast<rpt::Label*>(band.findItem("QRLGUTILIDAD"))->caption = rpt::formatMasked(groupProfit_, kMoney);
    };

    rpt::Band* summary = r.addSummary("RESUMEN", 34);
    summary->addShape("QRSHRESUMEN", {0, 1, width, 0}, rpt::Shape::Kind::HorizontalLine);
    // UTILIDAD is left out of this row because its total goes on a line of its own below, with a
    // caption.
    for (const char* field : {"P_VENTA", "P_COMPRA", "UTXUNI", "TOTAL_VENTA", "TOTAL_COMPRA"}) {
        const Column& c = columnOf(field);
        put(*summary, QString("QRLS") + field, {c.x, 4, c.width, 12}, {}, Qt::AlignRight);
    }
    put(*summary, "QRLUTILIDADTOTAL", {profit.x - 140, 18, 136, 12}, "UTILIDAD TOTAL", Qt::AlignRight)->font =
        arial(8, true);
    // The box starts 20 further left and is 20 wider than the column to make room for the "$"
    // prefix, so its right edge stays at 688, in line with the UTILIDAD column.
    put(*summary, "QRLSUTILIDAD", {profit.x - 20, 18, profit.width + 20, 12}, {}, Qt::AlignRight)->font =
        arial(8, true);
    summary->beforePrint = [this](rpt::Band& band, bool&) {
        const auto set = [&band](const QString& name, double value, const QString& mask) {
            static_cast<rpt::Label*>(band.findItem(name))->caption = rpt::formatMasked(value, mask);
        };
        set("QRLSP_VENTA", sale_, kMoney);
        set("QRLSP_COMPRA", cost_, kMoney);
        set("QRLSUTXUNI", perUnit_, kMoney);
        set("QRLSTOTAL_VENTA", saleTotal_, kMoney);
        set("QRLSTOTAL_COMPRA", costTotal_, kMoney);
        set("QRLSUTILIDAD", profit_, "$   " + kMoney);
    };
    // The sums outlive a run, so they are cleared at the start of each one; otherwise exporting
    // after a preview would print doubled totals.
    r.beforePrint = [this](rpt::Report&) {
        groupQuantity_ = groupProfit_ = sale_ = cost_ = perUnit_ = saleTotal_ = costTotal_ = profit_ = 0;
    };
}

void TQRUTILIDAD::fill(TCON_DB& conn, const QDate& PDATEINI, const QDate& PDATEFIN, int PTIPO)
{
    Q_UNUSED(PTIPO);
    openRows(conn, PDATEINI, PDATEFIN, rows_);
    itemOf<rpt::Label>(report(), "QRLFECHA").caption = TUTILS_DB::FECHAHORA("FECHAHORA", conn);
    itemOf<rpt::Label>(report(), "QRLTIT").caption =
        "UTILIDAD DEL " + PDATEINI.toString("dd/MM/yyyy") + " AL " + PDATEFIN.toString("dd/MM/yyyy");
}

// Static, so that the same rows can be opened on a caller's own query without building the form.
void TQRUTILIDAD::openRows(TCON_DB& conn, const QDate& first, const QDate& last, db::Query& rows)
{
    // The query may still be open from an earlier fill, so it is closed before it gets its
    // connection and SQL again.
    rows.close();
    conn.SET_PROPERTIES(rows);
    rows.setSQL(kSql);
    rows.bind("VCIA", 1);
    // The range is half open: for 1 to 31 March it runs from 1 March 00:00 up to, but not
    // including, 1 April 00:00, so a receivable dated at 23:59 on the last day still counts.
    rows.bind("VF_INI", QDateTime(first, QTime(0, 0))).bind("VF_FIN", QDateTime(last.addDays(1), QTime(0, 0)));
    rows.open();
}

void TQRUTILIDAD::PRINT_REPORT(TCON_DB& conn, const QDate& PDATEINI, const QDate& PDATEFIN, int PTIPO)
{
    fill(conn, PDATEINI, PDATEFIN, PTIPO);
    rpt::preview(report());
}

// Only fills the report and shows nothing, unlike PRINT_REPORT; PTIPO keeps its default.
void TQRUTILIDAD::PRINT_RPT(TDATA_GEN& DATOS)
{
    if (!DATOS.CONN)
        throw AppError("TQRUTILIDAD: sin conexion");
    fill(*DATOS.CONN, DATOS.FEC_INI, DATOS.FEC_FIN);
}
