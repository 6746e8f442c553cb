#pragma once
#include <QString>

class TCON_DB;

// Applies one structure-change script of the central service to the database at most once:
// the script runs in the connection's transaction and is recorded in DDL_APLICADO by its
// transaction number in the transaction that ends it; a failure rolls back that transaction and
// raises. A data statement that follows definitions of the script gets them committed first,
// since the engine cannot use a definition before its commit: what such a commit stored stays
// after a failure or a kill, unrecorded, and the script runs again when it comes again. Two
// workstations applying one script at once: the second waits for the first's record and then
// finds it applied.
class StructureScript {
public:
    enum class Outcome { Applied, AlreadyApplied };
    static Outcome apply(int trxdll, const QString& script, TCON_DB& conn);

private:
    static bool recorded(int trxdll, TCON_DB& conn);
    static bool record(int trxdll, TCON_DB& conn);
};
