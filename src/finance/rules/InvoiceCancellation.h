#pragma once
#include "core/base/RowTypes.h"
#include <QString>
#include <functional>
#include <memory>

class TCON_DB;
namespace db {
class Query;
}

// Cancels an open invoice in the books: its receivable and sale go to status 5, its payments
// not yet in a cash cut stay out of every cut, the tickets it was issued for are released, the
// goods of a direct invoice go back into stock and into the layers its exit took, and it leaves
// the routes it was on. An invoice that CFDI in force relate (RelatingCfdi: credit notes that
// credit it, payment documents that pay it) is not cancelled: they are cancelled first. Each
// cancellation is one transaction on a connection of its own; the layer work is recorded in it and
// posted after the commit.
class InvoiceCancellation {
public:
    using Connect = std::function<std::unique_ptr<TCON_DB>()>;

    struct Session {
        int cia = 1;
        QString warehouse;  // the run's local warehouse, recorded on the movements
        int user = 0;
    };

    // One invoice of the list.
    struct Invoice {
        QString serie;
        int folio = 0;
        QString warehouse;  // FAC_ALM
        int tipoFac = 0;    // 1: a service invoice
    };

    // %1: the invoice as series-folio; %2: its notes in force with what each credits.
    static inline const QString kNotesInForce =
        "Error: LA FACTURA %1 TIENE NOTAS DE CREDITO VIGENTES: %2. CANCELELAS ANTES DE CANCELAR LA FACTURA";
    // The same with payment documents among them: %2 lists them by kind (RelatingCfdi::listed).
    static inline const QString kCfdiInForce =
        "Error: LA FACTURA %1 TIENE CFDI VIGENTES QUE LA RELACIONAN: %2. CANCELELOS ANTES DE CANCELAR LA FACTURA";

    InvoiceCancellation(Connect connect, Session session);

    // Opens the company's open invoices, newest folio first, with their customer, exit folio,
    // balance ("DIF") and "DIAS" past their due date by the server's date.
    static void openList(int cia, db::Query& rows, TCON_DB& conn);
    static Invoice invoiceOf(const TMapString& row);
    static QString question(const Invoice& invoice);

    // Runs the service or the goods cancellation by the invoice's kind; what to show after it,
    // empty when it all went well.
    QString cancel(const Invoice& invoice);
    // The goods cancellation; the exit folio is not used.
    QString CANCELAR_FAC(int VFOL, int VSAL, const QString& valm, const QString& vserie);
    QString CANCELAT_FAC_SERV(int VFOL, const QString& valm, const QString& VSERIE);

private:
    QString run(const Invoice& invoice, bool goods);

    Connect connect_;
    Session session_;
};
