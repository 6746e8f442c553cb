#pragma once
#include "core/base/KeptWork.h"
#include "core/base/RowTypes.h"
#include "core/base/TIBQ_CONV.h"
#include "core/records/TMATERIA.h"
#include "finance/records/PurchaseRecords.h"
#include "inventory/records/TOBJ_INV_PEPS.h"
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class TCON_DB;
namespace db {
class Query;
}

// The capture of one supplier invoice: the header the user names, the lines added into the
// purchase connection's open transaction (the capture's own, until a partial save, a save or
// CANCELAR), their prices and totals, and the two saves. The catalog connection answers the
// lists and the supplier's currency and rates.
//
// Operations raise AppError with the text the user is shown when they stop; the save's own
// failures are raised as "ERROR INESPERADO, NO SE GUARDARON LOS DATOS. " + the reason, after
// the purchase connection was rolled back.
class InvoiceCapture {
public:
    using Connect = std::function<std::unique_ptr<TCON_DB>()>;
    // A Yes/No question; true for Yes.
    using Ask = std::function<bool(const QString& question)>;

    struct Session {
        int cia = 1;
        int idUser = 0;
        QString login;
        QString warehouse;    // the run's default warehouse
        TMapString settings;  // the run's settings dictionary ("RFC_CIA", "CN")
    };

    // What the header boxes hold.
    struct Header {
        QString proveedor;  // supplier key
        QString factura;
        QString serie;
        QString folio;  // entry folio as shown
        bool porFolio = false;
        QDateTime recepcion;
        QDate fechaFactura;
        QDate vencimiento;
        QString almacen;
        int moneda = 0;
        QString tipoCambio = "1";
        int tipoPago = 0;  // 0 cash, 1 credit
        bool afectarInventario = true;
        bool actualizarPrecioVenta = false;
        bool precioVenta1 = true, precioVenta2 = true, precioVenta3 = true;
    };

    // The totals of the last recalculation, rounded to cents.
    struct Totals {
        double subtotal = 0;  // before the discount, without taxes
        double descuento = 0;
        double subtotal2 = 0;
        double iva = 0;
        double ieps = 0;
        double total = 0;
    };

    // The purchase "CONTINUAR" found: its status (-1 none) and the message to show.
    struct Opened {
        int status = -1;
        QString message;
    };

    // Messages of a save in the order they are shown; saved is false when the user declined.
    struct Saved {
        bool saved = false;
        QStringList messages;
    };

    // The lines a screen shows of the open invoice, each with the LINE_COLUMNS of its row.
    using ScreenLines = std::function<QList<QVariantMap>()>;

    InvoiceCapture(Connect connect, Session session, Ask ask);
    ~InvoiceCapture();
    InvoiceCapture(const InvoiceCapture&) = delete;
    InvoiceCapture& operator=(const InvoiceCapture&) = delete;

    // The screen whose lines a capture takes up again after its transaction was lost.
    void setScreenLines(ScreenLines lines) { screenLines_ = std::move(lines); }
    // Every operation starts here. The server ended the capture's transaction (a restart, an
    // administrator) since the capture last worked in it: the lines written since the last commit
    // are gone from the database. The stored purchase is read again in a new transaction and, while
    // it may still be captured, its lines are written again whole as the screen shows them; with no
    // screen the capture ends as CANCELAR ends it.
    void takeUp();

    TCON_DB& catalogConnection() { return *catalog_; }
    TCON_DB& purchaseConnection() { return *purchase_; }
    const Session& session() const { return session_; }

    // Lists of the header, on the catalog connection.
    const TLIST_DATOS_CVE& suppliers() const { return suppliers_; }
    TListMapString warehouses();
    TListMapString currencies();
    // "AFECTAR INVENTARIO" may be unticked by this user.
    bool inventoryChoiceAllowed() const { return inventoryChoice_; }
    double allowedMargin() const { return margin_; }
    QDateTime serverNow();

    // The key of a name of the supplier list; raises "No existe PROVEEDOR seleccionado".
    QString supplierKey(const QString& name) const;
    // The currency a supplier invoices in; 0 when it has no row or no value.
    int supplierCurrency(const QString& supplier);
    // 1 for currency 0; else the rate stored for that day, or 1 when none is.
    double rateFor(int currency, const QDate& day);

    // "CONTINUAR": opens the capture of the header's invoice and fills the header from what
    // is stored. After it the supplier, invoice, series and folio stay those of the capture.
    Opened continuar(Header& header);
    bool capturing() const { return open_.has_value(); }
    bool editable() const { return open_ && open_->editable; }

    // The line query and its parameters (company, the capture's supplier and invoice).
    static const QString LINE_QUERY;
    // Every column of DET_COMPRA: a line is written whole.
    static const QStringList LINE_COLUMNS;
    QVariantMap lineParams() const;
    void openLines(db::Query& query);

    // Enter in the code box: the one product whose barcode begins with the code becomes a line
    // with quantity and price 0. Returns the message to show ("" when none).
    QString addByBarcode(const QString& code);
    // The products picked in the search, each as a new line.
    void addProducts(const QList<TMATERIA>& products);

    // The priced fields of a line row (the line query's fields): from PRECIO_SD less the
    // discount with taxes added when prices are typed without taxes, else from PRECIO.
    QVariantMap priceLine(const QVariantMap& row, bool pricesWithoutTaxes);

    const Totals& totals() const { return totals_; }
    const Totals& recalculate();

    // The counter-price simulation the save takes sale prices from.
    QList<TDETALLE_COMPRA>& simulation() { return simulation_; }
    // "LLENAR": the simulation becomes one record per line of the invoice as it stands.
    void fillSimulation();
    // "Simular": the six margins (1.1, 1.2, 2.1, 2.2, 3.1, 3.2) with the invoice's subtotal and
    // discount, all as typed or shown (thousands separators aside). A text that is no number
    // raises its conversion message and changes nothing.
    void simulate(const QStringList& margins, const QString& subtotal, const QString& discount);
    // The three sale prices of a layer row from the simulation record of its line and product
    // (the last one when several match); false when there is none.
    bool GET_PRECIOS_MOST(TOBJ_INV_PEPS& MAT_PEPS) const;

    // "GUARDAR PARCIALMENTE": header with status 10 and the lines committed.
    QString partialSave(Header& header);
    // "GUARDAR": header, payable, charge and stock in one transaction, then layers and prices.
    Saved save(Header& header);
    // "CANCELAR": the lines added since the last commit are dropped; the capture ends.
    void cancel();
    // Closing the screen: rolls back and closes the purchase connection.
    void close();

private:
    struct Open {
        QString proveedor;
        QString factura;
        QString serie;
        int status = -1;            // stored status; -1 none
        int folio = 0;              // stored entry folio
        bool folioUnsaved = false;  // folio taken by a save that has not committed
        int trxWeb = 0;             // central-service transaction of an imported purchase
        QDate fechaTrxWeb{};
        bool editable = false;
    };

    // The rate of the header's currency (1 for currency 0); a typed 1 is asked first.
    template <typename Read>
    auto fromCatalog(Read&& read);
    void checkRate(const Header& header, bool store, double& rate);
    int partnerId();
    // The stored purchase of the open invoice (status -1 when none), and what the header shows of it.
    void readStored(Open& open, Header* header);
    void insertLine(const QVariantMap& line);
    int takeFolio();
    void addLine(TMATERIA line);
    TCUENTABEAN headerRecord(const Header& header, int status, int folio);
    // Writes the header record by `write` under the capture's folio, or the counter's next ones
    // while another purchase holds it; the capture keeps the folio stored.
    void storeHeader(TCUENTABEAN& record, const std::function<void(const TCUENTABEAN&)>& write);
    TLIST_INV_PEPS postStock(const Header& header, double rate);
    QStringList afterCommit(const Header& header, const TLIST_INV_PEPS& layers, qint64 lote);
    void logCosts(const QString& text);
    const Open& current() const;
    // The invoice open for a save, with its lines opened in `lines`; raises what keeps it from one.
    const Open& savable(const Header& header, db::Query& lines);

    Connect connect_;
    Session session_;
    Ask ask_;
    std::unique_ptr<TCON_DB> catalog_;
    std::unique_ptr<TCON_DB> purchase_;
    TLIST_DATOS_CVE suppliers_;
    bool inventoryChoice_ = false;
    double margin_ = 0;
    std::optional<Open> open_;
    Totals totals_;
    QList<TDETALLE_COMPRA> simulation_;
    ScreenLines screenLines_;
    std::unique_ptr<KeptWork> kept_;  // the purchase transaction's lines, taken up after a loss
};
