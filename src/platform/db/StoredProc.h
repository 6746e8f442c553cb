#pragma once
#include "platform/db/Query.h"

namespace db {

// A stored procedure called by name: inputs bound by their declared names (unbound ones
// are null), outputs read by position or name after execProc(); a selectable procedure is
// opened with open() and read row by row.
class StoredProc {
public:
    StoredProc(Database* database, Transaction* transaction, const QString& name);

    StoredProc& bind(const QString& name, const QVariant& value);
    void execProc();
    void open();

    int outputCount() const { return query_.fieldCount(); }
    Field output(int index) const { return query_.field(index); }
    Field output(const QString& name) const { return query_.field(name); }
    Query& query() { return query_; }

private:
    void prepareCall(const QString& verb);

    Query query_;
    QString name_;
    QHash<QString, QVariant> inputs_;
};

}  // namespace db
