#pragma once
#include "core/base/RowTypes.h"
#include "platform/db/Query.h"
#include <QHash>
#include <QStringList>
#include <memory>
#include <optional>

class TCON_DB;

// Writes downloaded rows into one local table by a prepared "UPDATE OR INSERT ... MATCHING",
// each value bound by its column's type: numbers with "." as decimal point, dates as
// "yyyy-MM-dd" with an optional time; an empty value of a column that is not text is null.
// A value that does not convert raises, naming the column. Table and column names come from
// the caller's fixed lists; the caller commits.
class CatalogUpsert {
public:
    // With `stored` columns, each write gives back the values they held before it.
    CatalogUpsert(TCON_DB& conn, const QString& table, const QString& matching, const QStringList& stored = {});
    // The stored columns' values the write replaced, as text; none when it inserted the row.
    std::optional<QStringList> write(const TMapString& row);

private:
    enum class Kind { Text, Whole, Number, Date, Time, Timestamp };
    // One prepared statement for a set of columns, with the kind of each.
    struct Statement {
        QStringList columns;
        QList<Kind> kinds;
        db::Query query;
    };
    QVariant value(Kind kind, const QString& column, const QString& text) const;
    Statement& statementFor(const TMapString& row);

    TCON_DB& conn_;
    QString table_;
    QString matching_;
    QString returning_;  // the RETURNING clause of the stored columns, or empty
    QHash<QString, Kind> kinds_;  // by column name
    // One prepared statement per set of columns the rows bring.
    QHash<QString, std::shared_ptr<Statement>> statements_;
    std::shared_ptr<Statement> last_;
};
