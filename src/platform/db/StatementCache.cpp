/*
 * Keeps idle prepared statements by their text and hands them to one query at a time. Ownership
 * moves out with take() and back with give(), so a statement in use is not in the map. A use clock
 * picks what to free when full, and a generation number tells apart statements prepared before the
 * last clear().
 */
#include "platform/db/StatementCache.h"
#include "platform/db/QueryHandles.h"
#include <ibase.h>

namespace db {

StatementCache::StatementCache() = default;
StatementCache::~StatementCache() = default;

bool StatementCache::keeps(unsigned kind)
{
    switch (kind) {
    case isc_info_sql_stmt_select:
    case isc_info_sql_stmt_select_for_upd:
    case isc_info_sql_stmt_insert:
    case isc_info_sql_stmt_update:
    case isc_info_sql_stmt_delete:
    case isc_info_sql_stmt_exec_procedure:
    case isc_info_sql_stmt_savepoint:
        return true;
    default:
        return false;
    }
}

std::unique_ptr<QueryHandles> StatementCache::take(const QString& text)
{
    auto it = idle_.find(text);
    if (it == idle_.end())
        return nullptr;
    // No empty list stays in the map, so back() is valid here.
    std::unique_ptr<QueryHandles> handles = std::move(it->second.back());
    it->second.pop_back();
    if (it->second.empty())
        idle_.erase(it);
    --count_;
    return handles;
}

void StatementCache::give(std::unique_ptr<QueryHandles> handles)
{
    if (!handles || !handles->statement || !keeps(handles->kind) || handles->generation != generation_)
        return;  // freed here
    // An idle statement must hold no open cursor, or its next query would meet the old result.
    handles->closeCursor();
    handles->lastUse = ++clock_;
    idle_[handles->text].push_back(std::move(handles));
    if (++count_ > kCapacity)
        evictOldest();
}

void StatementCache::evictOldest()
{
    // The end iterator means no candidate yet; index counts only once one is found.
    auto oldest = idle_.end();
    std::size_t index = 0;
    for (auto it = idle_.begin(); it != idle_.end(); ++it)
        for (std::size_t i = 0; i < it->second.size(); ++i)
            if (oldest == idle_.end() || it->second[i]->lastUse < oldest->second[index]->lastUse) {
                oldest = it;
                index = i;
            }
    if (oldest == idle_.end())
        return;
    oldest->second.erase(oldest->second.begin() + static_cast<std::ptrdiff_t>(index));
    if (oldest->second.empty())
        idle_.erase(oldest);
    --count_;
}

void StatementCache::clear()
{
    idle_.clear();
    count_ = 0;
    // Statements still out carry the old number, so give() frees them.
    ++generation_;
}

}  // namespace db
