#pragma once
#include <QString>
#include <QStringList>

namespace db {

class Database;
class Transaction;

// Runs SQL scripts: statements end with ";" or with the terminator a "SET TERM" names;
// comments and literals are honoured. Each statement is committed when it ends, as schema
// changes must be before the next statement uses them; "COMMIT" and "ROLLBACK" statements act
// on the transaction.
class Script {
public:
    Script(Database* database, Transaction* transaction);

    static QStringList split(const QString& script);
    void execute(const QString& script);

private:
    Database* database_;
    Transaction* transaction_;
};

}  // namespace db
