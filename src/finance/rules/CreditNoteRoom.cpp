#include "finance/rules/CreditNoteRoom.h"
#include "core/base/FormatFloat.h"
#include "core/base/Rounding.h"
#include "core/base/TCON_DB.h"
#include "platform/base/AppError.h"
#include "platform/db/Query.h"
#include <QStringList>
#include <cmath>
#include <map>

namespace {

constexpr int INVOICE = 1;
constexpr int CANCELLED = 5;
constexpr int PAYMENT = 2;
constexpr int CREDIT_NOTE_PAYMENT = 3;
constexpr int CREDIT_NOTE = 3;

QString money(double value) { return formatFloat("###,###,##0.00", value); }
qint64 cents(double value) { return std::llround(roundHalfAwayFromZero(value, 2) * 100); }

// A currency as a CFDI states it: its SAT code (the layout's default for a document whose currency
// has none, as the build writes it) and its name in the catalog.
struct Currency {
    QString code, name;
};
Currency currencyOf(int currency, TCON_DB& conn)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT M.DESCRIPCION,COALESCE(NULLIF(TRIM(M.ID_MON_SAT),''),(SELECT FIRST 1 TRIM(D.VALOR_DEFAULT) FROM "
             "DATOS D WHERE D.ALIAS=:VALIAS ORDER BY D.NUM_CAMPO)) AS CODIGO FROM RDB$DATABASE LEFT JOIN MONEDA M ON "
             "M.ID_MONEDA=:VMONEDA");
    q.bind("VALIAS", "MONEDA").bind("VMONEDA", currency);
    q.open();
    Currency c{q.field("CODIGO").asString().trimmed(), q.field("DESCRIPCION").asString().trimmed()};
    if (c.name.isEmpty())
        c.name = c.code.isEmpty() ? "LA MONEDA " + QString::number(currency) : c.code;
    return c;
}

// A customer as the messages name it: its key and its name.
QString customerName(int customer, int cia, TCON_DB& conn)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT NOMBRE FROM CLIENTES WHERE CIA=:VCIA AND CLAVE=:VCLI");
    q.bind("VCIA", cia).bind("VCLI", customer);
    q.open();
    const QString name = q.eof() ? QString() : q.field("NOMBRE").asString().trimmed();
    return name.isEmpty() ? QString::number(customer) : QString::number(customer) + " (" + name + ")";
}

// The document's stored CFDI: those of the UUID the note relates, or all it has.
QString cfdiRows(const CreditNoteRoom::Document& d)
{
    return d.uuid.isEmpty() ? "FROM FAC_ELEC_DATOS D WHERE D.TIPO_CFDI=C.TIPO_DOC AND D.SERIE_CFDI=C.SERIE AND "
                              "D.FOLIO_CFDI=C.FOLIO"
                            : "FROM FAC_ELEC_DATOS D WHERE D.UUID=:VUUID";
}

// The notes in force a document's credit-note payment rows name, with what each credits it: the
// query is prepared once and read for each document.
class NotesInForceQuery {
public:
    explicit NotesInForceQuery(TCON_DB& conn)
    {
        conn.SET_PROPERTIES(q_);
        q_.setSQL("SELECT P.SERIE_FOLIO_PAGOS,P.FOLIO_PAGO,SUM(P.IMPORTE) FROM PAGOS P WHERE P.CIA=:VCIA AND "
                  "P.TIPO_DOC=:VTD AND P.SERIE=:VSERIE AND P.FOLIO=:VFOLIO AND P.TIPO_MOV=:VNOTE_MOV AND "
                  "P.TIPO_PAGO=:VNOTE_PAGO AND P.TD_REL=:VNOTE AND NOT EXISTS(SELECT 1 FROM VENTA N WHERE "
                  "N.CIA=P.CIA AND N.TIPO_DOC=P.TD_REL AND N.SERIE=P.SERIE_FOLIO_PAGOS AND N.FOLIO=P.FOLIO_PAGO AND "
                  "N.STATUS=:VCANCELLED) GROUP BY P.SERIE_FOLIO_PAGOS,P.FOLIO_PAGO HAVING SUM(P.IMPORTE)>=0.005 "
                  "ORDER BY P.SERIE_FOLIO_PAGOS,P.FOLIO_PAGO");
    }
    QList<CreditNoteRoom::NoteInForce> of(const CreditNoteRoom::Document& document)
    {
        q_.bind("VCIA", document.cia).bind("VTD", document.tipoDoc).bind("VSERIE", document.serie);
        q_.bind("VFOLIO", document.folio).bind("VNOTE", CREDIT_NOTE).bind("VCANCELLED", CANCELLED);
        CreditNoteRoom::bindCredited(q_);
        QList<CreditNoteRoom::NoteInForce> notes;
        for (q_.open(); !q_.eof(); q_.next())
            notes << CreditNoteRoom::NoteInForce{q_.field(0).asString().trimmed(), q_.field(1).asInt(),
                                                 roundHalfAwayFromZero(q_.field(2).asDouble(), 2)};
        q_.close();
        return notes;
    }

private:
    db::Query q_;
};

}  // namespace

QString CreditNoteRoom::creditedSql()
{
    return "COALESCE((SELECT SUM(P.IMPORTE) FROM PAGOS P WHERE P.CIA=C.CIA AND P.TIPO_DOC=C.TIPO_DOC AND "
           "P.SERIE=C.SERIE AND P.FOLIO=C.FOLIO AND P.TIPO_MOV=:VNOTE_MOV AND P.TIPO_PAGO=:VNOTE_PAGO),0)";
}

void CreditNoteRoom::bindCredited(db::Query& q)
{
    q.bind("VNOTE_MOV", PAYMENT).bind("VNOTE_PAGO", CREDIT_NOTE_PAYMENT);
}

QString CreditNoteRoom::cfdiInForceSql() { return "D.STATUS IS DISTINCT FROM :VCFDI_CANCELLED"; }

void CreditNoteRoom::bindCfdiInForce(db::Query& q) { q.bind("VCFDI_CANCELLED", CANCELLED); }

void CreditNoteRoom::hold(const Document& document, TCON_DB& conn)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT IMPORTE FROM CARTERA WHERE CIA=:VCIA AND TIPO_DOC=:VTD AND SERIE=:VSERIE AND FOLIO=:VFOLIO "
             "WITH LOCK");
    q.bind("VCIA", document.cia).bind("VTD", document.tipoDoc).bind("VSERIE", document.serie);
    q.bind("VFOLIO", document.folio);
    q.open();
    q.close();
}

QList<CreditNoteRoom::NoteInForce> CreditNoteRoom::notesInForce(const Document& document, TCON_DB& conn)
{
    return NotesInForceQuery(conn).of(document);
}

CreditNoteRoom::NotesOnDocuments CreditNoteRoom::notesInForce(const QList<Document>& documents, TCON_DB& conn)
{
    NotesOnDocuments found;
    std::map<std::pair<QString, int>, qint64> credited;
    NotesInForceQuery query(conn);
    for (const Document& document : documents) {
        const QList<NoteInForce> notes = query.of(document);
        if (notes.isEmpty())
            continue;
        found.documents << document;
        for (const NoteInForce& note : notes)
            credited[{note.serie, note.folio}] += cents(note.credited);
    }
    for (const auto& [note, amount] : credited)
        found.notes << NoteInForce{note.first, note.second, amount / 100.0};
    return found;
}

QString CreditNoteRoom::listed(const QList<NoteInForce>& notes)
{
    QStringList names;
    for (const NoteInForce& note : notes)
        names << note.serie + "-" + QString::number(note.folio) + " (" + money(note.credited) + ")";
    return names.join(", ");
}

CreditNoteRoom CreditNoteRoom::of(const Document& document, TCON_DB& conn, bool lock)
{
    CreditNoteRoom room;
    room.document = document;
    if (lock)
        hold(document, conn);
    db::Query q;
    conn.SET_PROPERTIES(q);
    const QString cfdi = cfdiRows(document);
    q.setSQL("SELECT C.IMPORTE,C.STATUS AS CARTERA_STATUS,V.STATUS AS VENTA_STATUS,"
             "COALESCE(V.ID_MONEDA,C.ID_MONEDA,0) AS MONEDA,COALESCE(V.CLIENTE,C.CLIENTE) AS CLIENTE,"
             + creditedSql() + " AS CREDITED,(SELECT COUNT(*) " + cfdi
             + ") AS CFDI,(SELECT COUNT(*) " + cfdi + " AND " + cfdiInForceSql() + ") AS LIVE_CFDI "
               "FROM CARTERA C LEFT JOIN VENTA V ON V.CIA=C.CIA AND V.TIPO_DOC=C.TIPO_DOC AND V.SERIE=C.SERIE AND "
               "V.FOLIO=C.FOLIO WHERE C.CIA=:VCIA AND C.TIPO_DOC=:VTD AND C.SERIE=:VSERIE AND C.FOLIO=:VFOLIO");
    q.bind("VCIA", document.cia).bind("VTD", document.tipoDoc).bind("VSERIE", document.serie);
    q.bind("VFOLIO", document.folio);
    if (!document.uuid.isEmpty())
        q.bind("VUUID", document.uuid);
    bindCredited(q);
    bindCfdiInForce(q);
    q.open();
    if (q.eof())
        return room;
    room.found = true;
    room.cancelled = q.field("CARTERA_STATUS").asInt() == CANCELLED || q.field("VENTA_STATUS").asInt() == CANCELLED;
    room.cfdiCancelled = q.field("CFDI").asInt() > 0 && q.field("LIVE_CFDI").asInt() == 0;
    room.amount = q.field("IMPORTE").asDouble();
    room.credited = q.field("CREDITED").asDouble();
    room.left = roundHalfAwayFromZero(room.amount - room.credited, 2);
    room.currency = q.field("MONEDA").asInt();
    room.customer = q.field("CLIENTE").asInt();
    return room;
}

QString CreditNoteRoom::nameOf(int tipoDoc, const QString& serie, int folio)
{
    return (tipoDoc == INVOICE ? "LA FACTURA " : "EL DOCUMENTO ") + serie.trimmed() + "-" + QString::number(folio);
}

QString CreditNoteRoom::named() const { return nameOf(document.tipoDoc, document.serie, document.folio); }

QString CreditNoteRoom::refusal() const
{
    if (!found)
        return kNotFound.arg(document.name());
    if (cancelled)
        return kCancelled.arg(named());
    if (cfdiCancelled)
        return kCfdiCancelled.arg(named());
    return QString();
}

void CreditNoteRoom::require(double noteTotal, int noteCurrency, int noteCustomer, TCON_DB& conn) const
{
    if (const QString why = refusal(); !why.isEmpty())
        throw AppError(why);
    if (noteCustomer != customer)
        throw AppError(kOtherCustomer.arg(customerName(noteCustomer, document.cia, conn), named(),
                                          customerName(customer, document.cia, conn)));
    if (noteCurrency != currency) {
        const Currency note = currencyOf(noteCurrency, conn), own = currencyOf(currency, conn);
        if (note.code != own.code)
            throw AppError(kOtherCurrency.arg(note.name, named(), own.name));
    }
    if (!takes(noteTotal))
        throw AppError(
            kPastLeft.arg(money(noteTotal), named(), money(std::max(left, 0.0)), money(amount), money(credited)));
}

bool CreditNoteRoom::takes(double noteTotal) const { return refusal().isEmpty() && cents(noteTotal) <= cents(left); }
