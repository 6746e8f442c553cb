#pragma once
#include <QHashFunctions>
#include <QString>
#include <memory>
#include <unordered_map>
#include <vector>

namespace db {

struct QueryHandles;

// The statements an attachment prepared that no query uses now, by the text sent to the server,
// so the next query of the same text runs without preparing it again, in any transaction of the
// attachment. A statement is used by one query at a time: a query takes it out and gives it back
// when it no longer needs it. Like the attachment, it belongs to one thread at a time.
class StatementCache {
public:
    // Idle statements kept at most; beyond that the one unused for longest is freed.
    static constexpr int kCapacity = 256;

    StatementCache();
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // A prepared statement of that text, or null when none is idle.
    std::unique_ptr<QueryHandles> take(const QString& text);
    // Keeps a prepared statement (its cursor closed) for the next query of its text; statements
    // that change the schema or the transaction, and those prepared before the last clear(), are
    // freed instead.
    void give(std::unique_ptr<QueryHandles> handles);
    // Frees every idle statement: the attachment closes or the schema changes. Statements
    // queries still hold are freed when they come back.
    void clear();
    int size() const { return count_; }
    // Stamped on a statement when it is prepared; clear() moves it on.
    quint64 generation() const { return generation_; }

    // Whether a statement of this kind may be kept.
    static bool keeps(unsigned kind);

private:
    void evictOldest();

    std::unordered_map<QString, std::vector<std::unique_ptr<QueryHandles>>> idle_;
    int count_ = 0;
    quint64 clock_ = 0;
    quint64 generation_ = 0;
};

}  // namespace db
