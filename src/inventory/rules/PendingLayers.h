#pragma once
#include "inventory/records/TOBJ_INV_PEPS.h"
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>

class TCON_DB;
namespace db {
class Query;
}

// A document's layer work made durable between the document's commit and the layers' commit.
// The document records its layer rows in its own transaction (record); after its commit the
// layer poster applies them and deletes the record in the layers' transaction
// (TINV_PEPS::EXEC_PENDIENTE). Whatever a kill, a crash or a failure left recorded is posted by
// recover, at start-up and every minute, once: a record is gone as soon as its layers are in.
class PendingLayers {
public:
    // One document whose layers are still to be posted.
    struct Entry {
        qint64 lote = 0;
        qint16 docTipo = 0;
        QString docSerie;
        qint64 docFolio = 0;
        QString vale;  // the first row's document reference
        QDateTime fecha;
        QString pventa;  // the workstation that recorded it
        int intentos = 0;
        QString error;  // the last failed pass, if any
    };

    PendingLayers();
    ~PendingLayers();
    PendingLayers(const PendingLayers&) = delete;
    PendingLayers& operator=(const PendingLayers&) = delete;

    // Records the rows in the document's transaction (not committed); returns the record's number.
    qint64 record(TCON_DB& document, const TLIST_INV_PEPS& rows);
    // Posts every record at least minAgeSeconds old by the server's clock, oldest first, on a
    // connection of its own; each one posted is written to LOGS_ERRORS. Returns how many it posted.
    static int recover(const QString& name, const QString& line1, const QString& line2, int minAgeSeconds);
    // The documents whose layers are pending, oldest first.
    static QList<Entry> list(TCON_DB& conn);

    // The rows as the record keeps them, and back.
    static QByteArray encode(const TLIST_INV_PEPS& rows);
    static TLIST_INV_PEPS decode(const QByteArray& text);

private:
    std::unique_ptr<db::Query> insert_;  // kept prepared while the document's connection lasts
};
