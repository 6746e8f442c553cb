#pragma once
#include <QString>
#include <QVariantMap>

class TCON_DB;

// Locks the rows that sql selects WITH LOCK, on the builder's connection until it commits or
// rolls back: another workstation's builder locking the same rows waits here, then reads what
// the holder committed. A holder that committed meanwhile ends the wait in a conflict, and the
// lock is taken again in a new transaction; each wait is bounded by the lock time-out, and a
// lock still held after a few tries raises the database's error.
void lockRows(TCON_DB& conn, const QString& sql, const QVariantMap& params);

// Gives up the connection's work and its locks. A connection that cannot roll back is broken,
// and has committed nothing either.
void rollBackQuietly(TCON_DB* conn) noexcept;
