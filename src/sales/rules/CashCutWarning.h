#pragma once
#include <QString>

class TCON_DB;

// What a sale screen tells the cashier at opening when the till still holds sales of an
// earlier day that no cash cut took.
namespace CashCutWarning {

// "EXISTEN VENTAS SIN CORTE DE CAJA DESDE EL " + the date (dd/mm/yyyy) of the oldest sale of
// point of sale pv with an open payment, when that date is not the server's today; else empty.
QString message(TCON_DB& conn, const QString& pv);

}  // namespace CashCutWarning
