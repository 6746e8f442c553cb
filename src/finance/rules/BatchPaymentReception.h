#pragma once
#include "core/base/RowTypes.h"
#include "core/base/TIBQ_CONV.h"
#include "sales/records/TVENTAGRAL.h"
#include <QDateTime>
#include <QList>
#include <QStringList>
#include <functional>
#include <memory>

class TCON_DB;
namespace db {
class Query;
}

// One payment batch as the batch reception screen works it: opened at the server's instant for
// one workstation and user, filled from a route, a set of documents or a payment file, shown,
// checked against the amount received to the cent, and processed line by line.
class BatchPaymentReception {
public:
    using Connect = std::function<std::unique_ptr<TCON_DB>()>;

    struct Run {
        QString pv;  // the computer name
        int idUser = 0;
        QString warehouse;  // the run's default warehouse
    };

    // Opens a new batch on conn (the screen's connection); connect makes the connections of the
    // fills and of the processing.
    BatchPaymentReception(TCON_DB& conn, Connect connect, const Run& run);

    const QDateTime& idFecha() const { return idFecha_; }
    const Run& run() const { return run_; }
    const TLIST_DATOS_CVE& paymentTypes() const { return paymentTypes_; }
    const TLIST_DATOS_CVE& currencies() const { return currencies_; }
    // The payment type id of a combo text; raises "No existe TIPO PAGO seleccionado" for a text
    // that is none of its entries.
    int paymentTypeOf(const QString& comboText) const;
    // The batch data of a fill: payment type and instant, and the batch key.
    TMapString datoPago(int paymentType, const QDateTime& paymentInstant) const;

    // Each fill is one transaction on a connection of its own, committed whole or rolled back
    // whole with "Error AL GENERAR INFORMACION APARTIR DE RUTA:" + the reason.
    void fillFromRoute(int routeId, const TMapString& dato);
    void fillFromDocuments(const QList<TVENTAGRAL>& documents, const TMapString& dato);
    // A payment file on the screen's connection, committed whole; a load stopped by an error
    // adds nothing. The load's messages.
    QStringList loadFile(const QString& path, const TMapString& dato);

    // Commits the screen's connection and opens the batch view ordered by a view column.
    void view(db::Query& rows, const QString& orderBy);
    // The sum of the waiting lines' amounts.
    double totalXPagar() const;
    // "OK" when the typed amount (thousands separators allowed) equals the total to the cent,
    // else "NOTOK".
    static QString check(double totalXPagar, const QString& typed);

    // Removes a line from the batch and commits.
    void remove(int ctrl);
    // Applies the waiting lines with an amount, rows being the batch view in its displayed order;
    // the messages: "PAGO CTRL: " + position for each line tried, then its failure lines. Raises
    // "No coincide el total a pagar con el detalle de los pagos ..." when the typed amount does not
    // match the total.
    QStringList process(const TListMapString& rows, const QString& typed);
    // The application of process on a connection given, for a batch of any workstation.
    static QStringList applyWaiting(const Run& run, const QDateTime& idFecha, const TListMapString& rows, TCON_DB& own);

    // A line's row colour as a Windows colour number (-1: the grid's own): with an amount and
    // waiting, with an amount and applied, or without an amount.
    static constexpr int WAITING_COLOUR = 0xF0F6F8, APPLIED_COLOUR = 0xACE2E6, NO_AMOUNT_COLOUR = 0xBBB9FD;
    static int lineColour(const TMapString& row);

private:
    void fill(const std::function<void(TCON_DB&)>& work);

    TCON_DB& conn_;
    Connect connect_;
    Run run_;
    QDateTime idFecha_;
    TLIST_DATOS_CVE paymentTypes_, currencies_;
};
