#include "platform/db/Database.h"
#include "platform/db/FbClient.h"
#include "platform/db/LostTransactions.h"
#include "platform/db/Query.h"
#include <QElapsedTimer>
#include <algorithm>
#include <ibase.h>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

using namespace Firebird;

namespace db {
namespace {

// Parameter lines of the form "name=value" as a database parameter block.
QByteArray databaseBlock(const QStringList& lines, bool create = false, int connectTimeout = 0)
{
    fb::Status st;
    IXpbBuilder* dpb = fb::util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    bool charset = false;
    for (const QString& line : lines) {
        const int eq = line.indexOf('=');
        const QString key = (eq < 0 ? line : line.left(eq)).trimmed().toLower();
        const QByteArray value = (eq < 0 ? QString() : line.mid(eq + 1)).toUtf8();
        if (key == "user_name" || key == "user")
            dpb->insertString(&st, isc_dpb_user_name, value.constData());
        else if (key == "password")
            dpb->insertString(&st, isc_dpb_password, value.constData());
        else if (key == "sql_role_name")
            dpb->insertString(&st, isc_dpb_sql_role_name, value.constData());
        else if (key == "lc_ctype") {
            dpb->insertString(&st, isc_dpb_lc_ctype, value.constData());
            charset = true;
        }
    }
    if (!charset)
        dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
    if (connectTimeout > 0)
        dpb->insertInt(&st, isc_dpb_connect_timeout, connectTimeout);
    if (create) {
        dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
        dpb->insertString(&st, isc_dpb_set_db_charset, "UTF8");
        dpb->insertInt(&st, isc_dpb_page_size, 8192);
    }
    QByteArray block(reinterpret_cast<const char*>(dpb->getBuffer(&st)), static_cast<int>(dpb->getBufferLength(&st)));
    dpb->dispose();
    return block;
}

// The parameter block with forced writes on or off.
QByteArray withForcedWrites(const QByteArray& block, bool on)
{
    fb::Status st;
    IXpbBuilder* dpb = fb::util()->getXpbBuilder(&st, IXpbBuilder::DPB,
                                                 reinterpret_cast<const unsigned char*>(block.constData()), block.size());
    dpb->insertInt(&st, isc_dpb_force_write, on ? 1 : 0);
    QByteArray result(reinterpret_cast<const char*>(dpb->getBuffer(&st)), static_cast<int>(dpb->getBufferLength(&st)));
    dpb->dispose();
    return result;
}

// The transactions lost and not rolled back yet, with the thread that uses them, how many times
// each one lost changed rows, and those whose owner takes such a loss up itself.
struct LostRegistry {
    struct Lost {
        Transaction* transaction;
        std::thread::id thread;
    };
    std::mutex mutex;
    std::vector<Lost> lost;
    std::unordered_map<const Transaction*, int> losses;
    std::unordered_set<const Transaction*> kept;
};

// Never freed: transactions of static objects may end after every static of this file.
LostRegistry& lostRegistry()
{
    static auto* registry = new LostRegistry;
    return *registry;
}

}  // namespace

void transactionLost(Transaction* transaction, bool workLost)
{
    LostRegistry& r = lostRegistry();
    const std::lock_guard lock(r.mutex);
    if (workLost)
        ++r.losses[transaction];
    std::erase_if(r.lost, [&](const LostRegistry::Lost& l) { return l.transaction == transaction; });
    r.lost.push_back({transaction, std::this_thread::get_id()});
}

void lossEnded(Transaction* transaction)
{
    LostRegistry& r = lostRegistry();
    const std::lock_guard lock(r.mutex);
    std::erase_if(r.lost, [&](const LostRegistry::Lost& l) { return l.transaction == transaction; });
}

void transactionGone(Transaction* transaction)
{
    lossEnded(transaction);
    LostRegistry& r = lostRegistry();
    const std::lock_guard lock(r.mutex);
    r.losses.erase(transaction);
    r.kept.erase(transaction);
}

void setKeeper(const Transaction* transaction, bool keeps)
{
    if (!transaction)
        return;
    LostRegistry& r = lostRegistry();
    const std::lock_guard lock(r.mutex);
    if (keeps)
        r.kept.insert(transaction);
    else
        r.kept.erase(transaction);
}

bool hasKeeper(const Transaction* transaction)
{
    LostRegistry& r = lostRegistry();
    const std::lock_guard lock(r.mutex);
    return r.kept.contains(transaction);
}

int losses(const Transaction& transaction)
{
    LostRegistry& r = lostRegistry();
    const std::lock_guard lock(r.mutex);
    const auto it = r.losses.find(&transaction);
    return it == r.losses.end() ? 0 : it->second;
}

QString workLostText(const QString& databaseName)
{
    return Database::serverOf(databaseName).isEmpty() ? kEngineWorkLost : kWorkLost;
}

void endLostTransactions()
{
    std::vector<Transaction*> mine;
    {
        LostRegistry& r = lostRegistry();
        const std::lock_guard lock(r.mutex);
        for (const LostRegistry::Lost& l : r.lost)
            if (l.thread == std::this_thread::get_id())
                mine.push_back(l.transaction);
    }
    for (Transaction* t : mine)
        t->endLoss();
}

Database::~Database()
{
    try {
        disconnect();
    } catch (...) {
    }
    for (Transaction* t : transactions_)
        t->database_ = nullptr;
    for (Query* q : queries_)
        q->database_ = nullptr;
}

IAttachment* Database::handle() const
{
    if (!attachment_)
        throw DbError("Base de datos no conectada");
    return attachment_;
}

QString Database::serverOf(const QString& name)
{
    const int colon = name.indexOf(':');
    // No colon, or a drive letter: a path the embedded engine opens.
    if (colon <= 1)
        return QString();
    return name.left(colon);
}

void Database::connect()
{
    if (attachment_)
        return;
    const QString server = serverOf(databaseName);
    const QByteArray block = databaseBlock(params, false, server.isEmpty() ? 0 : connectTimeout);
    const QByteArray name = databaseName.toUtf8();
    IProvider* provider = fb::master()->getDispatcher();
    QElapsedTimer waited;
    waited.start();
    try {
        fb::Status st;
        attachment_ = provider->attachDatabase(&st, name.constData(), block.size(),
                                               reinterpret_cast<const unsigned char*>(block.constData()));
    } catch (const FbException& e) {
        provider->release();
        // The client reports a silent server as a broken network request; say what happened.
        if (!server.isEmpty() && waited.elapsed() >= connectTimeout * 1000 - 500)
            throw DbError(kSilentServer + server, 0, isc_network_error);
        try {
            fb::raise(e);
        } catch (const DbError& failure) {
            // A server that is down, stopping or starting: said in Spanish, the engine's words kept apart.
            if (server.isEmpty() || !(failure.isConnectionLost() || failure.has(isc_login_error)))
                throw;
            std::vector<long> codes = failure.engineCodes();
            if (!failure.isConnectionLost())
                codes.insert(codes.begin(), isc_network_error);
            throw DbError(noServer(server), failure.sqlCode(), codes, failure.message());
        }
    }
    provider->release();
    lost_ = false;
}

void Database::reconnect()
{
    try {
        connect();
    } catch (const DbError& e) {
        if (serverOf(databaseName).isEmpty())
            throw;  // the embedded engine's own words: there is no server
        throw DbError(kNoServer, e.sqlCode(), e.engineCodes(), e.detail().isEmpty() ? e.message() : e.detail());
    }
}

// Closes the attachment's socket on this side without a word to the server. Freeing a
// statement, a cursor, a transaction or the attachment itself tells the server and waits for its
// answer, which a server that ended the attachment may never send; once cut, each of those calls
// fails at once and frees what the client kept.
void Database::cut(IAttachment* att)
{
    try {
        fb::Status st;
        att->cancelOperation(&st, fb_cancel_abort);
    } catch (const FbException&) {
    }
}

void Database::raise(const FbException& e)
{
    try {
        fb::raise(e);
    } catch (const DbError& failure) {
        if (!failure.isConnectionLost() || !attachment_)
            throw;
        // Nothing of the attachment can be used or ended on the server any more.
        IAttachment* att = std::exchange(attachment_, nullptr);
        lost_ = true;
        const bool embedded = serverOf(databaseName).isEmpty();
        if (!embedded)
            cut(att);
        for (Query* q : queries_)
            q->releaseHandles();
        for (Transaction* t : transactions_) {
            if (t->handle_) {
                const bool worked = t->worked_;
                t->forget();
                t->lost_ = true;
                t->workLost_ = worked;
                transactionLost(t, worked);
            }
        }
        procedureInputs_.clear();
        statements_.clear();
        try {
            fb::Status st;
            att->detach(&st);  // frees what the client keeps of it
        } catch (const FbException&) {
            att->release();
        }
        if (embedded)
            throw;  // no server was lost: the engine of this process says what ended it
        throw DbError(kNoServer, failure.sqlCode(), failure.engineCodes(), failure.message());
    }
}

void Database::disconnect()
{
    lost_ = false;
    for (Transaction* t : transactions_) {
        t->lost_ = t->workLost_ = t->unstored_ = false;
        lossEnded(t);
    }
    if (!attachment_)
        return;
    for (Query* q : queries_)
        q->releaseHandles();
    for (Transaction* t : transactions_) {
        if (t->inTransaction()) {
            try {
                t->rollback();
            } catch (const DbError&) {
                t->forget();
            }
        }
    }
    procedureInputs_.clear();
    statements_.clear();
    if (!attachment_) {  // a rollback found it lost and dropped it
        lost_ = false;
        return;
    }
    IAttachment* att = attachment_;
    attachment_ = nullptr;
    try {
        fb::Status st;
        att->detach(&st);
    } catch (const FbException& e) {
        att->release();
        fb::raise(e);
    }
}

void Database::ping()
{
    try {
        fb::Status st;
        handle()->ping(&st);
    } catch (const FbException& e) {
        raise(e);
    }
}

void Database::create(const QString& name, const QString& user, const QString& password, bool forcedWrites)
{
    const QByteArray path = name.toUtf8();
    IProvider* provider = fb::master()->getDispatcher();
    try {
        QByteArray block = databaseBlock({"user_name=" + user, "password=" + password}, true);
        if (!forcedWrites)  // a new database has them unless told otherwise
            block = withForcedWrites(block, false);
        fb::Status st;
        IAttachment* att = provider->createDatabase(&st, path.constData(), block.size(),
                                                    reinterpret_cast<const unsigned char*>(block.constData()));
        att->detach(&st);
    } catch (const FbException& e) {
        provider->release();
        fb::raise(e);
    }
    provider->release();
}

// Forced writes are a property a server changes through its services API; the embedded engine
// takes them from the attachment parameters instead.
void Database::setForcedWrites(const QString& name, const QString& user, const QString& password, bool on)
{
    const QByteArray path = name.toUtf8();
    IProvider* provider = fb::master()->getDispatcher();
    try {
        const QByteArray block = withForcedWrites(databaseBlock({"user_name=" + user, "password=" + password}), on);
        fb::Status st;
        IAttachment* att = provider->attachDatabase(&st, path.constData(), block.size(),
                                                    reinterpret_cast<const unsigned char*>(block.constData()));
        att->detach(&st);
    } catch (const FbException& e) {
        provider->release();
        fb::raise(e);
    }
    provider->release();
}

const QStringList& Database::procedureInputs(const QString& procedure, Transaction* tr)
{
    const QString key = procedure.toUpper();
    auto it = procedureInputs_.find(key);
    if (it != procedureInputs_.end())
        return *it;
    Query q(this, tr);
    q.setSQL("SELECT RDB$PARAMETER_NAME FROM RDB$PROCEDURE_PARAMETERS "
             "WHERE RDB$PROCEDURE_NAME = :VNAME AND RDB$PARAMETER_TYPE = 0 ORDER BY RDB$PARAMETER_NUMBER");
    q.bind("VNAME", key);
    q.open();
    QStringList names;
    for (; !q.eof(); q.next())
        names << q.field(0).asString().trimmed();
    return *procedureInputs_.insert(key, names);
}

void Database::schemaChanged()
{
    statements_.clear();
    procedureInputs_.clear();
}

void Database::remove(Transaction* t) { std::erase(transactions_, t); }
void Database::remove(Query* q) { std::erase(queries_, q); }

// ---------------------------------------------------------------------------

Transaction::Transaction(Database* database) { setDefaultDatabase(database); }

Transaction::~Transaction()
{
    if (handle_) {
        try {
            rollback();
        } catch (...) {
            forget();
        }
    }
    for (Query* q : queries_)
        q->transaction_ = nullptr;
    if (database_)
        database_->remove(this);
    transactionGone(this);
}

void Transaction::setDefaultDatabase(Database* database)
{
    if (database_ == database)
        return;
    if (database_)
        database_->remove(this);
    database_ = database;
    if (database_)
        database_->add(this);
}

void Transaction::start()
{
    if (handle_)
        throw DbError("La transacción ya está activa");
    if (!database_)
        throw DbError("Transacción sin base de datos");
    if (lost_)
        raiseLost();
    if (workLost_)
        refuseLostWork();
    if (database_->lost())
        database_->reconnect();
    // The parameter block is built again only when the parameters change.
    if (tpb_.isEmpty() || tpbParams_ != params) {
        tpb_ = parameterBlock(params);
        tpbParams_ = params;
    }
    try {
        fb::Status st;
        handle_ = database_->handle()->startTransaction(&st, tpb_.size(),
                                                        reinterpret_cast<const unsigned char*>(tpb_.constData()));
    } catch (const FbException& e) {
        database_->raise(e);
    }
    unstored_ = false;  // the unit lost before is over: this is the next one
}

QByteArray Transaction::parameterBlock(const QStringList& params)
{
    QByteArray tpb(1, static_cast<char>(isc_tpb_version3));
    static const QHash<QString, char> codes = {{"read_committed", isc_tpb_read_committed},
                                               {"rec_version", isc_tpb_rec_version},
                                               {"no_rec_version", isc_tpb_no_rec_version},
                                               {"wait", isc_tpb_wait},
                                               {"nowait", isc_tpb_nowait},
                                               {"concurrency", isc_tpb_concurrency},
                                               {"consistency", isc_tpb_consistency},
                                               {"read", isc_tpb_read},
                                               {"write", isc_tpb_write}};
    for (const QString& p : params) {
        const QString name = p.section('=', 0, 0).trimmed().toLower();
        if (name == "lock_timeout") {
            bool ok = false;
            const qint32 seconds = p.section('=', 1).trimmed().toInt(&ok);
            if (!ok || seconds < 1)
                throw DbError("Parámetro de transacción desconocido: " + p);
            tpb.append(static_cast<char>(isc_tpb_lock_timeout));
            tpb.append(static_cast<char>(sizeof seconds));
            for (unsigned i = 0; i < sizeof seconds; ++i)
                tpb.append(static_cast<char>((seconds >> (8 * i)) & 0xFF));
            continue;
        }
        auto it = codes.find(name);
        if (it == codes.end())
            throw DbError("Parámetro de transacción desconocido: " + p);
        tpb.append(*it);
    }
    return tpb;
}

ITransaction* Transaction::handle()
{
    if (!handle_)
        start();
    return handle_;
}

void Transaction::closeCursors()
{
    for (Query* q : queries_)
        q->close();
}

// Ends (or, retaining, renews) the running transaction with one of the client's calls. One that
// meets the loss of its attachment is over, whichever the call (endLostUnit).
void Transaction::finish(void (ITransaction::*call)(ThrowStatusWrapper*), bool ends, bool commits)
{
    if (!handle_)
        throw DbError("La transacción no está activa");
    if (ends) {
        closeCursors();
        // A cursor that found the attachment ended dropped the transaction with it.
        if (!handle_)
            endLostUnit(commits);
    }
    try {
        fb::Status st;
        (handle_->*call)(&st);
        worked_ = false;
        if (ends)
            handle_ = nullptr;
        // Statements prepared while a schema change was pending describe the schema before it.
        if (std::exchange(changedSchema_, false) && database_)
            database_->schemaChanged();
    } catch (const FbException& e) {
        if (!database_)
            fb::raise(e);
        try {
            database_->raise(e);
        } catch (const DbError&) {
            if (lost_ && (ends || commits))
                endLostUnit(commits);
            throw;
        }
    }
}

// The unit met the loss of its attachment as it ended: it is over, the failure telling its owner
// that nothing of it was stored. A commit that lost rows the unit had changed says that what was
// captured was not kept, and so does every later commit of it (refuseLostWork).
void Transaction::endLostUnit(bool commits)
{
    const bool workLost = std::exchange(workLost_, false);
    if (std::exchange(lost_, false))
        lossEnded(this);
    if (commits && workLost)
        refuseLostWork();
    raiseLost();
}

void Transaction::commit()
{
    if (workLost_ || unstored_)
        refuseLostWork();
    if (std::exchange(lost_, false)) {
        lossEnded(this);
        raiseLost();
    }
    finish(&ITransaction::commit<ThrowStatusWrapper>, true, true);
}

void Transaction::commitRetaining()
{
    if (workLost_ || unstored_)
        refuseLostWork();
    if (lost_)
        raiseLost();
    finish(&ITransaction::commitRetaining<ThrowStatusWrapper>, false, true);
}

// A transaction lost with its attachment was rolled back by the server.
void Transaction::rollback()
{
    // Whatever it lost, its owner knows: it starts over.
    const bool unstored = std::exchange(unstored_, false);
    const bool workLost = std::exchange(workLost_, false);
    if (std::exchange(lost_, false)) {
        lossEnded(this);
        return;
    }
    if (workLost || unstored)
        return;  // its loss was ended already and nothing ran since
    try {
        finish(&ITransaction::rollback<ThrowStatusWrapper>, true, false);
    } catch (const DbError& e) {
        if (!e.isConnectionLost())
            throw;
    }
}

void Transaction::rollbackRetaining()
{
    if (lost_ || workLost_ || unstored_) {
        rollback();
        return;
    }
    finish(&ITransaction::rollbackRetaining<ThrowStatusWrapper>, false, false);
}

// The failure that met the loss reached the user. Rows it changed stay lost for its next statement
// or commit, unless its owner takes that loss up itself.
void Transaction::endLoss()
{
    if (!std::exchange(lost_, false))
        return;
    lossEnded(this);
    if (hasKeeper(this))
        workLost_ = false;
}

void Transaction::raiseLost()
{
    const bool embedded = database_ && Database::serverOf(database_->databaseName).isEmpty();
    throw DbError(embedded ? kEngineEnded : kNoServer, 0, isc_lost_db_connection);
}

// Rows it changed were lost with the attachment and its owner did not roll it back: it ends here
// (nothing runs in it since the loss). Its commits keep saying so, for nothing of it is stored,
// until its owner rolls it back or its next statement starts a new one.
void Transaction::refuseLostWork()
{
    workLost_ = false;
    unstored_ = true;
    if (std::exchange(lost_, false))
        lossEnded(this);
    throw WorkLost(database_ ? workLostText(database_->databaseName) : kWorkLost);
}

void Transaction::forget()
{
    if (handle_)
        handle_->release();
    handle_ = nullptr;
    changedSchema_ = false;
    worked_ = false;
}

void Transaction::remove(Query* q) { std::erase(queries_, q); }

void shutdownClient()
{
    IProvider* provider = fb::master()->getDispatcher();
    try {
        fb::Status st;
        provider->shutdown(&st, 10000, fb_shutrsn_app_stopped);
    } catch (const FbException& e) {
        provider->release();
        fb::raise(e);
    }
    provider->release();
}

}  // namespace db
