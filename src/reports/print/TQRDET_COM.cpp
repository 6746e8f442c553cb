/*
 * Turns the inherited invoice layout into a printed supplier purchase and fills it from the
 * database. The constructor moves or adds items on the inherited bands and points detail fields at
 * column names that the lines query in PRINT_COMPRA has to deliver. PRINT_COMPRA reads the
 * supplier, the lines and the stored totals, and must run before the report is output. EXPORT_EACH
 * does both steps for a list of invoices, with a new form for each.
 */
#include "reports/print/TQRDET_COM.h"
#include "core/base/FormatFloat.h"
#include "core/base/Rounding.h"
#include "core/rules/TDMod.h"
#include "finance/rules/PayablesQuery.h"
#include "platform/base/AppError.h"
#include "platform/report/ReportOutput.h"
#include "reports/print/PrintItems.h"

using namespace PrintItems;

namespace {
const QString kMoney = "###,###,###.00";
}  // namespace

TQRDET_COM::TQRDET_COM()
{
    rpt::Report& r = report();
    r.title = "COMPRA A PROVEEDOR";
    r.page = rpt::PageSetup::letter();
    const double w = r.contentWidth();

    rpt::Band& title = bandOf(r, "QRBTITULO");
    put(title, "QRLT_COMPRA", {0, 24, 400, 18}, "COMPRA A PROVEEDOR")->font = arial(12, true);
    put(title, "QRLT_PROVEEDOR", {0, 78, 100, 16}, "PROVEEDOR")->font = arial(9, true);
    put(title, "QRLT_FACTURA", {w - 140, 6, 140, 16}, "FACTURA", Qt::AlignRight)->font = arial(9, true);
    put(title, "QRLT_SEP1", {w - 114, 60, 4, 16}, "/");
    put(title, "QRLT_SEP2", {w - 74, 60, 4, 16}, "/");
    put(title, "QRLT_FOLIOINT", {w - 330, 150, 110, 16}, "FOLIO INTERNO:")->font = arial(9, true);
    put(title, "QRLFOLIOINT", {w - 218, 150, 218, 16});
    struct Col {
        const char* title;
        double x, width;
        bool right;
    };
    // The detail fields below repeat these positions by hand, for instance 562 and 80 for the
    // price, so a moved heading needs its field moved too. TOTAL takes the width left after 646.
    // The loop names the headings QRLH0 to QRLH7 in this order.
    const Col cols[] = {{"CVE", 0, 70, false},     {"CANTIDAD", 74, 56, true},   {"PRODUCTO", 136, 220, false},
                        {"% IEPS", 360, 50, true}, {"IEPS", 414, 70, true},      {"IVA", 488, 70, true},
                        {"PRECIO", 562, 80, true}, {"TOTAL", 646, w - 646, true}};
    int i = 0;
    for (const Col& c : cols)
        put(title, "QRLH" + QString::number(i++), {c.x, 172, c.width, 16}, c.title,
            c.right ? Qt::AlignRight : Qt::AlignLeft)
            ->font = arial(8, true);

    auto& detail = bandOf<rpt::DetailBand>(r, "QRBDETALLE");
    itemOf<rpt::DataField>(r, "QRDBNOMBRE").rect.setWidth(220);
    auto& price = itemOf<rpt::DataField>(r, "QRDBPRECIO");
    // This is the price that tot_pro is calculated from in the lines query, so quantity times
    // price gives the printed line total: 3 at 12.50 make 37.50.
    price.field = "PRECIO_SD";
    price.rect = {562, 0, 80, 15};
    itemOf<rpt::DataField>(r, "QRDBTOT_PRO").rect = {646, 0, w - 646, 15};
    for (const auto& [name, fieldName, x, width, mask] :
         std::initializer_list<std::tuple<const char*, const char*, double, double, QString>>{
             {"QRDBPORC_IEPS", "PORC_IEPS", 360, 50, {}},
             {"QRDBTOTAL_IEPS", "TOTAL_IEPS", 414, 70, kMoney},
             {"QRDBTOTAL_IVA", "TOTAL_IVA", 488, 70, kMoney}})
        detail.addDataField(name, {x, 0, width, 15}, &source_, fieldName, mask)->alignment = Qt::AlignRight;

    rpt::Band& footer = bandOf(r, "QRBPIE");
    // Makes room for the six rows placed below: they start at 4 and step by 16, so the last one
    // runs from 84 to 99.
    footer.height = 104;
    const std::tuple<const char*, const char*, const char*> rows[] = {{"QRLT_SUBTOTAL", "SUBTOTAL", "QRLSUBTOTAL"},
                                                                      {"QRLT_DESCUENTO", "DESCUENTO", "QRLDESCUENTO"},
                                                                      {"QRLT_SUBTOTAL2", "SUBTOTAL", "QRLSUBTOTAL2"},
                                                                      {"QRLT_IEPS", "IEPS", "QRLIEPS"},
                                                                      {"QRLT_IVA", "IVA", "QRLIVA"},
                                                                      {"QRLT_TOTAL", "TOTAL", "QRLTOTAL"}};
    double y = 4;
    for (const auto& [titleName, caption, valueName] : rows) {
        put(footer, titleName, {w - 260, y, 116, 15}, caption, Qt::AlignRight)->font = arial(9, true);
        // A value label that the inherited form already has is moved into its row; otherwise one
        // is added under the same name. Either way PRINT_COMPRA can fill all six by name.
        if (auto* value = r.find<rpt::Label>(valueName))
            value->rect = {w - 140, y, 140, 15};
        else
            put(footer, valueName, {w - 140, y, 140, 15}, {}, Qt::AlignRight);
        y += 16;
    }
}

void TQRDET_COM::PRINT_COMPRA(const QString& VFAC, const QString& VPROV)
{
    const TDMod& run = TDMod::current();
    const int cia = run.CIA;
    // Kept in a member because lines_ is opened on it and outlives this method; the supplier and
    // totals queries are local and finished with here.
    conn_ = run.newConnection();

    db::Query supplier;
    conn_->SET_PROPERTIES(supplier);
    supplier.setSQL("SELECT CVE_PROV,NOMBRE,DOMICILIO,POBLACION,RFC FROM PROVEEDOR WHERE CIA=:VCIA AND "
                    "CVE_PROV=:VPROV");
    supplier.bind("VCIA", cia).bind("VPROV", VPROV);
    supplier.open();
    // A supplier that isn't found gives blank texts and the printout goes on, whereas a purchase
    // without a totals row stops it further down.
    auto text = [&supplier](const char* column) {
        return supplier.eof() ? QString() : supplier.field(column).asString().trimmed();
    };
    setText("QRLCLIENTE", text("NOMBRE"));
    setText("QRLDIRECCION", text("DOMICILIO"));
    setText("QRLCIUDAD", text("POBLACION"));
    setText("QRLRFC", text("RFC"));
    setText("QRLFOLIO", VFAC);
    setText("QRLPAGO", QString());
    setText("QRLEMISOR", QString());

    conn_->SET_PROPERTIES(lines_);
    lines_.setSQL("select det.prod as producto,det.cantidad,det.PRECIO,DET.PRECIO_SD, det.cantidad * det.PRECIO_SD as "
                  "tot_pro, det.NOMBRE,DET.PRECIOSINIVA, DET.TOTAL_IVA,DET.TOTAL_IEPS,DET.PORC_IEPS,  "
                  "det.PRECIOSINIVA-DET.TOTAL_IEPS PRECIOSINIMP   from DET_COMPRA DET where det.cia=:vcia  and "
                  "det.prov=:VPROV and dET.factura=:VFAC ORDER BY det.CTRL");
    lines_.bind("vcia", cia).bind("VPROV", VPROV).bind("VFAC", VFAC);
    lines_.open();

    db::Query totals;
    conn_->SET_PROPERTIES(totals);
    // The query takes IMPORTE as net of the discount and adds it back for the first subtotal: 900
    // with a discount of 100 prints 1,000, then 100, then 900. These figures come from the DEUDAS
    // row and are not summed from the lines.
    totals.setSQL("SELECT IMPORTE+DESCUENTO AS SUBTOTAL,DESCUENTO,IMPORTE SUBTOTAL2,IVA,TOTAL,FECHA_FAC, "
                  "FOLIO_ENTRADA,SERIE,IEPS FROM DEUDAS WHERE CIA=:VCIA AND ID_PROV=:VPROV AND FACTURA=:VFAC");
    totals.bind("VCIA", cia).bind("VPROV", VPROV).bind("VFAC", VFAC);
    totals.open();
    // By now the supplier texts and lines_ are already set, so after this exception the form is
    // half filled and shouldn't be output.
    if (totals.eof())
        throw AppError("No existe la compra " + VFAC + " del proveedor " + VPROV);
    const double total = totals.field("TOTAL").asDouble();
    setText("QRLSUBTOTAL", formatFloat(kMoney, totals.field("SUBTOTAL").asDouble()));
    setText("QRLDESCUENTO", formatFloat(kMoney, totals.field("DESCUENTO").asDouble()));
    setText("QRLSUBTOTAL2", formatFloat(kMoney, totals.field("SUBTOTAL2").asDouble()));
    setText("QRLIEPS", formatFloat(kMoney, totals.field("IEPS").asDouble()));
    setText("QRLIVA", formatFloat(kMoney, totals.field("IVA").asDouble()));
    setText("QRLTOTAL", formatFloat(kMoney, total));
    setText("QRLIMPLETRA", TDMod::cantidad_letra(roundHalfAwayFromZero(total, 2)));
    SET_FECHA(QDateTime(totals.field("FECHA_FAC").asDate(), QTime()));
    setText("QRLFOLIOINT",
            totals.field("SERIE").asString().trimmed() + " - " + totals.field("FOLIO_ENTRADA").asString().trimmed());
}

QStringList TQRDET_COM::EXPORT_EACH(const QList<std::pair<QString, QString>>& invoices, const QString& folder)
{
    const QStringList names = PayablesQuery::purchaseFileNames(invoices);
    QStringList written;
    for (int i = 0; i < invoices.size(); ++i) {
        // A new form per invoice keeps the connection, query and captions of one purchase out of
        // the next. An exception ends the whole loop: PDFs already written stay in the folder, but
        // the caller doesn't receive their paths.
        TQRDET_COM form;
        form.PRINT_COMPRA(invoices[i].first, invoices[i].second);
        // The names are matched to the invoices by index, and the folder is joined as given, with
        // no separator added.
        const QString path = folder + names[i];
        rpt::exportPdf(form.report(), path);
        written << path;
    }
    return written;
}
