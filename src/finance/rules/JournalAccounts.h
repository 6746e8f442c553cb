#pragma once
#include <QString>

class TCON_DB;

// What the journals' catalog and lines must keep: a line charges a sub-account of its own
// journal, and an account in use keeps its key. Each check raises the refusal's message.
class JournalAccounts {
public:
    static void checkLine(int kind, const QString& account, const QString& subAccount, TCON_DB& conn);
    // The major account has no sub-accounts and no lines, so it may be deleted or rekeyed.
    static void checkAccountFree(int kind, const QString& account, TCON_DB& conn);
    // No line charges the sub-account, so it may be deleted or rekeyed.
    static void checkSubAccountFree(int kind, const QString& account, const QString& subAccount, TCON_DB& conn);
};
