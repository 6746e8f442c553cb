/*
 * Stores a document's layer rows as one text value in PEPS_PENDIENTE and later posts whatever is
 * still there. record encodes the rows and inserts them in the caller's transaction, leaving the
 * commit to the caller. recover lists the old enough records, then reads, decodes and hands them
 * one by one to TINV_PEPS::EXEC_PENDIENTE, logging the ones posted. encode and decode must agree
 * on field order, count and escaping, because records written earlier are read back by the same
 * rules.
 */
#include "inventory/rules/PendingLayers.h"
#include "core/base/TCON_DB.h"
#include "core/base/TERRORSDAO.h"
#include "core/base/TUTILS_DB.h"
#include "inventory/rules/TINV_PEPS.h"
#include "platform/base/AppError.h"
#include "platform/base/HostName.h"

namespace {

// The record keeps its rows as text: one line per row, its fields in a fixed order separated by
// tabs; a backslash, a tab or a line end inside a text is written as \\, \t or \n.
QByteArray escaped(const QString& text)
{
    // Backslashes are doubled first; done last, the step would also double those just added for
    // tabs and line ends. Working on UTF-8 bytes is sound, since these three characters never
    // occur inside a multi-byte sequence.
    QByteArray out = text.toUtf8();
    if (out.contains('\\') || out.contains('\t') || out.contains('\n'))
        out.replace('\\', "\\\\").replace('\t', "\\t").replace('\n', "\\n");
    return out;
}

QString unescaped(const QByteArray& field)
{
    if (!field.contains('\\'))
        return QString::fromUtf8(field);
    // One pass from left to right, so each backslash is consumed with the character after it. A
    // backslash followed by the letter t is stored as two backslashes and t: the pair gives one
    // backslash and the t stays a letter, where successive replacements could turn it into a tab.
    // A lone backslash at the end is kept.
    QByteArray out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 1 < field.size()) {
            const char next = field[++i];
            out += next == 't' ? '\t' : next == 'n' ? '\n' : next;
        } else {
            out += field[i];
        }
    }
    return QString::fromUtf8(out);
}

// Seventeen significant digits are enough for a double to come back from text exactly, so
// quantities and prices do not drift between recording and posting.
QByteArray number(double x) { return QByteArray::number(x, 'g', 17); }
QByteArray number(qint64 x) { return QByteArray::number(x); }

// Fields in a line; a field added to appendRow needs its counterpart in rowOf and a new count
// here, and lines already stored with the old count would then be refused.
constexpr int kFields = 22;

void appendRow(QByteArray& out, const TOBJ_INV_PEPS& r)
{
    // The position in this array is the index rowOf reads. FECHA takes two fields, the Julian day
    // and the milliseconds since midnight, so 00:01 is stored as 60000.
    const QByteArray fields[kFields] = {number(qint64(r.FECHA.date().toJulianDay())),
                                        number(qint64(r.FECHA.time().msecsSinceStartOfDay())),
                                        number(qint64(r.VCIA)),
                                        escaped(r.PK_ALMACEN),
                                        escaped(r.PK_MATERIAL),
                                        escaped(r.PK_ALM_MOV),
                                        number(qint64(r.C_TIPO_MOV)),
                                        escaped(r.PK_VALE),
                                        number(r.C_CAN),
                                        escaped(r.C_VCO),
                                        escaped(r.C_VCD),
                                        number(r.P_VENTA),
                                        number(r.P_COMPRA),
                                        number(qint64(r.USUARIO)),
                                        number(qint64(r.UNIDAD)),
                                        escaped(r.CB),
                                        number(r.FAC_CONV),
                                        number(qint64(r.VCTRL_IN)),
                                        escaped(r.VPROV_IN),
                                        number(qint64(r.DOC_TIPO)),
                                        escaped(r.DOC_SERIE),
                                        number(r.DOC_FOLIO)};
    for (int i = 0; i < kFields; ++i) {
        if (i > 0)
            out += '\t';
        out += fields[i];
    }
    out += '\n';
}

TOBJ_INV_PEPS rowOf(const QByteArray& line)
{
    // Splitting on raw tabs is enough because a tab inside a text was escaped. Any count but
    // kFields raises, quoting at most the first 80 bytes, rather than filling a row with shifted
    // values.
    const QList<QByteArray> f = line.split('\t');
    if (f.size() != kFields)
        throw AppError("Capas PEPS pendientes ilegibles: " + QString::fromUtf8(line.left(80)));
    TOBJ_INV_PEPS r;
    // Rebuilt as local time; no time zone is stored with the row.
    r.FECHA = QDateTime(QDate::fromJulianDay(f[0].toLongLong()), QTime::fromMSecsSinceStartOfDay(f[1].toInt()));
    r.VCIA = f[2].toInt();
    r.PK_ALMACEN = unescaped(f[3]);
    r.PK_MATERIAL = unescaped(f[4]);
    r.PK_ALM_MOV = unescaped(f[5]);
    r.C_TIPO_MOV = f[6].toInt();
    r.PK_VALE = unescaped(f[7]);
    r.C_CAN = f[8].toDouble();
    r.C_VCO = unescaped(f[9]);
    r.C_VCD = unescaped(f[10]);
    r.P_VENTA = f[11].toDouble();
    r.P_COMPRA = f[12].toDouble();
    r.USUARIO = f[13].toInt();
    r.UNIDAD = f[14].toInt();
    r.CB = unescaped(f[15]);
    r.FAC_CONV = f[16].toDouble();
    r.VCTRL_IN = f[17].toInt();
    r.VPROV_IN = unescaped(f[18]);
    r.DOC_TIPO = static_cast<qint16>(f[19].toInt());
    r.DOC_SERIE = unescaped(f[20]);
    r.DOC_FOLIO = f[21].toLongLong();
    return r;
}

QVariant documentValue(const TOBJ_INV_PEPS* first, const QVariant& value)
{
    // Without a first row, or with DOC_TIPO not above 0, the document columns get an empty
    // QVariant instead of a zero that would look like a real document.
    return first && first->DOC_TIPO > 0 ? value : QVariant();
}

// How a log row names a record: its number, document and reference.
QString describe(const PendingLayers::Entry& e)
{
    QString text = QString(" |LOTE:%1").arg(e.lote);
    if (e.docTipo > 0)
        text += QString(" |DOC:%1 %2 %3").arg(e.docTipo).arg(e.docSerie).arg(e.docFolio);
    return text + " |VALE:" + e.vale;
}

PendingLayers::Entry entryOf(const db::Query& q)
{
    PendingLayers::Entry e;
    e.lote = q.field("ID_LOTE").asInt64();
    e.docTipo = static_cast<qint16>(q.field("DOC_TIPO").asInt());
    e.docSerie = q.field("DOC_SERIE").asString().trimmed();
    e.docFolio = q.field("DOC_FOLIO").asInt64();
    e.vale = q.field("VALE").asString().trimmed();
    e.fecha = q.field("FECHA").asDateTime();
    e.pventa = q.field("PVENTA").asString().trimmed();
    e.intentos = q.field("INTENTOS").asInt();
    e.error = q.field("ERROR").asString();
    return e;
}

// Shared by list and recover, and it must name each column entryOf reads. RENGLONES is left out,
// so listing does not fetch the rows themselves.
const char* const kEntryColumns = "ID_LOTE, DOC_TIPO, DOC_SERIE, DOC_FOLIO, VALE, FECHA, PVENTA, INTENTOS, ERROR";

}  // namespace

// Both are defined here because the header only forward-declares db::Query, and the unique_ptr
// needs the complete type to destroy it.
PendingLayers::PendingLayers() = default;
PendingLayers::~PendingLayers() = default;

QByteArray PendingLayers::encode(const TLIST_INV_PEPS& rows)
{
    QByteArray out;
    out.reserve(rows.size() * 96);
    for (const TOBJ_INV_PEPS& row : rows)
        appendRow(out, row);
    return out;
}

TLIST_INV_PEPS PendingLayers::decode(const QByteArray& text)
{
    TLIST_INV_PEPS rows;
    // Each row ends in a line end, so the split leaves an empty last piece, which is skipped.
    // Empty text gives no rows.
    for (const QByteArray& line : text.split('\n'))
        if (!line.isEmpty())
            rows << rowOf(line);
    return rows;
}

qint64 PendingLayers::record(TCON_DB& document, const TLIST_INV_PEPS& rows)
{
    // The prepared insert is reused only while both the database and the transaction objects are
    // the same; a call with another connection prepares it anew.
    if (!insert_ || insert_->database() != document.DB_.get() || insert_->transaction() != document.DBT_.get()) {
        insert_ = std::make_unique<db::Query>(document.DB_.get(), document.DBT_.get());
        insert_->setSQL("INSERT INTO PEPS_PENDIENTE (ID_LOTE, CIA, DOC_TIPO, DOC_SERIE, DOC_FOLIO, VALE, PVENTA, "
                        "RENGLONES) VALUES (NEXT VALUE FOR SEQ_PEPS_PENDIENTE, :VCIA, :VDOC_TIPO, :VDOC_SERIE, "
                        ":VDOC_FOLIO, :VVALE, :VPVENTA, :VRENGLONES) RETURNING ID_LOTE");
    }
    // The header columns describe the first row only, so the rows passed should belong to one
    // document. An empty list still makes a record, with company 0 and no rows.
    const TOBJ_INV_PEPS* first = rows.isEmpty() ? nullptr : &rows.first();
    insert_->bind("VCIA", first ? first->VCIA : 0)
        .bind("VDOC_TIPO", documentValue(first, first ? int(first->DOC_TIPO) : 0))
        .bind("VDOC_SERIE", documentValue(first, first ? first->DOC_SERIE : QString()))
        .bind("VDOC_FOLIO", documentValue(first, first ? first->DOC_FOLIO : 0))
        .bind("VVALE", first ? first->PK_VALE : QString())
        .bind("VPVENTA", hostname::computerName())
        .bind("VRENGLONES", encode(rows));
    insert_->exec();
    // The number comes from RETURNING; the caller needs it to post and delete this very record
    // after its commit.
    return insert_->field(0).asInt64();
}

QList<PendingLayers::Entry> PendingLayers::list(TCON_DB& conn)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL(QString("SELECT %1 FROM PEPS_PENDIENTE ORDER BY ID_LOTE").arg(kEntryColumns));
    q.open();
    QList<Entry> entries;
    for (; !q.eof(); q.next())
        entries << entryOf(q);
    return entries;
}

int PendingLayers::recover(const QString& name, const QString& line1, const QString& line2, int minAgeSeconds)
{
    TINV_PEPS peps(name, line1, line2);
    QList<Entry> entries;
    {
        // The block ends the query before the commit below.
        db::Query q;
        peps.CONN->SET_PROPERTIES(q);
        q.setSQL(QString("SELECT %1 FROM PEPS_PENDIENTE WHERE FECHA <= DATEADD(:VSEGUNDOS SECOND TO "
                         "CURRENT_TIMESTAMP) ORDER BY ID_LOTE")
                     .arg(kEntryColumns));
        // The age is negated to step back from the server's clock: 60 binds -60 and selects
        // records made at least a minute ago, leaving recent ones to the document that is still
        // posting them.
        q.bind("VSEGUNDOS", -minAgeSeconds);
        q.open();
        for (; !q.eof(); q.next())
            entries << entryOf(q);
    }
    TCON_DB::COMMIT(peps.CONN, false);
    int count = 0;
    for (const Entry& entry : entries) {
        bool posted = false;
        TLIST_INV_PEPS rows;
        try {
            // Read only now: a record another poster posts meanwhile is gone with its rows (its
            // blob may already be collected, "BLOB not found") and simply skipped.
            db::Query q;
            peps.CONN->SET_PROPERTIES(q);
            q.setSQL("SELECT RENGLONES FROM PEPS_PENDIENTE WHERE ID_LOTE = :VLOTE");
            q.bind("VLOTE", entry.lote);
            q.open();
            if (q.eof())
                continue;
            rows = decode(q.field(0).asBytes());
        } catch (const std::exception&) {
            continue;  // gone meanwhile, or a record no program of ours wrote: it stays for someone to look at
        }
        // A record counts only when there is no error message and posted was set by this call. One
        // that fails is passed over, so it does not hold up the later ones.
        if (!peps.EXEC_PENDIENTE(entry.lote, rows, &posted).isEmpty() || !posted)
            continue;
        ++count;
        TERROR_BEAN bean;
        bean.FECHA = TUTILS_DB::SERVER_DATETIME(*peps.CONN);
        bean.PVENTA = hostname::computerName();
        bean.MODULO = "INV PEPS";
        bean.ERROR = "CAPAS PEPS PENDIENTES GUARDADAS" + describe(entry);
        // Ends the transaction in which the server time was read before the log row is written
        // through its own connection parameters.
        TCON_DB::COMMIT(peps.CONN, false);
        TERRORSDAO::INSERT_ERROR(bean, name, line1, line2);
    }
    peps.FREE_OBJ();
    return count;
}
