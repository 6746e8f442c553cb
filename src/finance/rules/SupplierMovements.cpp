/*
 * Holds the writing steps that supplier payments and supplier documents have in common. A caller
 * passes its work to save, and that work calls addPaid, and storedBalance where it needs the
 * result, on the connection it receives. Since a conflict repeats the work from the start, it must
 * leave no effect outside that connection.
 */
#include "finance/rules/SupplierMovements.h"
#include "platform/db/EngineErrors.h"
#include "platform/db/Query.h"

namespace SupplierMovements {

namespace {

constexpr int ATTEMPTS = 4;
constexpr int INVOICE = 1;

}  // namespace

void addPaid(TCON_DB& conn, int cia, const QString& prov, const QString& folio, double amount)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    // The database does the addition on the stored value, so no balance read earlier is written
    // back.
    q.setSQL("UPDATE CARTERA_PROV SET PAGADO=PAGADO+:VIMP WHERE CIA=:VCIA AND TIPO_DOC=:VTD AND CVE_PROV=:VPROV AND "
             "FOLIO=:VFOL ");
    q.bind("VIMP", amount).bind("VCIA", cia).bind("VTD", INVOICE).bind("VPROV", prov).bind("VFOL", folio);
    q.exec();
    if (q.rowsAffected() != 1)
        throw AppError("Error NO EXISTE FACTURA FAVOR DE VERIFICAR ... " + folio);
}

double storedBalance(TCON_DB& conn, int cia, const QString& prov, const QString& folio)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT IMPORTE-PAGADO FROM CARTERA_PROV WHERE CIA=:VCIA AND TIPO_DOC=:VTD AND CVE_PROV=:VPROV AND "
             "FOLIO=:VFOL");
    q.bind("VCIA", cia).bind("VTD", INVOICE).bind("VPROV", prov).bind("VFOL", folio);
    q.open();
    if (q.eof())
        throw AppError("Error NO EXISTE FACTURA FAVOR DE VERIFICAR ... " + folio);
    return q.field(0).asDouble();
}

void save(const Connect& connect, const std::function<void(TCON_DB&)>& work)
{
    try {
        for (int attempt = 1;; ++attempt) {
            auto conn = connect();
            try {
                inTransaction(*conn, true, [&] { work(*conn); });
                return;
            } catch (const std::exception& e) {
                // Conflicts on attempts 1 to 3 start over with a new connection; the fourth is
                // rethrown, as is any other error at once.
                if (!db::isConflict(e) || attempt == ATTEMPTS)
                    throw;
            }
        }
    } catch (const Refusal&) {
        // Must precede the general handler, which would add the prefix.
        throw;
    } catch (const std::exception& e) {
        throw db::retold(e, "ERROR INESPERADO : ");
    }
}

}  // namespace SupplierMovements
