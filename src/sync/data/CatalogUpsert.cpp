/*
 * Turns rows of text into typed upserts on one Firebird table. The constructor reads the column
 * types once from the system tables; each write then picks the statement prepared for the row's
 * set of columns, converts the values by those types, executes, and reads back the replaced values
 * if they were asked for. Statements are kept for the life of the object, so rows with the same
 * columns share one.
 */
#include "sync/data/CatalogUpsert.h"
#include "core/base/TCON_DB.h"
#include "platform/base/AppError.h"
#include <QLocale>
#include <algorithm>
#include <charconv>
#include <cmath>

// Stored columns PRECIO and IVA give " RETURNING OLD.RDB$DB_KEY,OLD.PRECIO,OLD.IVA"; write()
// relies on the row key being field 0 and the stored columns starting at field 1.
CatalogUpsert::CatalogUpsert(TCON_DB& conn, const QString& table, const QString& matching,
                             const QStringList& stored)
        : conn_(conn), table_(table), matching_(matching)
{
    // The row's key before the write tells an update (the key) from an insert (null).
    if (!stored.isEmpty())
        returning_ = " RETURNING OLD.RDB$DB_KEY,OLD." + stored.join(",OLD.");
    db::Query q;
    conn_.SET_PROPERTIES(q);
    // System names are padded with blanks, hence the TRIM; without it the lookups by column name
    // would miss. The scale is negative for decimals: a NUMERIC(10,2) has -2 and becomes Number, a
    // plain INTEGER has 0 and becomes Whole. A type not listed below stays Text.
    q.setSQL("SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, COALESCE(F.RDB$FIELD_SCALE, 0) "
             "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
             "WHERE RF.RDB$RELATION_NAME = :VTABLA");
    q.bind("VTABLA", table);
    for (q.open(); !q.eof(); q.next()) {
        const int type = q.field(1).asInt();
        Kind kind = Kind::Text;
        if (type == 7 || type == 8 || type == 16)  // SMALLINT, INTEGER, BIGINT (NUMERIC when scaled)
            kind = q.field(2).asInt() < 0 ? Kind::Number : Kind::Whole;
        else if (type == 10 || type == 27)  // FLOAT, DOUBLE PRECISION
            kind = Kind::Number;
        else if (type == 12)
            kind = Kind::Date;
        else if (type == 13)
            kind = Kind::Time;
        else if (type == 35)
            kind = Kind::Timestamp;
        kinds_.insert(q.field(0).asString(), kind);
    }
    q.close();
}

namespace {

// A number written with "." as decimal point; plain ones are read without the locale machinery.
double toNumber(const QString& text, bool* ok)
{
    char plain[64];
    if (text.size() < qsizetype(sizeof plain)) {
        // A character outside ASCII stops the copy, which leaves n short of the text's size and so
        // rules out the quick result below.
        qsizetype n = 0;
        for (const QChar c : text) {
            if (c.unicode() >= 0x80)
                break;
            plain[n++] = char(c.unicode());
        }
        double number = 0;
        const auto [end, error] = std::from_chars(plain, plain + n, number);
        // The whole text must be consumed: "12.5" ends at the fourth character and is accepted,
        // while "12.5x" stops early and goes on to the locale's parser, as does a leading "+",
        // which from_chars does not take.
        if (n == text.size() && error == std::errc() && end == plain + n) {
            *ok = true;
            return number;
        }
    }
    static const QLocale c = QLocale::c();
    return c.toDouble(text, ok);
}

}  // namespace

// Text goes through untouched, blanks included, and an empty text stays an empty text. The other
// kinds are trimmed first, and what is then empty becomes a null QVariant.
QVariant CatalogUpsert::value(Kind kind, const QString& column, const QString& text) const
{
    if (kind == Kind::Text)
        return text;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    bool ok = false;
    QVariant result;
    switch (kind) {
    case Kind::Whole: {
        const double number = toNumber(trimmed, &ok);
        // A whole column accepts "7.0" as 7 but refuses "7.5" instead of rounding it.
        ok = ok && std::floor(number) == number;
        result = qlonglong(number);
        break;
    }
    case Kind::Number:
        result = toNumber(trimmed, &ok);
        break;
    case Kind::Date:
    case Kind::Timestamp: {
        // The ISO format wants a "T" between date and time, so "2024-03-05 10:20:30" becomes
        // "2024-03-05T10:20:30". A ten-character text that still does not parse is tried as a bare
        // date at midnight. For a Date column the time is dropped.
        const QString iso = QString(trimmed).replace(' ', 'T');
        QDateTime stamp = QDateTime::fromString(iso, Qt::ISODateWithMs);
        if (!stamp.isValid() && iso.size() == 10)
            stamp = QDateTime(QDate::fromString(iso, "yyyy-MM-dd"), QTime(0, 0));
        ok = stamp.isValid();
        result = kind == Kind::Date ? QVariant(stamp.date()) : QVariant(stamp);
        break;
    }
    case Kind::Time: {
        const QTime time = QTime::fromString(trimmed, Qt::ISODateWithMs);
        ok = time.isValid();
        result = time;
        break;
    }
    case Kind::Text:
        break;
    }
    if (!ok)
        throw AppError("Error: VALOR NO VALIDO PARA " + table_ + "." + column + ": " + text);
    return result;
}

std::optional<QStringList> CatalogUpsert::write(const TMapString& row)
{
    Statement& statement = statementFor(row);
    // The kinds were stored in the order of row.keys(), the same order this loop walks, so the
    // counter pairs each column with its own kind.
    qsizetype column = 0;
    try {
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            statement.query.bind(it.key(), value(statement.kinds[column++], it.key(), it.value()));
    } catch (const AppError& e) {
        // The row is named by its key, so that the user can find it among thousands.
        QStringList key;
        for (const QString& name : matching_.split(','))
            key << name.trimmed() + " " + row.value(name.trimmed());
        throw AppError(e.message() + " (" + key.join(", ") + ")");
    }
    statement.query.exec();
    // An insert has no old row, so its old key is null and the answer is none. Without stored
    // columns the answer is none for an update too.
    std::optional<QStringList> stored;
    if (!returning_.isEmpty() && !statement.query.field(0).value().isNull()) {
        stored.emplace();
        for (int i = 1; i < statement.query.fieldCount(); ++i)
            *stored << statement.query.field(i).asString();
    }
    statement.query.close();
    return stored;
}

// Statements are keyed by the joined column names, so CB and CIA give "(CB,CIA) VALUES (:CB,:CIA)"
// under the key "CB,CIA". They are held by shared pointer: the hash may move its entries as it
// grows, but the statement returned and the one in last_ stay where they are.
CatalogUpsert::Statement& CatalogUpsert::statementFor(const TMapString& row)
{
    // The rows of a document mostly bring the same columns: the last statement is tried first.
    if (last_ && std::equal(row.keyBegin(), row.keyEnd(), last_->columns.cbegin(), last_->columns.cend()))
        return *last_;
    const QStringList columns = row.keys();
    std::shared_ptr<Statement>& statement = statements_[columns.join(',')];
    if (!statement) {
        statement = std::make_shared<Statement>();
        statement->columns = columns;
        // A column the table does not list is bound as text.
        for (const QString& column : columns)
            statement->kinds << kinds_.value(column, Kind::Text);
        conn_.SET_PROPERTIES(statement->query);
        statement->query.setSQL("UPDATE OR INSERT INTO " + table_ + " (" + columns.join(',') + ") VALUES (:"
                                + columns.join(",:") + ") MATCHING (" + matching_ + ")" + returning_);
    }
    last_ = statement;
    return *statement;
}
