#pragma once
#include <QString>
#include <QVariant>
#include <QVariantMap>

class TCON_DB;

// Statements the tests run to prepare and check their data.

// Runs a statement in the connection's transaction (no commit).
void execSql(TCON_DB& conn, const QString& sql, const QVariantMap& params = {});
// Runs a statement on a connection of its own to the database and commits it.
void execCommitted(const QString& database, const QString& sql, const QVariantMap& params = {});
// The first value of the first row, read on a connection of its own (so only committed data
// counts); null when there is no row.
QVariant readCommitted(const QString& database, const QString& sql, const QVariantMap& params = {});
