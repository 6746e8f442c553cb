#pragma once
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>

class TCON_DB;

// Statements the tests run to prepare and check their data.

// Runs a statement in the connection's transaction (no commit).
void execSql(TCON_DB& conn, const QString& sql, const QVariantMap& params = {});
// Runs a statement on a connection of its own to the database and commits it.
void execCommitted(const QString& database, const QString& sql, const QVariantMap& params = {});
// The first insert into the stored documents of the stamps (FAC_ELEC_DATOS) fails with "FALLA DE
// PRUEBA"; the ones after it go through: a store that fails once after the provider stamped.
void failFirstStampStore(const QString& database);
// The next `count` purchase headers stored (DEUDAS) find their series and entry folio taken just
// before by a workstation that numbers purchases by the highest folio stored, as an earlier build
// did: a purchase of supplier VIEJA committed under that folio.
void olderBuildTakesEntryFolios(const QString& database, int count);
// The first value of the first row, read on a connection of its own (so only committed data
// counts); null when there is no row.
QVariant readCommitted(const QString& database, const QString& sql, const QVariantMap& params = {});

// While one lives, readCommitted on its database reads every value on one connection, ending the
// read's transaction after each value, instead of attaching anew for each: for checks that read
// many values in a loop bounded in time. Only committed data counts, as on a connection of its own.
class ReadsOnOneConnection {
public:
    explicit ReadsOnOneConnection(const QString& database);
    ~ReadsOnOneConnection();
    ReadsOnOneConnection(const ReadsOnOneConnection&) = delete;
    ReadsOnOneConnection& operator=(const ReadsOnOneConnection&) = delete;

private:
    friend QVariant readCommitted(const QString&, const QString&, const QVariantMap&);
    QString database_;
    std::unique_ptr<TCON_DB> conn_;
    ReadsOnOneConnection* outer_;
};
