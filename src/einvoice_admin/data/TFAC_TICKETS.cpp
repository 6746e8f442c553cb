/*
 * Builds the SQL that lists, checks, sums and marks the tickets of an invoice. Each method fills a
 * TicketFilter, which gathers conditions and their values together, then appends where() to its
 * statement and calls bindTo() on the same query, so text and parameters stay matched. The
 * marking, its ticket list and the pre-invoice sums take their filter from markedTickets and so
 * agree on the tickets. The list and the sums have to run before the marking: it fills FACTURA,
 * and the filter only accepts tickets where that is null.
 */
#include "einvoice_admin/data/TFAC_TICKETS.h"
#include "core/base/FormatFloat.h"
#include "core/base/TCON_DB.h"
#include "einvoice_admin/data/TicketFolios.h"
#include "platform/base/AppError.h"
#include "platform/db/DbError.h"
#include "platform/db/EngineErrors.h"
#include <QVariantMap>

namespace {

// The WHERE conditions of the selected tickets with their bound values; column names carry the
// given table alias.
class TicketFilter {
public:
    // The alias is put in front of column names as it stands, so it must bring its own dot: "V."
    // gives V.CIA, an empty one gives CIA.
    TicketFilter(const QString& alias, int VCIA) : a_(alias)
    {
        add(a_ + "CIA=:VCIA AND " + a_ + "TIPO_DOC=2 AND " + a_ + "FACTURA IS NULL AND " + a_ + "STATUS=0", "VCIA",
            VCIA);
    }
    void folios(int VTIPO, const TTIPO_SELECCION& SEL)
    {
        // VTIPO alone decides here; SEL.typeSelec is not consulted, so callers must pass a kind
        // that fits the filled fields. BETWEEN includes both ends, and a first folio above the
        // last one matches nothing.
        if (VTIPO == selec_rango) {
            add(a_ + "FOLIO BETWEEN :VTICK_INI AND :VTICK_FIN", "VTICK_INI", SEL.TICK_INI);
            params_.insert("VTICK_FIN", SEL.TICK_FIN);
            return;
        }
        const QString list = TicketFolios::inList(SEL.LISTA_S);
        // An empty IN () is not valid SQL, and leaving the condition out would take every folio;
        // 1=0 makes an empty list select nothing.
        add(list.isEmpty() ? QStringLiteral("1=0") : a_ + "FOLIO IN (" + list + ")");
    }
    void series(const QString& VSERIE_TICKET)
    {
        // An empty series means any ticket with a non-empty series, not tickets without one;
        // exactSeries binds the text as given instead.
        if (VSERIE_TICKET.isEmpty())
            add(a_ + "SERIE<>''");
        else
            add(a_ + "SERIE=:VSERIE_TICKET", "VSERIE_TICKET", VSERIE_TICKET);
    }
    void exactSeries(const QString& VSERIE_TICKET) { add(a_ + "SERIE=:VSERIE_TICKET", "VSERIE_TICKET", VSERIE_TICKET); }
    void limitDate(const QDate& VFECHA_LIM, bool VBAN_FECHA)
    {
        // Strictly before midnight of the limit day, so the day itself is out: with a limit of 10
        // March, a ticket of 9 March 23:59 is taken and one of 10 March 00:00 is not.
        if (VBAN_FECHA)
            add(a_ + "FECHA<:VFECHA_LIM", "VFECHA_LIM", QDateTime(VFECHA_LIM, QTime(0, 0)));
    }
    void excluded(const QString& VEXCLUIR)
    {
        // Here an empty list adds no condition, because nothing is excluded; in folios() it has to
        // block all tickets instead.
        const QString list = TicketFolios::inListFromText(VEXCLUIR);
        if (!list.isEmpty())
            add(a_ + "FOLIO NOT IN (" + list + ")");
    }
    void warehouse(const QString& VALM) { add(a_ + "FAC_ALM=:VALM", "VALM", VALM); }
    // Adds a value without a condition, for parameters that stand outside the WHERE, such as those
    // of a SET clause.
    void param(const QString& name, const QVariant& value) { params_.insert(name, value); }
    void add(const QString& condition, const QString& name = QString(), const QVariant& value = QVariant())
    {
        conditions_ << condition;
        // Values are keyed by name, so a second condition reusing a name would replace the first
        // one's value.
        if (!name.isEmpty())
            params_.insert(name, value);
    }

    // The constructor has already added a condition, so WHERE is never left bare.
    QString where() const { return " WHERE " + conditions_.join(" AND "); }
    void bindTo(db::Query& q) const
    {
        for (auto it = params_.cbegin(); it != params_.cend(); ++it)
            q.bind(it.key(), it.value());
    }

private:
    QString a_;
    QStringList conditions_;
    QVariantMap params_;
};

// The selection's tickets with the filters the marking and the sums share.
TicketFilter markedTickets(const QString& alias, int VCIA, int VTIPO, const TTIPO_SELECCION& SEL,
                           const QString& VSERIE_TICKET, const QDate& VFECHA_LIM, bool VBAN_FECHA,
                           const QString& VEXCLUIR)
{
    TicketFilter f(alias, VCIA);
    f.warehouse(SEL.VALM);
    f.folios(VTIPO, SEL);
    f.series(VSERIE_TICKET);
    f.limitDate(VFECHA_LIM, VBAN_FECHA);
    f.excluded(VEXCLUIR);
    return f;
}

QString folioList(TCON_DB& VCONN, const QString& sql, const TicketFilter& f)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    // Sorts by the first selected column, the same one the loop reads, so the caller's select list
    // must begin with the folio. The result looks like "12,15", or is empty when no ticket
    // matches.
    q.setSQL(sql + f.where() + " ORDER BY 1");
    f.bindTo(q);
    q.open();
    QStringList folios;
    for (; !q.eof(); q.next())
        folios << q.field(0).value().toString().trimmed();
    return folios.join(',');
}

}  // namespace

QString TFAC_TICKETS::UPDATE_CARTERAYVENTAS(TCON_DB& VCONN, int VTIPO, const QString& VEXCLUIR, const QDate& VFECHA_LIM,
                                            bool VBAN_FECHA, const QString& VSERIE_TICKET, const TTIPO_SELECCION& SEL,
                                            int VCIA)
{
    // Built (and the folios checked) before either statement runs.
    TicketFilter cartera = markedTickets("", VCIA, VTIPO, SEL, VSERIE_TICKET, VFECHA_LIM, VBAN_FECHA, VEXCLUIR);
    // Each statement gets its own copy, since VSERIE_FAC appears only in the VENTA update and must
    // not be bound to the CARTERA one.
    TicketFilter venta = cartera;
    cartera.param("VNEWFAC", SEL.VNEWFAC);
    venta.param("VNEWFAC", SEL.VNEWFAC);
    venta.param("VSERIE_FAC", SEL.VSERIE);
    try {
        db::Query q;
        VCONN.SET_PROPERTIES(q);
        // Each update tests FACTURA in its own table, so marking CARTERA first does not hide the
        // tickets from the VENTA update.
        q.setSQL("UPDATE CARTERA SET FACTURA=:VNEWFAC,HABILI=0" + cartera.where());
        cartera.bindTo(q);
        q.exec();
        q.setSQL("UPDATE VENTA SET FACTURA=:VNEWFAC,FACTURA_SERIE=:VSERIE_FAC" + venta.where());
        venta.bindTo(q);
        q.exec();
    } catch (const std::exception& e) {
        // Another workstation marking the same tickets: the caller's whole unit is undone.
        if (db::isConflict(e))
            throw;
        // If the second update fails, the first one is still pending in the transaction; a
        // non-empty result therefore obliges the caller to roll back.
        return "ERROR EN UPDATE VENTAS Y CARTERA " + db::toldAndLogged(e, "TFAC_TICKETS");
    }
    return QString();
}

QString TFAC_TICKETS::GET_FOLIOS_E_IMPORTES(db::Query& VIBQ, TCON_DB& VCONN, const QString& VSERIE_TICKET,
                                            const TTIPO_SELECCION& SEL, int VCIA, int VTIPO)
{
    // Only the base conditions, the folios and the series apply; warehouse, date limit and
    // exclusions are not considered.
    TicketFilter f("", VCIA);
    f.folios(VTIPO, SEL);
    f.exactSeries(VSERIE_TICKET);
    VIBQ.close();
    VCONN.SET_PROPERTIES(VIBQ);
    VIBQ.setSQL("SELECT FOLIO,TOTAL FROM VENTA" + f.where() + " ORDER BY FOLIO");
    f.bindTo(VIBQ);
    VIBQ.open();
    QStringList items;
    for (; !VIBQ.eof(); VIBQ.next())
        items << VIBQ.field("FOLIO").value().toString().trimmed() + ": $ "
                     + formatFloat("###,###,###.00", VIBQ.field("TOTAL").value().toDouble()) + " ";
    // The loop leaves the query at its end; going back to the first row lets the caller walk the
    // same result again.
    VIBQ.first();
    return items.join(',');
}

QString TFAC_TICKETS::VALIDARTICKETS_A_CRED_SALDO(TCON_DB& VCONN, int VFORMA_PAGO, const QString& VSERIE_TICKET,
                                                  const TTIPO_SELECCION& SEL, int VCIA, int VTIPO)
{
    // VENTA and CARTERA share these column names, so without the alias the conditions would be
    // ambiguous in the join.
    TicketFilter f("V.", VCIA);
    f.series(VSERIE_TICKET);
    f.folios(VTIPO, SEL);
    f.add("V.FORMA_PAGO=:VFORMA_PAGO", "VFORMA_PAGO", VFORMA_PAGO);
    // A ticket of 100.00 with 99.90 paid owes 0.10 and is not listed; with 99.89 paid it owes 0.11
    // and is.
    f.add("ROUND(C.IMPORTE-C.PAGADO,2)>0.1");  // what it owes at cents
    return folioList(VCONN,
                     "SELECT V.FOLIO FROM VENTA V JOIN CARTERA C ON C.CIA=V.CIA AND C.TIPO_DOC=V.TIPO_DOC "
                     "AND C.SERIE=V.SERIE AND C.FOLIO=V.FOLIO",
                     f);
}

QString TFAC_TICKETS::VALIDARTICKETS_A_CRED(TCON_DB& VCONN, const QString& VSERIE_TICKET, const TTIPO_SELECCION& SEL,
                                            int VCIA, int VTIPO)
{
    TicketFilter f("", VCIA);
    f.series(VSERIE_TICKET);
    f.folios(VTIPO, SEL);
    // CARTERA is not joined, so the ticket is listed whatever its balance.
    f.add("FORMA_PAGO=0");
    return folioList(VCONN, "SELECT FOLIO FROM VENTA", f);
}

QList<QPair<QString, int>> TFAC_TICKETS::ticketsToMark(TCON_DB& VCONN, const QString& VEXCLUIR, const QDate& VFECHA_LIM,
                                                       bool VBAN_FECHA, const QString& VSERIE_TICKET,
                                                       const TTIPO_SELECCION& SEL, int VCIA, int VTIPO)
{
    const TicketFilter f = markedTickets("", VCIA, VTIPO, SEL, VSERIE_TICKET, VFECHA_LIM, VBAN_FECHA, VEXCLUIR);
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    q.setSQL("SELECT SERIE,FOLIO FROM VENTA" + f.where() + " ORDER BY SERIE,FOLIO");
    f.bindTo(q);
    QList<QPair<QString, int>> tickets;
    for (q.open(); !q.eof(); q.next())
        tickets << qMakePair(q.field("SERIE").asString().trimmed(), q.field("FOLIO").asInt());
    return tickets;
}

void TFAC_TICKETS::GET_IMPORTE_PREFACTURA(TCON_DB& VCONN, db::Query& VIBQ, const QString& VEXCLUIR,
                                          const QDate& VFECHA_LIM, bool VBAN_FECHA, const QString& VSERIE_TICKET,
                                          const TTIPO_SELECCION& SEL, int VCIA, int VTIPO)
{
    // A bad folio throws here, before VIBQ is closed, so the caller's previous result stays open.
    const TicketFilter f = markedTickets("", VCIA, VTIPO, SEL, VSERIE_TICKET, VFECHA_LIM, VBAN_FECHA, VEXCLUIR);
    VIBQ.close();
    VCONN.SET_PROPERTIES(VIBQ);
    // SUM over no rows is NULL, and an aggregate without GROUP BY still returns one row; COALESCE
    // turns that row into zeros when no ticket matches.
    VIBQ.setSQL("SELECT COALESCE(SUM(SUBTOTAL),0) SUBTOTAL,COALESCE(SUM(DESCUENTO),0) DESCUENTO,"
                "COALESCE(SUM(IVA),0) IVA,COALESCE(SUM(TOTAL),0) IMPORTE,COALESCE(SUM(IEPS),0) TIEPS FROM VENTA"
                + f.where());
    f.bindTo(VIBQ);
    VIBQ.open();
}
