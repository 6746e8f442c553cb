#pragma once
#include "core/base/TCON_DB.h"
#include "platform/base/AppError.h"
#include "platform/db/DbError.h"
#include <QString>
#include <functional>
#include <memory>

// What supplier payments and supplier documents share: the payable's balance increase and the
// save that runs as one unit on a connection of its own.
namespace SupplierMovements {

using Connect = std::function<std::unique_ptr<TCON_DB>()>;

// A refusal shown as it is, not as an unexpected failure.
class Refusal : public AppError {
public:
    using AppError::AppError;
};

// Adds the amount to PAGADO of the supplier invoice's payable.
void addPaid(TCON_DB& conn, int cia, const QString& prov, const QString& folio, double amount);
// IMPORTE - PAGADO of the supplier invoice's payable as stored; raises when there is none.
double storedBalance(TCON_DB& conn, int cia, const QString& prov, const QString& folio);

// Runs work in one transaction of a new connection and commits it; a conflict with another
// workstation rolls back and runs the whole unit again, a few times at most. A refusal leaves
// as it is; any other failure as "ERROR INESPERADO : " + what a user reads of it (db::retold).
void save(const Connect& connect, const std::function<void(TCON_DB&)>& work);

}  // namespace SupplierMovements
