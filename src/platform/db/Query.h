#pragma once
#include "platform/db/Field.h"
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

namespace db {

class Database;
class Transaction;
struct QueryHandles;

// A statement bound to a database and a transaction: named parameters ":VNAME" (one name may
// stand several times), reading rows and fields by name, executing. The rows read are kept,
// so the query can go back to its first row or on to its last one.
class Query {
public:
    explicit Query(Database* database = nullptr, Transaction* transaction = nullptr);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    void setDatabase(Database* database);
    void setTransaction(Transaction* transaction);
    Database* database() const { return database_; }
    Transaction* transaction() const { return transaction_; }

    // Off, the text is sent as written (":" is not a parameter mark), as PSQL blocks need.
    void setParamCheck(bool on) { paramCheck_ = on; }
    // On, the statement changes nothing a commit stores for the user (a procedure that only reads,
    // or moves a counter, which no transaction keeps; rows of a work table a screen fills only to
    // read them back): its transaction lost with the attachment lost no work by it. A statement
    // that is not a read counts as changing rows unless said so.
    void setStoresNothing(bool on) { storesNothing_ = on; }
    void setSQL(const QString& sql);
    const QString& sql() const { return sql_; }

    // Binds a value: text, whole numbers, doubles, bool, QDate, QDateTime, QTime,
    // QByteArray (binary blob); a null QVariant binds null. Names ignore case.
    Query& bind(const QString& name, const QVariant& value);
    // The same for a name written in the code, compared without making a string of it.
    Query& bind(const char* name, const QVariant& value);
    Query& bind(const char* name, QVariant&& value);
    Query& bindNull(const QString& name) { return bind(name, QVariant()); }
    QVariant param(const QString& name) const;
    const QStringList& paramNames() const { return paramNames_; }
    void clearParams();

    void prepare();
    void unprepare();
    // The access plan the engine chose for the statement (prepared when needed).
    QString plan();

    // Runs a SELECT (or a selectable procedure) and stands on its first row.
    void open();
    // Runs any statement; one that returns a single row (EXECUTE PROCEDURE, RETURNING)
    // leaves it readable as the current row.
    void exec();
    void close();
    // Rows changed by the last exec() (asked of the server when first read).
    int rowsAffected() const;

    bool active() const { return active_; }
    bool eof() const { return eof_; }
    bool isEmpty() const { return rows_.empty(); }
    void next();
    void first();
    void last();
    // Stands on the row of that index (the first is 0), reading on from the server as far as it;
    // past the last row it stands at the end (eof).
    void seek(int index);
    // Rows read so far (all of them after last()).
    int recordCount() const { return static_cast<int>(rows_.size()); }
    // Whether the server has no further row to send: every row of the result was read.
    bool allRead() const { return exhausted_; }

    int fieldCount() const { return static_cast<int>(columns_.size()); }
    const QString& fieldName(int index) const { return columns_.at(index); }
    Field field(int index) const;
    Field field(const QString& name) const;  // raises when the column does not exist
    bool hasField(const QString& name) const { return columnIndex_.contains(name.toUpper()); }

private:
    friend class Database;
    friend class Transaction;
    void releaseHandles();
    int paramIndex(QStringView name) const;
    int paramIndex(QLatin1StringView name) const;
    bool fetchOne();
    void closeCursor();
    void execute();
    void run();
    const std::vector<QVariant>& currentRow() const;

    Database* database_ = nullptr;
    Transaction* transaction_ = nullptr;
    QString sql_;
    bool paramCheck_ = true;
    bool storesNothing_ = false;
    QString preparedText_;
    QStringList paramNames_;       // distinct names, upper case, first-seen order
    std::vector<int> paramSlots_;  // for each "?" of the prepared text, its index in paramNames_
    std::vector<QVariant> values_;
    std::unique_ptr<QueryHandles> h_;
    QStringList columns_;
    QHash<QString, int> columnIndex_;
    std::vector<std::vector<QVariant>> rows_;
    int current_ = 0;
    bool active_ = false;
    bool eof_ = true;
    bool exhausted_ = true;
    mutable int rowsAffected_ = -1;
};

// Splits a statement's text into the text sent to the server ("?" for each ":NAME") and
// the names in order of appearance. Literals, quoted names and comments are left alone.
void parseParams(const QString& sql, QString& text, QStringList& names);

}  // namespace db
