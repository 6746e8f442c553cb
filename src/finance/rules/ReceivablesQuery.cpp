/*
 * Turns the choices of the receivables screens into one filter and runs the lists, totals and
 * exports from it. For the lists, owedDocuments gives the FROM and WHERE text and fills the
 * parameters; each method puts its own columns in front, and bindAll binds the values before the
 * query opens. The constructor reads the user's customer lists once, and filterOf relies on them
 * when no single customer is chosen. The two picks check a listed row first and write the caller's
 * TPAGOS only when nothing refuses it.
 */
#include "finance/rules/ReceivablesQuery.h"
#include "cfdi/data/TCFDI_DAO.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TFile.h"
#include "core/data/tclientes.h"
#include "finance/data/ReceivableConditions.h"
#include "finance/data/ReceivableRows.h"
#include "finance/rules/TCTAXCOB.h"
#include "sales/data/SalesQueries.h"

namespace {

// The TIPO_DOC of an invoice, the same 1 that DOCUMENTS shows as 'FACTURA'; the SQL texts below
// write it as a literal.
constexpr int INVOICE = 1;

// The customers owing, with what they owe (NUM_FAC: their documents).
const QString CUSTOMERS =
    "SELECT C.CLIENTE,COUNT(C.CLIENTE) AS NUM_FAC,SUM(C.IMPORTE) AS IMPORTE,SUM(C.PAGADO) AS PAGADO,"
    "ROUND(SUM(C.SALDO),2) AS DIF,CL.NOMBRE";

// The documents with their sale, customer and the name of the sale's SAT payment form. The
// documents owed are filtered and ordered first (%1: their FROM and WHERE), so the page a grid
// reads joins its own rows only.
const QString DOCUMENTS =
    "SELECT C.TIPO_DOC,C.SERIE,C.FOLIO,C.CLIENTE,C.FAC_ALM,C.FAC_ALM||'-'||C.FOLIO AS FACTURA,C.IMPORTE,C.PAGADO,"
    "CASE C.TIPO_DOC WHEN 1 THEN 'FACTURA' WHEN 2 THEN 'TICKET' END AS DOC,"
    "CASE C.TIPO_PAGO WHEN 0 THEN 'CONTADO' WHEN 1 THEN 'CREDITO' END AS DESC_TIPOVENTA,"
    "C.SALDO AS DIF,CL.NOMBRE,C.FECHA,C.FECHA_VCTO,C.DIAS,"
    "V.OBSERV,V.FORMA_PAGO_CFDI,V.NUM_PAGOS,V.TIPO_FAC,V.FACTURA AS FAC_REL,1 AS TIPO_MOV,"
    "(SELECT FIRST 1 T.DESC_TIPO_PAGO FROM TIPO_PAGOS T WHERE T.ID_TP_SAT=V.DESC_TIPO_PAGO) AS DESC_METODOPAGO,"
    "CASE WHEN CL.ALIAS_CLIENTE IS NULL THEN CL.NOMBRE WHEN CL.NOMBRE IS NULL THEN CL.ALIAS_CLIENTE "
    "ELSE CL.NOMBRE||' - '||CL.ALIAS_CLIENTE END AS ALIAS "
    "FROM (SELECT C.CIA,C.TIPO_DOC,C.SERIE,C.FOLIO,C.CLIENTE,C.FAC_ALM,C.IMPORTE,C.PAGADO,C.SALDO,C.TIPO_PAGO,"
    "C.FECHA,C.FECHA_VCTO,CURRENT_DATE-CAST(C.FECHA_VCTO AS DATE) AS DIAS%1 ORDER BY 13 DESC) C "
    "LEFT JOIN VENTA V ON V.CIA=C.CIA AND V.TIPO_DOC=C.TIPO_DOC AND V.FOLIO=C.FOLIO AND V.SERIE=C.SERIE "
    "LEFT JOIN CLIENTES CL ON CL.CIA=C.CIA AND CL.CLAVE=C.CLIENTE";

// Takes the map owedDocuments filled for the same statement, so the names in the text and in the
// map agree. It runs after setSQL and before open.
void bindAll(db::Query& q, const QVariantMap& params)
{
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bind(it.key(), it.value());
}

}  // namespace

// One tclientes made for the user gives both the filters and the combo's customers. The order of
// customers_ must stay as read, since customerAt finds a key by its place.
ReceivablesQuery::ReceivablesQuery(TCON_DB& conn, int cia, const QString& user, const QString& warehouse)
        : conn_(&conn), cia_(cia), warehouse_(warehouse)
{
    tclientes clients(conn, user);
    QString allow, block;
    clients.APPLY_FILTER(allow, block);
    allow_ = tclientes::parseFilter("ALLOW_CLIENTES_", allow);
    block_ = tclientes::parseFilter("BLOCK_CLIENTES_", block);
    customers_ = clients.GET_ALL_CLI_TO_LIST_DATOS(cia);
}

int ReceivablesQuery::customerAt(int entry) const
{
    if (entry == 0)
        return 0;
    // Entry 0 is taken by the "every customer" line, so the list is read one place back: with 3
    // customers, entries 1 to 3 give places 0 to 2 and entry 4 gives -1.
    if (entry < 1 || entry > customers_.LIST_CVE.size())
        return -1;
    return customers_.LIST_CVE[entry - 1].trimmed().toInt();
}

void ReceivablesQuery::customersWithBalances(db::Query& rows, CustomerOrder order) const
{
    ReceivableFilter everyCustomer;
    everyCustomer.cia = cia_;
    QVariantMap params;
    // The join is handed over because it has to stand before the WHERE that owedDocuments writes.
    // It brings CL.NOMBRE, which the statement selects, groups and may sort by; being a LEFT JOIN,
    // it keeps a customer with no row in CLIENTES.
    QString from =
        owedDocuments(everyCustomer, params, " LEFT JOIN CLIENTES CL ON CL.CLAVE=C.CLIENTE AND CL.CIA=C.CIA");
    // Can be appended as it stands because the text returned ends inside its WHERE clause.
    if (order != CustomerOrder::Open)
        from += " AND C.TIPO_DOC=1";
    rows.close();
    conn_->SET_PROPERTIES(rows);
    // The 5 is the place of DIF in CUSTOMERS, so a column added before it there would change what
    // the list sorts by.
    rows.setSQL(CUSTOMERS + from + " GROUP BY C.CLIENTE,CL.NOMBRE ORDER BY "
                + (order == CustomerOrder::ByBalance ? "5 DESC" : "CL.NOMBRE"));
    bindAll(rows, params);
    rows.open();
}

ReceivablesQuery::Totals ReceivablesQuery::totals() const
{
    ReceivableFilter everyCustomer;
    everyCustomer.cia = cia_;
    const OwedSums sums = owedSums(*conn_, everyCustomer);
    // The last value tests the number of documents, not the balance, so open documents whose sums
    // come to zero still count as something owed.
    return {sums.charges, sums.paid, sums.balance, sums.documents > 0};
}

void ReceivablesQuery::invoicesOf(int customer, db::Query& rows) const
{
    ReceivableFilter filter;
    filter.cia = cia_;
    filter.customer = customer;
    QVariantMap params;
    const QString from = owedDocuments(filter, params);
    rows.close();
    conn_->SET_PROPERTIES(rows);
    rows.setSQL("SELECT C.SERIE,C.FOLIO,C.FECHA,C.FECHA_VCTO,C.IMPORTE,C.PAGADO,C.SALDO AS DIF" + from
                + " AND C.TIPO_DOC=1");
    bindAll(rows, params);
    rows.open();
}

ReceivableFilter ReceivablesQuery::filterOf(const Search& search) const
{
    ReceivableFilter f;
    f.cia = cia_;
    f.paidOnly = search.paid && search.age == ReceivableFilter::Age::Any;
    // A chosen customer replaces the allow and block lists, as the combo already holds only
    // customers the user may see. With entry 0 the lists are what keeps the result within them.
    if (const int customer = customerAt(search.customerEntry); customer != 0) {
        f.customer = customer;
    } else {
        f.allow = allow_;
        f.block = block_;
    }
    // Without a range both dates stay null, whatever the search carries in them.
    if (search.dateRange) {
        f.from = search.from;
        f.to = search.to;
    }
    f.age = search.age;
    f.dueDays = search.dueDays;
    return f;
}

void ReceivablesQuery::documents(TCON_DB& conn, const ReceivableFilter& filter, db::Query& rows)
{
    QVariantMap params;
    const QString from = owedDocuments(filter, params);
    rows.close();
    conn.SET_PROPERTIES(rows);
    // The filter goes inside the inner select, which sorts by its thirteenth column, DIAS; a
    // column added before it would move that sort. The joins outside it are LEFT, so a document
    // without a sale or customer row is still listed.
    rows.setSQL(DOCUMENTS.arg(from));
    bindAll(rows, params);
    rows.open();
}

double ReceivablesQuery::balance(const ReceivableFilter& filter) const { return owedSums(*conn_, filter).balance; }

void ReceivablesQuery::movements(const TMapString& document, db::Query& rows) const
{
    TCTAXCOB cta(*conn_, cia_);
    conn_->SET_PROPERTIES(rows);
    cta.GET_PAGOS_ON_QUERY(document.value("TIPO_DOC").toInt(), document.value("FOLIO").toInt(), warehouse_,
                           document.value("SERIE"), rows);
}

QString ReceivablesQuery::pickPayment(const TMapString& document, const TMapString& movement, TPAGOS& shared) const
{
    if (document.value("TIPO_DOC").toInt() != INVOICE)
        return "Error Message DEBE DE SER UNA FACTURA ";
    // Only a payment a payment CFDI states of the invoice.
    if (!StatedPayments::isStated(movement.value("TIPO_MOV").toInt(), movement.value("TIPO_PAGO").toInt(),
                                  movement.value("IMPORTE").toDouble(), movement.value("ACARREO").toInt()))
        return "Error Debes elegir un ABONO para generar el CFDI ";
    if (!movement.value("FOLIO_PAGO").isEmpty())
        return "Error Message YA TIENE UN FOLIO DE PAGO ASIGNADO VERIFICAR ";
    const QString serie = document.value("SERIE").trimmed();
    // Asked last because it goes to the database, while the refusals above need only the two rows.
    if (!TCFDI_DAO::GET_FAC_CFDI(INVOICE, serie, document.value("FOLIO"), TCFDI_DAO::BY_NOTE, *conn_))
        return "Error : Aun no se genera el CFDI por el valor total ";

    // Filled apart from shared and copied at the end, so a refusal or an exception on the way
    // leaves the caller's previous pick intact.
    TPAGOS pago;
    pago.VCIA = cia_;
    pago.VTD_OR = INVOICE;
    pago.VFOLIO_OR = document.value("FOLIO").toInt();
    pago.VSERIE_OR = serie;
    pago.VTIPO_PAGO_DESC = movement.value("PAGO");
    pago.VTIPO_PAGO = movement.value("TIPO_PAGO").toInt();
    pago.VREF = movement.value("REFERENCIA").trimmed();
    pago.VMONTO_ABONO = movement.value("ABONO").toDouble();
    pago.VMONTO_FACTURA = document.value("IMPORTE").toDouble();
    pago.VCLIENTE = document.value("CLIENTE").toInt();
    pago.VALMACEN = movement.value("FAC_ALM");
    pago.VNUM_PAGOS = document.value("NUM_PAGOS").toInt();
    // The instants as stored: the payment complement counts the earlier payments by them.
    db::Query q;
    conn_->SET_PROPERTIES(q);
    q.setSQL("SELECT FECHA,FECHA_COB FROM PAGOS WHERE ID_PAGO=:VID");
    q.bind("VID", movement.value("ID_PAGO").toInt());
    q.open();
    // If the payment's row is no longer there, both instants keep the defaults of TPAGOS and the
    // pick still goes through.
    if (!q.eof()) {
        pago.VFECHA_MOV = q.field("FECHA").value().toDateTime();
        pago.VFECHA_PAGO = q.field("FECHA_COB").value().toDateTime();
    }
    shared = pago;
    return QString();
}

// Works from the invoice row alone: there is no movement, so the payment type and the movement's
// instant keep their defaults.
QString ReceivablesQuery::pickInvoice(const TMapString& invoice, TPAGOS& shared) const
{
    const QString serie = invoice.value("SERIE").trimmed();
    if (!TCFDI_DAO::GET_FAC_CFDI(INVOICE, serie, invoice.value("FOLIO"), TCFDI_DAO::BY_NOTE, *conn_))
        return "Error : Aun no se genera el CFDI por el valor total ";
    TPAGOS pago;
    pago.VCIA = cia_;
    pago.VTD_OR = INVOICE;
    pago.VFOLIO_OR = invoice.value("FOLIO").toInt();
    pago.VSERIE_OR = serie;
    pago.VREF = invoice.value("REFERENCIA").trimmed();
    pago.VMONTO_ABONO = invoice.value("ABONO").toDouble();
    pago.VMONTO_FACTURA = invoice.value("IMPORTE").toDouble();
    pago.VCLIENTE = invoice.value("CLIENTE").toInt();
    pago.VALMACEN = invoice.value("FAC_ALM");
    // A date text that can't be read becomes a null QDateTime rather than a refusal.
    pago.VFECHA_PAGO = sysfmt::toDateTime(invoice.value("FECHA")).value_or(QDateTime());
    pago.VNUM_PAGOS = invoice.value("NUM_PAGOS").toInt();
    shared = pago;
    return QString();
}

int ReceivablesQuery::documentColour(const TMapString& row)
{
    // Rounding to tenths lets a few cents count as settled: 0.04 gives 0 and is PAID, 0.06 gives 1
    // and is not. It comes before the days, so a settled document is not coloured as overdue.
    if (qRound(row.value("DIF").toDouble() * 10) == 0)
        return PAID;
    bool ok = false;
    const int days = row.value("DIAS").toInt(&ok);
    // DIAS is empty when the document has no due date; without this check it would read as 0 and
    // be coloured as due soon.
    if (!ok)
        return -1;
    // Days are negative until the due date: -3 gives SEVERAL_DAYS, -2 to 0 give DUE_SOON, and 1
    // gives OVERDUE.
    return days < -2 ? SEVERAL_DAYS : days <= 0 ? DUE_SOON : OVERDUE;
}

int ReceivablesQuery::invoiceColour(const TMapString& row)
{
    // Compared as text because an empty status converted to a number would be 0 and take the PAID
    // colour.
    const QString status = row.value("STATUS").trimmed();
    return status == "0" ? PAID : status == "5" ? OVERDUE : -1;
}

QList<TVENTAGRAL> ReceivablesQuery::selection(const TListMapString& rows)
{
    QList<TVENTAGRAL> picked;
    for (const TMapString& row : rows) {
        TVENTAGRAL sale;
        sale.vcia = 1;
        sale.vtipo_doc = row.value("TIPO_DOC").toInt();
        sale.vfolio = row.value("FOLIO").toInt();
        sale.VSERIE = row.value("SERIE");
        sale.VCLIENTE = row.value("CLIENTE").toInt();
        sale.vtotal = row.value("IMPORTE").toDouble();
        picked << sale;
    }
    return picked;
}

void ReceivablesQuery::exportDocuments(TCON_DB& conn, const TMapString& settings, const ReceivableFilter& filter,
                                       const QString& customerText)
{
    // A query of its own, so the export runs the filter again from the first row and leaves the
    // grid's query where it was.
    db::Query rows;
    documents(conn, filter, rows);
    TFile::EXPORT_FILE(settings, "CTASXCOBRAR_", "CONSULTA CUENTAS X COBRAR", rows, {" CLIENTE: " + customerText});
}

void ReceivablesQuery::invoices(TCON_DB& conn, int cia, int customer, const QDate& from, const QDate& to,
                                db::Query& rows)
{
    // Callers use 0 for every customer, the key customerAt gives for the first combo entry, while
    // GET_FACTURACION is passed -1 for that.
    SalesQueries::GET_FACTURACION(customer == 0 ? -1 : customer, rows, from, to, {{"CIA", QString::number(cia)}}, conn);
}

void ReceivablesQuery::exportInvoices(TCON_DB& conn, const TMapString& settings, int cia, int customer,
                                      const QDate& from, const QDate& to)
{
    // Goes through the same invoices call as the grid, so a change to that selection reaches the
    // exported file too.
    db::Query rows;
    invoices(conn, cia, customer, from, to, rows);
    TFile::EXPORT_FILE(settings, "facturacion.txt", "FACTURACION", rows);
}
