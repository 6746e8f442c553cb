/*
 * Checks account keys through TCTAS_MAY for major accounts and TCTAS_AUX for sub-accounts, and
 * turns a failed check into an AppError, so a caller goes on only when the check passed.
 */
#include "finance/rules/JournalAccounts.h"
#include "finance/data/TCTAS.h"
#include "platform/base/AppError.h"

namespace {
const QString kInUse = "Error: LA CUENTA TIENE SUBCUENTAS O MOVIMIENTOS";
}

void JournalAccounts::checkLine(int kind, const QString& account, const QString& subAccount, TCON_DB& conn)
{
    // The major account is tested first, so when it is missing the message names it alone, not the
    // pair.
    if (!TCTAS_MAY::EXISTE(kind, account, conn))
        throw AppError("Error: NO EXISTE LA CUENTA DE MAYOR " + account);
    if (!TCTAS_AUX::EXISTE(kind, account, subAccount, conn))
        throw AppError("Error: NO EXISTE LA SUBCUENTA " + account + "-" + subAccount);
}

void JournalAccounts::checkAccountFree(int kind, const QString& account, TCON_DB& conn)
{
    if (TCTAS_MAY::EN_USO(kind, account, conn))
        throw AppError(kInUse);
}

void JournalAccounts::checkSubAccountFree(int kind, const QString& account, const QString& subAccount, TCON_DB& conn)
{
    if (TCTAS_AUX::EN_USO(kind, account, subAccount, conn))
        throw AppError(kInUse);
}
