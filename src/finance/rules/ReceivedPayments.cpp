#include "finance/rules/ReceivedPayments.h"
#include "core/base/SummaryPeriod.h"
#include "core/base/TCON_DB.h"
#include "core/base/TFile.h"
#include "finance/data/ReceivableRows.h"
#include "platform/base/AppError.h"

namespace {

constexpr int CANCELLED = 5;

// The payments and their receivables. The rows of the other tables join the page only. Only money
// received is listed (where filters by ReceivedMoney), or, for a payment complement, the payments a
// payment CFDI states.
const QString PAYMENTS =
    "FROM PAGOS P JOIN CARTERA C ON C.CIA=P.CIA AND C.TIPO_DOC=P.TIPO_DOC AND C.SERIE=P.SERIE AND C.FOLIO=P.FOLIO "
    "AND C.FAC_ALM=P.FAC_ALM ";
const QString INNER = "SELECT P.CIA,P.IMPORTE,P.FECHA_COB,P.TIPO_DOC,P.FECHA,P.TIPO_PAGO,P.SERIE,P.FOLIO,P.ID_BANCO,"
                      "P.FOLIO_PAGO,P.SERIE_FOLIO_PAGOS,P.ID_PAGO,C.CLIENTE "
                      + PAYMENTS;

const QString OUTER =
    "SELECT X.CIA,X.IMPORTE,X.FECHA_COB,X.TIPO_DOC,X.FECHA,X.TIPO_PAGO,X.SERIE,B.DESCRIPCION,X.FOLIO,"
    "CASE X.TIPO_DOC WHEN 1 THEN 'FACTURA' WHEN 2 THEN 'TICKET' END AS DOC,"
    "CASE X.TIPO_PAGO WHEN 0 THEN 'EFECTIVO' WHEN 1 THEN 'CHEQUE' WHEN -1 THEN 'CREDITO' WHEN -2 THEN 'EFECTIVO VM' "
    "ELSE '' END AS TPAGO,"
    "X.CLIENTE,CL.NOMBRE,F.UUID,X.FOLIO_PAGO,X.SERIE_FOLIO_PAGOS,V.FACTURA AS FAC_REL,V.TOTAL%2 FROM (%1) X "
    "LEFT JOIN VENTA V ON V.CIA=X.CIA AND V.TIPO_DOC=X.TIPO_DOC AND V.SERIE=X.SERIE AND V.FOLIO=X.FOLIO "
    "LEFT JOIN FAC_ELEC_DATOS F ON F.TIPO_CFDI=X.TIPO_DOC AND F.SERIE_CFDI=X.SERIE AND F.FOLIO_CFDI=X.FOLIO "
    "LEFT JOIN CLIENTES CL ON CL.CIA=X.CIA AND CL.CLAVE=X.CLIENTE "
    "LEFT JOIN BANCOS B ON B.ID_BANCO=X.ID_BANCO ";

// The grid's fields and what a click on their title orders by. The payments' own columns order
// the payments before the other tables join them (the joins keep that order), so only the page
// read is joined; the columns of the other tables order the whole result.
struct Order {
    QString field, payments, result;
};
const QList<Order> ORDERS{{"FECHA_COB", "P.FECHA_COB", {}},   {"CLIENTE", "C.CLIENTE", {}},
                          {"NOMBRE", {}, "CL.NOMBRE"},        {"DOC", "P.TIPO_DOC", {}},
                          {"FOLIO", "P.FOLIO", {}},           {"TOTAL", {}, "V.TOTAL"},
                          {"TPAGO", "P.TIPO_PAGO", {}},       {"DESCRIPCION", {}, "B.DESCRIPCION"},
                          {"IMPORTE", "P.IMPORTE", {}},       {"UUID", {}, "F.UUID"},
                          {"FOLIO_PAGO", "P.FOLIO_PAGO", {}}, {"FAC_REL", {}, "V.FACTURA"}};

const Order& orderFor(const QString& field)
{
    QString name = field.trimmed().toUpper();
    if (name.startsWith("C."))
        name = name.mid(2);
    for (const Order& order : ORDERS)
        if (order.field == name)
            return order;
    return ORDERS[4];  // the folio
}

// The folio order over a year or more: the warehouse's collections walked in folio order by their
// index, each with its receivable, so the first page is found among the first few without joining
// and sorting a year of payments. The engine would pick the collection date's index and sort, as
// it does for any range of days.
const QString FOLIO_BY_INDEX = "PLAN JOIN (P ORDER IDX_PAGOS_COBRO_FOLIO, C INDEX (IDX_CARTERA_DOC_FOLIO)) ";

// The statement of the filter's payments in the given order; the screen's also carries each
// payment's id, the export the listed columns only.
QString statement(const QString& filter, const Order& order, bool screen, bool longPeriod)
{
    const QString keys = screen ? ",X.ID_PAGO" : "";
    if (order.payments.isEmpty())
        return OUTER.arg(INNER + filter, keys) + "ORDER BY " + order.result;
    const QString plan = longPeriod && order.payments == "P.FOLIO" ? FOLIO_BY_INDEX : QString();
    return OUTER.arg(INNER + filter + plan + "ORDER BY " + order.payments, keys);
}

}  // namespace

QString ReceivedPayments::orderOf(const QString& field)
{
    const Order& order = orderFor(field);
    return order.payments.isEmpty() ? order.result : order.payments;
}

void ReceivedPayments::FILL_LISTDETPAGOS(const QList<tcomplemento_pago>& LIST_PAG_GEN)
{
    for (const tcomplemento_pago& pago : LIST_PAG_GEN)
        listSel_.append(pago.DoctosRelacionados);
}

QString ReceivedPayments::where(int vfol, Documents documents, bool split) const
{
    QString sql = "WHERE "
                  + (forComplement_ ? StatedPayments::condition("P") + " AND C.STATUS IS DISTINCT FROM :VCANCELLED"
                                    : ReceivedMoney::condition("P"))
                  + " ";
    sql += documents == TODOS ? "AND P.TIPO_DOC IN (1,2) " : "AND P.TIPO_DOC=:VDOCS ";
    sql += "AND C.TIPO_PAGO=:VTP AND P.CIA=:VCIA AND P.FAC_ALM=:VALM ";
    if (vfol != 0)
        sql += "AND P.TIPO_DOC=:VTD AND P.FOLIO=:VFOL AND P.SERIE=:VSERIE ";
    else if (split)
        sql += "AND ((P.FECHA_COB>=:VF1 AND P.FECHA_COB<:VM1) OR (P.FECHA_COB>=:VM2 AND P.FECHA_COB<:VF2)) ";
    else
        sql += "AND P.FECHA_COB>=:VF1 AND P.FECHA_COB<:VF2 ";
    if (customer_ != -1)
        sql += "AND C.CLIENTE=:VCLI ";
    return sql;
}

void ReceivedPayments::bindAll(db::Query& q, const QDate& date1, const QDate& date2, int vfol, int vtd,
                               const QString& vserie, Documents documents, bool credit) const
{
    if (documents != TODOS)
        q.bind("VDOCS", int(documents));
    q.bind("VTP", credit ? 1 : 0).bind("VCIA", cia_).bind("VALM", warehouse_);
    if (forComplement_)
        q.bind("VCANCELLED", CANCELLED);
    if (vfol != 0)
        q.bind("VTD", vtd).bind("VFOL", vfol).bind("VSERIE", vserie);
    else
        q.bind("VF1", QDateTime(date1, QTime(0, 0))).bind("VF2", QDateTime(date2.addDays(1), QTime(0, 0)));
    if (customer_ != -1)
        q.bind("VCLI", customer_);
}

bool ReceivedPayments::summarised(int vfol, const SummaryPeriod& period) const
{
    // The summaries hold the money received, not the payments a payment CFDI states.
    return !forComplement_ && vfol == 0 && customer_ == -1 && period.hasWholeMonths();
}

double ReceivedPayments::sumOf(const QDate& date1, const QDate& date2, int vfol, int vtd, const QString& vserie,
                               Documents documents, bool credit) const
{
    // The whole months come summed by the database, the days around them from the payments.
    const SummaryPeriod period = SummaryPeriod::of(date1, date2);
    const bool split = summarised(vfol, period);
    QString sql = "SELECT SUM(P.IMPORTE) " + PAYMENTS + where(vfol, documents, split);
    if (split) {
        sql = "SELECT SUM(X.IMPORTE) FROM (SELECT P.IMPORTE " + PAYMENTS + where(vfol, documents, split)
              + "UNION ALL SELECT S.IMPORTE FROM RESUMEN_COBRO S WHERE S.CIA=:VCIA AND S.FAC_ALM=:VALM "
                "AND S.MES>=:VMES1 AND S.MES<:VMES2 AND S.TIPO_PAGO=:VTP AND "
              + (documents == TODOS ? "S.TIPO_DOC IN (1,2)" : "S.TIPO_DOC=:VDOCS") + ") X";
    }
    db::Query q;
    conn_->SET_PROPERTIES(q);
    q.setSQL(sql);
    bindAll(q, date1, date2, vfol, vtd, vserie, documents, credit);
    if (split) {
        q.bind("VM1", period.monthsFrom()).bind("VM2", period.monthsTo());
        q.bind("VMES1", period.firstMonth).bind("VMES2", period.endMonth);
    }
    q.open();
    return q.field(0).asDouble();
}

void ReceivedPayments::load_qry(const QDate& date1, const QDate& date2, const QString& filed_ord, int vfol, int vtd,
                                const QString& vserie, Documents documents, bool credit, db::Query& rows)
{
    last_ = {date1, date2, filed_ord, vfol, vtd, vserie, documents, credit};
    rows.close();
    conn_->SET_PROPERTIES(rows);
    const SummaryPeriod period = SummaryPeriod::of(date1, date2);
    const bool longPeriod = summarised(vfol, period) && period.firstMonth.addMonths(12) <= period.endMonth;
    rows.setSQL(statement(where(vfol, documents, false), orderFor(filed_ord), true, longPeriod));
    bindAll(rows, date1, date2, vfol, vtd, vserie, documents, credit);
    rows.open();
    total_ = sumOf(date1, date2, vfol, vtd, vserie, documents, credit);
}

double ReceivedPayments::BBCONSULTARClick(const Filter& filter, db::Query& rows, const QString& orderField)
{
    int folio = 0;
    if (!filter.folio.trimmed().isEmpty()) {
        bool ok = false;
        folio = filter.folio.trimmed().toInt(&ok);
        if (!ok)
            throw AppError("'" + filter.folio.trimmed() + "' no es un valor entero válido");
    }
    const int kind = int(filter.documents);
    load_qry(filter.from, filter.to, orderField, folio, kind, filter.serie, filter.documents, filter.credit, rows);
    return total_;
}

TPAGOS ReceivedPayments::pagoOf(const TMapString& row) const
{
    TPAGOS pago;
    pago.VCIA = cia_;
    pago.VTD_OR = row.value("TIPO_DOC").toInt();
    pago.VSERIE_OR = row.value("SERIE").trimmed();
    pago.VFOLIO_OR = row.value("FOLIO").toInt();
    pago.VTIPO_PAGO = row.value("TIPO_PAGO").toInt();
    pago.VUUID = row.value("UUID").trimmed();
    pago.VMONTO_ABONO = row.value("IMPORTE").toDouble();
    // The grid shows dates to the second; the complement compares the payment's instant exactly.
    db::Query q;
    conn_->SET_PROPERTIES(q);
    q.setSQL("SELECT FECHA,FECHA_COB FROM PAGOS WHERE ID_PAGO=:VID");
    q.bind("VID", row.value("ID_PAGO").toInt());
    q.open();
    if (!q.eof()) {
        pago.VFECHA_MOV = q.field("FECHA").value().toDateTime();
        pago.VFECHA_PAGO = q.field("FECHA_COB").value().toDateTime();
    }
    return pago;
}

bool ReceivedPayments::FIND_SELEC_ON_PAGOS(const TPAGOS& DOCTO_REL_PAGO) const
{
    for (const tpago_docto_rel& d : listSel_)
        if (d.TD == DOCTO_REL_PAGO.VTD_OR && d.Serie == DOCTO_REL_PAGO.VSERIE_OR
            && d.Folio == QString::number(DOCTO_REL_PAGO.VFOLIO_OR) && d.fecha_mov == DOCTO_REL_PAGO.VFECHA_MOV
            && d.tipo_pago == DOCTO_REL_PAGO.VTIPO_PAGO)
            return true;
    return false;
}

QString ReceivedPayments::pickOne(const TMapString& row, TPAGOS& shared) const
{
    if (!row.value("FOLIO_PAGO").isEmpty())
        return "EL PAGO YA ESTA ASIGNADO EN OTRO COMPLEMENTO NUM " + row.value("FOLIO_PAGO");
    if (row.value("UUID").trimmed().isEmpty())
        return "NO TIENE TIMBRE FISCAL ";
    shared = pagoOf(row);
    if (FIND_SELEC_ON_PAGOS(shared)) {
        shared.VFOLIO_OR = 0;
        return "ESTE PAGO YA ESTA SELECCIONADO PARA ESTE COMPLEMENTO DE PAGO";
    }
    return QString();
}

QList<TPAGOS> ReceivedPayments::FILL_PAGOS_SELEC(const TListMapString& rows) const
{
    QList<TPAGOS> picked;
    for (const TMapString& row : rows) {
        if (!row.value("FOLIO_PAGO").isEmpty() || row.value("UUID").trimmed().isEmpty())
            continue;
        const TPAGOS pago = pagoOf(row);
        if (!FIND_SELEC_ON_PAGOS(pago))
            picked << pago;
    }
    return picked;
}

void ReceivedPayments::exportRows(const TMapString& settings)
{
    db::Query rows;
    conn_->SET_PROPERTIES(rows);
    rows.setSQL(statement(where(last_.vfol, last_.documents, false), orderFor(last_.order), false, false));
    bindAll(rows, last_.date1, last_.date2, last_.vfol, last_.vtd, last_.vserie, last_.documents, last_.credit);
    rows.open();
    TFile::EXPORT_FILE(settings, "PAGOS.TXT",
                       "PAGOS DEL " + last_.date1.toString("dd/MM/yyyy") + " AL " + last_.date2.toString("dd/MM/yyyy"),
                       rows);
}

double ReceivedPayments::reorder(const QString& field, db::Query& rows)
{
    load_qry(last_.date1, last_.date2, field, 0, last_.vtd, last_.vserie, last_.documents, last_.credit, rows);
    return total_;
}

bool ReceivedPayments::marked(const TMapString& row) const
{
    return customer_ != -1 && row.value("FOLIO_PAGO").toInt() > 0;
}
