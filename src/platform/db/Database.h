#pragma once
#include "platform/db/StatementCache.h"
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace Firebird {
class FbException;
class IAttachment;
class ITransaction;
class ThrowStatusWrapper;
}  // namespace Firebird

namespace db {

class Transaction;
class Query;

// One attachment to a Firebird database. A name that is a plain path is opened by the
// embedded engine; "host:path" or "host/port:path" reaches a server.
// Params holds the connection's parameter lines ("user_name=SYSDBA", "password=...").
// Statements its queries prepared stay prepared while it is connected, for the next query of the
// same text (StatementCache). One thread at a time uses it and its transactions and queries.
// An attachment the server ended (a restart, an administrator) is dropped with its transactions
// and statements, its socket closed first so that nothing waits for an answer from the server;
// the next transaction attaches again with the same name and parameters, and a
// statement that found it ended as the first of its transaction runs again on the new one. A
// transaction that was running when it was lost is over: its statements raise kNoServer until it
// is rolled back, so no part of a unit is ever run again on its own. One that had changed rows
// never stores what comes after the loss alone: until its owner rolls it back, its commit, and its
// next statement once the loss was ended (endLostTransactions), are refused with WorkLost and end
// it (LostTransactions.h); a commit that meets the loss itself is refused the same way, and no later
// commit of such a unit answers as if it were stored (Transaction::unstored).
class Database {
public:
    // Seconds a server may take to answer a connection before it counts as not answering.
    static inline int connectTimeout = 10;
    // The server part of a database name ("host" or "host/port"); empty for a local path.
    static QString serverOf(const QString& name);

    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    QString databaseName;
    QStringList params;
    Transaction* defaultTransaction = nullptr;
    // When set, each statement prepared on the attachment leaves its text and the engine's
    // plan for it in plans (for the benchmarks).
    bool collectPlans = false;
    QStringList plans;

    // Raises DbError; a server that does not answer within connectTimeout is reported as
    // "NO RESPONDE EL SERVIDOR DE BASE DE DATOS: " followed by the server, one that is down,
    // stopping or starting as noServer(server) with the engine's words as detail.
    void connect();
    void disconnect();
    bool connected() const { return attachment_ != nullptr; }
    // The server ended the attachment; the next transaction attaches again.
    bool lost() const { return lost_; }
    // Asks the server whether the attachment still stands; raises DbError when it does not.
    void ping();
    Firebird::IAttachment* handle() const;

    // Creates a new, empty database in dialect 3 with UTF8 as its character set.
    static void create(const QString& name, const QString& user, const QString& password, bool forcedWrites = true);
    // Switches a database's forced writes (each page written to the disk before the engine goes
    // on) on or off. Embedded databases only; nobody else may be attached.
    static void setForcedWrites(const QString& name, const QString& user, const QString& password, bool on);

    // Input parameter names of a stored procedure, in declaration order (cached).
    const QStringList& procedureInputs(const QString& procedure, Transaction* tr);

private:
    friend class Transaction;
    friend class Query;
    friend class Script;
    void add(Transaction* t) { transactions_.push_back(t); }
    void remove(Transaction* t);
    void add(Query* q) { queries_.push_back(q); }
    void remove(Query* q);
    // The schema changed on this attachment: what was learnt of it is forgotten.
    void schemaChanged();
    // Raises a failure of a call on the attachment as DbError; one that says the attachment is
    // gone drops it first and reads kNoServer, with the engine's words as its detail, unless the
    // embedded engine ended it: then the engine's words are the text.
    [[noreturn]] void raise(const Firebird::FbException& e);
    // Attaches again after a loss, once; raises kNoServer when the server cannot be reached, the
    // embedded engine's own failure as it is.
    void reconnect();
    // Closes a server attachment's socket on this side, telling the server nothing.
    static void cut(Firebird::IAttachment* att);

    Firebird::IAttachment* attachment_ = nullptr;
    bool lost_ = false;
    std::vector<Transaction*> transactions_;
    std::vector<Query*> queries_;
    QHash<QString, QStringList> procedureInputs_;
    StatementCache statements_;
};

// A transaction on one database. Params are the transaction's parameter names
// ("read_committed", "rec_version", "wait", "nowait", "concurrency", "read", "write", ...)
// and "lock_timeout=N": a wait for another transaction's lock ends after N seconds.
// It starts on the first statement that needs it; committing or rolling back closes the
// open result sets of the queries that run in it, as the retaining forms do not.
class Transaction {
public:
    explicit Transaction(Database* database = nullptr);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    QStringList params;

    void setDefaultDatabase(Database* database);
    Database* defaultDatabase() const { return database_; }

    void start();
    // Running, or lost with its attachment and not rolled back or refused yet.
    bool inTransaction() const { return handle_ != nullptr || lost_ || workLost_; }
    // Rows it changed were lost with the attachment and a commit said so (WorkLost); nothing ran
    // since: nothing of the unit is stored, and each commit of it is refused the same way until
    // its owner rolls it back or runs its next statement.
    bool unstored() const { return unstored_; }
    void commit();
    void commitRetaining();
    // Rolled back by its owner, whichever form, a transaction lost with its attachment starts over.
    void rollback();
    void rollbackRetaining();

    // The running transaction, started when needed.
    Firebird::ITransaction* handle();

private:
    friend class Query;
    friend class Database;
    friend void endLostTransactions();
    void add(Query* q) { queries_.push_back(q); }
    void remove(Query* q);
    void closeCursors();
    void finish(void (Firebird::ITransaction::*call)(Firebird::ThrowStatusWrapper*), bool ends, bool commits);
    [[noreturn]] void endLostUnit(bool commits);
    void forget();   // the attachment is gone: drop the handle without a call
    void endLoss();  // the failure reached the user: ends the loss, not a loss of work
    [[noreturn]] void raiseLost();
    [[noreturn]] void refuseLostWork();
    static QByteArray parameterBlock(const QStringList& params);

    Database* database_ = nullptr;
    Firebird::ITransaction* handle_ = nullptr;
    std::vector<Query*> queries_;
    QStringList tpbParams_;  // the parameters tpb_ was built from
    QByteArray tpb_;
    bool changedSchema_ = false;  // ran a schema change not yet committed or rolled back
    bool lost_ = false;           // its attachment was lost while it ran
    bool worked_ = false;         // changed rows not yet committed or rolled back
    bool workLost_ = false;       // rows it changed were lost with the attachment: refused until rolled back
    bool unstored_ = false;       // refused so (WorkLost) and nothing ran since: its commits are refused
};

// Ends the client's work before the process ends: open attachments are closed and the
// embedded engine's threads are stopped and waited for.
void shutdownClient();

}  // namespace db
