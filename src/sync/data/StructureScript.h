#pragma once
#include <QString>

class TCON_DB;

// Applies one structure-change script of the central service to the database at most once:
// the script runs whole in the connection's transaction, recorded in DDL_APLICADO by its
// transaction number, and is committed at its end; a failure rolls it back and raises. A data
// statement that follows definitions of the script gets them committed first, since the
// engine cannot use a definition before its commit. Two workstations applying one script at
// once: the second waits for the first and then finds it applied.
class StructureScript {
public:
    enum class Outcome { Applied, AlreadyApplied };
    static Outcome apply(int trxdll, const QString& script, TCON_DB& conn);

private:
    static bool recorded(int trxdll, TCON_DB& conn);
    static void forget(int trxdll, TCON_DB& conn);
};
