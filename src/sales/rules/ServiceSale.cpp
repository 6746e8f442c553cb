/*
 * Builds a sale of services from an order and saves it as an invoice, a credit note or a document
 * of kind 2. addLine and postLine keep the order in PREVENTA_DET, and save reads it back from
 * there, so the table and not the request decides what is charged. Screen amounts, stored lines
 * and document sums all pass through lineFigures. save stores lines, then header, then money,
 * because the later steps read the sums storeLines fills in; it runs this sequence first as a
 * trial and then under the real folio.
 */
#include "sales/rules/ServiceSale.h"
#include "cfdi/data/TCFDI_RELDAO.h"
#include "cfdi/records/TEXTRADATABEAN.h"
#include "core/base/Rounding.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"
#include "core/base/TUTILS_DB.h"
#include "core/base/TaxRate.h"
#include "core/data/TprodDao.h"
#include "finance/rules/CreditNoteRoom.h"
#include "platform/base/AppError.h"
#include "platform/db/Conflicts.h"
#include "platform/db/EngineErrors.h"
#include "platform/db/Query.h"
#include "sales/data/SalesQueries.h"
#include "sales/rules/CreditNoteApplication.h"
#include "sales/rules/SaleCfdiGate.h"
#include "sales/rules/SaleSave.h"
#include "sales/rules/ServiceCreditNote.h"
#include "sales/rules/TVENTAD.h"

namespace ServiceSale {

namespace {

constexpr int INVOICE = 1;
constexpr int CREDIT_NOTE = 3;
constexpr int kLockSeconds = 1;  // a row another workstation holds is waited for as a sale's save waits

// Not interchangeable with round2: this one sends halves to the even digit, round2 sends them away
// from zero. At two decimals 0.125 becomes 0.13 with round2, where halves to even would give 0.12.
double round6(double v) { return roundBankers(v, 6); }
double round2(double v) { return roundHalfAwayFromZero(v, 2); }

// Returns the caller's own query so that binds and open or exec can be chained; the query must
// outlive the chain when its rows are read afterwards.
db::Query& prepared(db::Query& q, TCON_DB& conn, const QString& sql)
{
    conn.SET_PROPERTIES(q);
    q.setSQL(sql);
    return q;
}

// An empty counter name means the folio comes from the invoice series given by seriesId; otherwise
// the named counter supplies it. The 1 passed here is what sets it apart from previewFolio, which
// passes 0.
int takeFolio(const Request& r, TCON_DB& conn)
{
    if (r.document.counter.isEmpty())
        return TUTILS_DB::GET_FOLIO_FAC(r.seriesId, 1, conn);
    return TUTILS_DB::GET_FOLIO(r.document.counter, 1, conn);
}

// Each line of the order by CTRL with its figures as the save stores them: its unit price with
// VAT split at the VAT setting.
void eachLine(const Request& r, TCON_DB& conn, const std::function<void(const db::Query&, const LineFigures&)>& take)
{
    const double percent = vatPercent(r.ivaSetting);
    db::Query lines;
    // A left join, because addLine stores a line without a unit when it has no product. An inner
    // join would drop such a line from the document and from its total.
    prepared(lines, conn,
             "SELECT D.*,U.DESCRIPCION DESC_UNIDAD FROM PREVENTA_DET D LEFT JOIN UNIDAD U ON U.CVE_UNIDAD=D.CVE_UNIDAD "
             "WHERE D.FOLIO_OS=:VFOL ORDER BY D.CTRL")
        .bind("VFOL", r.order)
        .open();
    for (; !lines.eof(); lines.next())
        take(lines, lineFigures(lines.field("TOTALMIVA").asDouble(), lines.field("CANTIDAD").asDouble(), percent));
}

// The document's amounts: the sums of its lines' figures, as the CFDI adds its concepts.
DocumentFigures orderFigures(const Request& r, TCON_DB& conn)
{
    // Goes through the same add as storeLines, so the total measured against a credited invoice
    // equals the total stored for the note, as long as the order's lines do not change in between.
    DocumentFigures document;
    eachLine(r, conn, [&](const db::Query&, const LineFigures& line) { document.add(line.amounts); });
    return document;
}

// One FAC_DET_SERVICIOS row per order line.
void storeLines(const Request& r, Stored& s, TCON_DB& conn)
{
    db::Query insert;
    // Prepared once and then bound and run again for each line, so every parameter has to be bound
    // anew in the loop or it would keep the previous line's value.
    prepared(insert, conn,
             "INSERT INTO FAC_DET_SERVICIOS (CIA,TIPO_DOC,SERIE,FOLIO,PRODUCTO,CANTIDAD,PRECIO,CTRL,FAC_ALM,CVE_UNIDAD,"
             "IVA,TOTALMIVA,DESC_PROD,DESC_UNIDAD,PORC_IEPS,PORC_IVA,IEPS) VALUES (:VCIA,:VTD,:VSERIE,:VFOLIO,:VPROD,"
             ":VCAN,:VPRECIO,:VCTRL,:VALM,:VUNI,:VIVA,:VTOTALMIVA,:VDESC,:VDESC_UNI,0,:VPORC_IVA,0)");
    const double percent = vatPercent(r.ivaSetting);
    DocumentFigures document;
    eachLine(r, conn, [&](const db::Query& lines, const LineFigures& line) {
        insert.bind("VCIA", r.cia).bind("VTD", r.document.tipoDoc).bind("VSERIE", r.serie).bind("VFOLIO", s.folio);
        insert.bind("VPROD", lines.field("PRODUCTO").asString().trimmed()).bind("VCAN", line.cantidad);
        // The price stored is the unit price without taxes, taken from the split, while TOTALMIVA
        // below keeps the unit price with VAT.
        insert.bind("VPRECIO", line.unit.P_SIN_IMPUESTOS).bind("VCTRL", lines.field("CTRL").asInt());
        insert.bind("VALM", r.warehouse).bind("VUNI", lines.field("CVE_UNIDAD").value());
        insert.bind("VIVA", line.unit.IVA).bind("VTOTALMIVA", line.totalMiva);
        insert.bind("VDESC", lines.field("DESC_PROD").asString().trimmed());
        insert.bind("VDESC_UNI", lines.field("DESC_UNIDAD").asString().trimmed()).bind("VPORC_IVA", percent);
        insert.exec();
        document.add(line.amounts);
    });
    // Assigned from a fresh sum rather than added to s, so running this again for the same order
    // ends with the same totals. header and storeMoney read these fields and have to come later.
    s.subtotal = document.subtotal;
    s.iva = document.iva;
    s.total = document.total;
}

// A credit note carries the folio and series of the invoice it credits, as a ticket carries its
// invoice's, and its CFDI relates that invoice's.
void relateCreditedInvoice(const Request& r, const Stored& s, TCON_DB& conn)
{
    TCFDI_RELBEAN rel;
    // Related by the note's key alone: its order folio is no exit folio, and a sale's exit folio
    // must never read it.
    rel.FOL_SAL = -1;
    rel.VCIA = r.cia;
    rel.TD = r.document.tipoDoc;
    rel.SERIE = r.serie;
    rel.FOLIO = s.folio;
    rel.UUID_REL = r.payment.VUUID;
    TCFDI_RELDAO::ADD_CFDI_REL_BY_DOC(rel, conn);
    db::Query q;
    prepared(q, conn,
             "UPDATE VENTA SET FACTURA=:VFACTURA,FACTURA_SERIE=:VFACTURA_SERIE WHERE CIA=:VCIA AND TIPO_DOC=:VTD "
             "AND SERIE=:VSERIE AND FOLIO=:VFOLIO")
        .bind("VFACTURA", r.payment.VFOLIO_OR)
        .bind("VFACTURA_SERIE", r.payment.VSERIE_OR)
        .bind("VCIA", r.cia)
        .bind("VTD", r.document.tipoDoc)
        .bind("VSERIE", r.serie)
        .bind("VFOLIO", s.folio)
        .exec();
}

// Reads its sums, folio and time from s, so the header is complete only once storeLines has run
// and a folio is set.
TVENTAGRAL header(const Request& r, const Stored& s)
{
    TVENTAGRAL v;
    v.vcia = r.cia;
    v.vtipo_doc = r.document.tipoDoc;
    v.VSERIE = r.serie;
    v.vfolio = s.folio;
    v.vSUBTOTAL = s.subtotal;
    v.VTOT_IVA = s.iva;
    v.vtotal = s.total;
    v.VFEHAMOV = s.when;
    v.VCLIENTE = r.customer;
    // The order number, not an exit folio, which is why relateCreditedInvoice relates the note by
    // its own key.
    v.VFOL_SAL = r.order;
    v.vorigen = "N";
    v.VALM_MOV = r.warehouse;
    v.VUSUARIO = r.login;
    v.VPUNTO_VENTA = r.pointOfSale;
    v.VPORC_COM = r.commission;
    v.VID_CRED_O_CONTADO = r.saleKind;
    v.VTIPO_FAC = 1;  // service lines
    v.VCONTACTO = r.customerContact;
    v.VDIAS_CRED = r.creditDays;
    v.VORDENCOMPRA = r.purchaseOrder;
    v.VDESC_TIPO_PAGO = r.paymentDescription;
    v.VREFERENCIA = r.reference;
    v.VDESC_LIM_CRED = r.conditions;
    v.VFORMA_PAGO = r.satPaymentForm;
    v.VMONEDA = qint16(r.currency);
    v.VOBSERV = r.remarks;
    v.VVERSION = r.version;
    v.VUSOCFDI = r.usoCfdi;
    if (r.document.tipoDoc == CREDIT_NOTE)
        v.VID_RELACION = ServiceCreditNote::kRelation;
    // Points into the request instead of copying, so the header must not be used after r is gone.
    v.EXTRADATABEAN = r.globalInformation ? &*r.globalInformation : nullptr;
    return v;
}

// An invoice or a credit note gets a CFDI: its extra data records the version it is issued in,
// which its printout, status query and cancellation go by, that it is no export, and the global
// information of one to the general public.
void storeCfdiData(const Request& r, const Stored& s, TCON_DB& conn)
{
    // Starts from the request's global information when there is some and then overwrites the key,
    // so the row belongs to this document whatever the request's copy held.
    TEXTRADATABEAN x = r.globalInformation ? *r.globalInformation : TEXTRADATABEAN();
    x.cia = r.cia;
    x.tipoDoc = r.document.tipoDoc;
    x.folio = s.folio;
    x.serie = r.serie;
    x.exportacion = "01";
    x.version = r.version;
    TVENTAD::INSERT_XDATAVENTA(x, conn);
}

void storeHeader(const Request& r, const Stored& s, TCON_DB& conn)
{
    // The VENTA row has to exist before relateCreditedInvoice below, which updates it by company,
    // kind, series and folio.
    TVENTAD::INSERT_ONLY_DATA_VENTA_GRAL(header(r, s), conn);
    if (r.document.tipoDoc == INVOICE || r.document.tipoDoc == CREDIT_NOTE)
        storeCfdiData(r, s, conn);
    if (r.document.tipoDoc == CREDIT_NOTE)
        relateCreditedInvoice(r, s, conn);
}

void storeMoney(const Request& r, const Stored& s, TCON_DB& conn)
{
    const int kind = r.document.tipoDoc, folio = s.folio;
    // A credit note writes no payment and no receivable of its own here: its amount is credited to
    // the invoice in the payment record, and the rest is skipped.
    if (kind == CREDIT_NOTE) {
        creditnote::credit(header(r, s), {r.payment.VTD_OR, r.payment.VFOLIO_OR, r.payment.VSERIE_OR, r.payment.VUUID},
                           conn);
        return;
    }
    const QVariant alm(r.warehouse);
    // Sale kind 0 is cash. It gets two payment rows for the full total, numbered 1 and 2, where
    // another kind gets only the first, marked -1 instead of -3.
    const bool cash = r.saleKind == 0;
    TVENTAD::INS_PAGO(r.cia, kind, folio, cash ? -3 : -1, 0, s.when, QDate(), QString(), "CREDITO", r.serie,
                      r.pointOfSale, s.total, 1, QVariant(), alm, conn);
    if (cash)
        TVENTAD::INS_PAGO(r.cia, kind, folio, 0, r.bank, s.when, QDate(), QString(), r.reference, r.serie,
                          r.pointOfSale, s.total, 2, QVariant(), alm, conn);
    // A cash sale passes its own time as the due date and its total as the amount settled.
    // Otherwise the due date is creditDays later and the amount 0: with 30 days, a sale of 1 March
    // falls due on 31 March.
    TVENTAD::INS_CARTERA(r.cia, kind, folio, r.customer, 1, cash ? 0 : 1, 1, s.when,
                         cash ? s.when : s.when.addDays(r.creditDays), "N", r.serie, s.total, cash ? s.total : 0, alm,
                         conn);
}

}  // namespace

// The class name is tested first, so the credit note screen gets its kind whatever printIndex
// says. The invoice leaves its counter empty, which sends takeFolio and previewFolio to the
// series.
Document documentOf(const QString& className, int printIndex)
{
    if (className == "TFNOTASCRED_SERV")
        return {CREDIT_NOTE, "Z", true};
    if (printIndex == 0)
        return {INVOICE, QString(), true};
    return {2, "T", false};
}

// Only a forecast: the number is not handed to save, which takes its own, so another workstation
// saving in between makes the two differ.
int previewFolio(const Document& document, int seriesId, TCON_DB& conn)
{
    if (document.counter.isEmpty())
        return TUTILS_DB::GET_FOLIO_FAC(seriesId, 0, conn) + 1;
    return TUTILS_DB::GET_FOLIO(document.counter, 0, conn) + 1;
}

// Negative payment type ids are left out of the list.
TListMapString paymentTypes(TCON_DB& conn)
{
    db::Query q;
    prepared(q, conn,
             "SELECT ID_TIPO_PAGO,DESC_TIPO_PAGO,ID_TP_SAT,DESC_METODOPAGO_SAT FROM TIPO_PAGOS WHERE ID_TIPO_PAGO>=0 "
             "ORDER BY ID_TIPO_PAGO")
        .open();
    return TIBQ_CONV::IBQTOLIST(q);
}

// Turns the fraction into a percentage, so 0.16 becomes 16, the scale lineFigures and the PORC_IVA
// column work with.
double vatPercent(const QString& ivaSetting)
{
    return taxrate::fractionOfVatSetting(ivaSetting) * 100;
}

// The one place where a stored line's figures are made. The percentage is on the 0 to 100 scale,
// and the parameter hides the function of the same name inside this body.
LineFigures lineFigures(double totalMiva, double cantidad, double vatPercent)
{
    LineFigures f;
    // The CFDI reads a line's quantity and unit figures at 6 decimals, halves to even.
    f.cantidad = round6(cantidad);
    // Unlike the quantity, a half in the seventh decimal goes away from zero here.
    f.totalMiva = roundHalfAwayFromZero(totalMiva, 6);
    f.unit = TTAXES::compute("1", "0", vatPercent, 0, 0, f.totalMiva);
    // Uses the rounded quantity, so that the amounts agree with the quantity stored beside them.
    f.amounts = SaleLineFigures::of(f.unit, f.cantidad);
    return f;
}

// Goes from a unit price without VAT to the line's amounts. After adding the tax it runs the same
// lineFigures that save applies to the stored row, so the line shown while editing and the line
// saved come out equal.
LineAmounts amounts(double precio, double cantidad, const QString& ivaSetting)
{
    const double percent = vatPercent(ivaSetting);
    LineAmounts a;
    a.totalMiva = round6(TprodDao::AGREGAR_IMPUESTO(precio, percent));
    // The difference of the rounded price with VAT and the price typed: 116 less 100 gives 16. It
    // is per unit, while total and totalSinIva cover the quantity.
    a.iva = round6(a.totalMiva - precio);
    const LineFigures stored = lineFigures(a.totalMiva, cantidad, percent);
    a.total = stored.amounts.total;
    a.totalSinIva = stored.amounts.net;
    return a;
}

// Rounds after every addition, so binary residue does not build up: three lines of 0.10 sum to
// 0.30 and not to 0.30000000000000004.
void DocumentFigures::add(const SaleLineFigures& line)
{
    subtotal = round2(subtotal + line.net);
    iva = round2(iva + line.vat);
    total = round2(total + line.total);
}

int newOrder(TCON_DB& conn) { return TUTILS_DB::GET_FOLIO("O", 1, conn); }

// Adds a row with quantity 1 and sets no price or totals; postLine writes those. Without a product
// the row gets kNewProduct as its key and a null description and unit.
int addLine(int order, const std::optional<Product>& product, TCON_DB& conn)
{
    db::Query last;
    prepared(last, conn, "SELECT COALESCE(MAX(CTRL),0) FROM PREVENTA_DET WHERE FOLIO_OS=:VFOL")
        .bind("VFOL", order)
        .open();
    const int ctrl = last.field(0).asInt() + 1;
    db::Query q;
    prepared(q, conn,
             "INSERT INTO PREVENTA_DET (FOLIO_OS,CTRL,PRODUCTO,DESC_PROD,CVE_UNIDAD,CANTIDAD) "
             "VALUES (:VFOL,:VCTRL,:VPROD,:VDESC,:VUNI,1)")
        .bind("VFOL", order)
        .bind("VCTRL", ctrl)
        .bind("VPROD", product ? product->key : kNewProduct)
        .bind("VDESC", product ? QVariant(product->name) : QVariant())
        .bind("VUNI", product ? QVariant(product->unit) : QVariant())
        .exec();
    return ctrl;
}

// The quantity and price are stored as typed, and rounding happens when lineFigures reads them.
// TOTALMIVA is the field that matters later, since save splits it again instead of reading PRECIO.
// A blank product becomes kNewProduct, and a unit of 0 or less becomes null.
void postLine(int order, const Line& line, const QString& ivaSetting, TCON_DB& conn)
{
    const LineAmounts a = amounts(line.precio, line.cantidad, ivaSetting);
    db::Query q;
    prepared(q, conn,
             "UPDATE PREVENTA_DET SET PRODUCTO=:VPROD,DESC_PROD=:VDESC,CVE_UNIDAD=:VUNI,CANTIDAD=:VCAN,PRECIO=:VPRECIO,"
             "TOTALMIVA=:VTMIVA,IVA=:VIVA,TOTAL=:VTOTAL WHERE FOLIO_OS=:VFOL AND CTRL=:VCTRL")
        .bind("VPROD", line.product.trimmed().isEmpty() ? kNewProduct : line.product.trimmed())
        .bind("VDESC", line.description)
        .bind("VUNI", line.unit > 0 ? QVariant(line.unit) : QVariant())
        .bind("VCAN", line.cantidad)
        .bind("VPRECIO", line.precio)
        .bind("VTMIVA", a.totalMiva)
        .bind("VIVA", a.iva)
        .bind("VTOTAL", a.total)
        .bind("VFOL", order)
        .bind("VCTRL", line.ctrl)
        .exec();
}

TListMapString orderLines(int order, const QString& ivaSetting, TCON_DB& conn)
{
    db::Query q;
    SalesQueries::EXEC_VENTA_SERV(q, conn, order);
    TListMapString rows = TIBQ_CONV::IBQTOLIST(q);
    const double percent = vatPercent(ivaSetting);
    int i = 0;
    // Walks the query a second time from its first row. Row i of the list must be the query's
    // current row, so both have to keep the same order and count.
    for (q.first(); !q.eof(); q.next(), ++i) {
        const LineFigures line =
            lineFigures(q.field("TOTALMIVA").asDouble(), q.field("CANTIDAD").asDouble(), percent);
        rows[i].insert("TOTALSINIVA", QString::number(line.amounts.net, 'f', 6));
    }
    return rows;
}

int lineCount(int order, TCON_DB& conn)
{
    db::Query q;
    prepared(q, conn, "SELECT COUNT(*) FROM PREVENTA_DET WHERE FOLIO_OS=:VFOL").bind("VFOL", order).open();
    return q.field(0).asInt();
}

// A negative choice means none was made, and the sale kind decides: 1 gives "PPD", anything else
// "PUE". A choice made wins over the sale kind, so choice 0 on a sale of kind 1 gives "PUE".
QString paymentMethod(int choice, int saleKind)
{
    if (choice < 0)
        return saleKind == 1 ? "PPD" : "PUE";
    return choice == 1 ? "PPD" : "PUE";
}

// The limit itself is allowed: with maxLines 40, 40 lines return an empty text and 41 return the
// notice.
QString tooManyLines(int order, int maxLines, TCON_DB& conn)
{
    if (lineCount(order, conn) <= maxLines)
        return QString();
    return "Son mas de " + QString::number(maxLines) + " PRODUCTOS";
}

// Returns the payment record save must go on with. For a credit note it is rebuilt from the
// invoice found, with the UUID that the relation and the later hold need; other documents get
// theirs back unchanged.
TPAGOS requireCreditedInvoice(const Request& request, TCON_DB& conn)
{
    if (request.document.tipoDoc != CREDIT_NOTE)
        return request.payment;
    const ServiceCreditNote::Invoice invoice =
        ServiceCreditNote::named(request.cia, request.customer, request.payment, conn);
    // The amount checked is summed from the order's rows, as nothing of the note is stored yet.
    CreditNoteRoom::of({request.cia, INVOICE, invoice.serie, invoice.folio, invoice.uuid}, conn)
        .require(orderFigures(request, conn).total, request.currency, request.customer, conn);
    return ServiceCreditNote::paymentOf(request.cia, request.customer, invoice);
}

namespace {

// A credit note's invoice, named by the payment record requireCreditedInvoice returned, held (its
// receivable row locked until the note's transaction ends) and measured once more: a note another
// workstation stored on it since the first measure is counted, and this one refused before its folio.
void holdCreditedInvoice(const Request& request, TCON_DB& conn)
{
    if (request.document.tipoDoc != CREDIT_NOTE)
        return;
    const TPAGOS& invoice = request.payment;
    CreditNoteRoom::of({request.cia, INVOICE, invoice.VSERIE_OR, invoice.VFOLIO_OR, invoice.VUUID}, conn, true)
        .require(orderFigures(request, conn).total, request.currency, request.customer, conn);
}

}  // namespace

Stored save(const Request& asked, const DirectSaleSave::Database& database, const HeaderCheck& beforeFolio)
{
    Stored s;
    TCON_DB own(database.name, database.params.value(0), database.params.value(1));
    // Read once from the server and shared by the header, payments and receivable, so they carry
    // one and the same time whatever the workstation's clock says.
    s.when = TUTILS_DB::SERVER_DATETIME(own);
    Request request = asked;
    request.payment = requireCreditedInvoice(request, own);
    // The caller's check sees a header that has neither a folio nor sums yet; it can stop the save
    // by throwing.
    if (beforeFolio)
        beforeFolio(header(request, s), own);
    // What the CFDI's build would refuse is refused, in its words, before the folio is taken.
    TCON_DB::COMMIT(&own, false);
    salecfdigate::trial(request.document.tipoDoc, own, kLockSeconds, [&] {
        Stored trial = s;
        // The negative of the order number, so order 812 is tried as -812 and no counter is
        // touched. The trial works on a copy of s, which leaves the real one without folio or
        // sums.
        trial.folio = -request.order;
        storeLines(request, trial, own);
        storeHeader(request, trial, own);
        storeMoney(request, trial, own);
        return header(request, trial);
    });
    try {
        SaleSave::inAttempts(own, [&] { holdCreditedInvoice(request, own); });
    } catch (const std::exception& e) {
        // Ends the transaction, and with it a lock the hold may have taken, before the error is
        // reported.
        TCON_DB::ROLLBACK(&own);
        db::raiseInSpanish(QString(), e);
    }
    try {
        // Tested ahead of takeFolio so that a blank series does not use up a number.
        if (request.serie.trimmed().isEmpty())
            throw AppError("Error: No existe serie de folios");
        // The counter stands outside the document's transaction: a number once taken stays taken.
        s.folio = takeFolio(request, own);
        inTransaction(own, true, [&] {
            storeLines(request, s, own);
            storeHeader(request, s, own);
            storeMoney(request, s, own);
        });
    } catch (const std::exception& e) {
        throw db::retold(e, kFailure);
    }
    return s;
}

}  // namespace ServiceSale
