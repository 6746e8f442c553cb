#pragma once
#include <QList>

// How an amount paid or credited on an invoice made from tickets reaches its tickets: in the
// order given (the tickets' series and folio), each ticket takes what it owes, at cents, until the
// amount runs out, so the oldest tickets are settled first. No ticket takes more than it owes nor
// less than 0, and the shares add up to the amount to the cent unless the tickets owe less, in
// which case each takes all it owes.
namespace TicketShares {
QList<double> spread(const QList<double>& balances, double amount);
}
