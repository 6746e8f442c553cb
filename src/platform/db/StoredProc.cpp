/*
 * Calls a stored procedure by building a statement for the query it owns. Bound inputs wait in a
 * map until the call, when they are checked against the declared inputs and bound in declared
 * order. They stay there afterwards, so a later call uses them again unless rebound.
 */
#include "platform/db/StoredProc.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"

namespace db {

StoredProc::StoredProc(Database* database, Transaction* transaction, const QString& name)
        : query_(database, transaction), name_(name.trimmed().toUpper())
{
}

StoredProc& StoredProc::bind(const QString& name, const QVariant& value)
{
    inputs_.insert(name.trimmed().toUpper(), value);
    return *this;
}

void StoredProc::prepareCall(const QString& verb)
{
    Database* database = query_.database();
    if (!database || !query_.transaction())
        throw DbError("Procedimiento sin base de datos: " + name_);
    const QStringList& declared = database->procedureInputs(name_, query_.transaction());
    for (auto it = inputs_.cbegin(); it != inputs_.cend(); ++it)
        if (!declared.contains(it.key()))
            throw DbError("Parámetro no encontrado: " + it.key() + " en " + name_);
    QStringList marks;
    // Marks are numbered rather than named after the inputs: two inputs give "(:P0,:P1)", and none
    // gives no parentheses at all.
    for (int i = 0; i < declared.size(); ++i)
        marks << QString(":P%1").arg(i);
    const QString args = marks.isEmpty() ? QString() : "(" + marks.join(',') + ")";
    const QString quoted = "\"" + QString(name_).replace("\"", "\"\"") + "\"";
    query_.setSQL(verb + quoted + args);
    // An input nobody bound yields an invalid QVariant here, which binds null.
    for (int i = 0; i < declared.size(); ++i)
        query_.bind(QString("P%1").arg(i), inputs_.value(declared[i]));
}

void StoredProc::execProc()
{
    prepareCall("EXECUTE PROCEDURE ");
    query_.exec();
}

void StoredProc::open()
{
    prepareCall("SELECT * FROM ");
    query_.open();
}

}  // namespace db
