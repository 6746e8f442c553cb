#include "finance/rules/TicketShares.h"
#include <algorithm>
#include <cmath>

namespace {

qint64 cents(double amount) { return std::max<qint64>(0, std::llround(amount * 100)); }

}  // namespace

QList<double> TicketShares::spread(const QList<double>& balances, double amount)
{
    qint64 rest = cents(amount);
    QList<double> shares;
    shares.reserve(balances.size());
    for (double balance : balances) {
        const qint64 share = std::min(cents(balance), rest);
        rest -= share;
        shares << double(share) / 100;
    }
    return shares;
}
