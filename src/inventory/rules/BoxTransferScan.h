#pragma once
#include "inventory/data/TCAJASDAO.h"
#include "inventory/records/TCAJA.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class TCON_DB;
class TDMod;

// A transfer of weighed boxes read by their producer's barcode: the origin chooses the mode
// (a warehouse of this installation sends, any other one receives), "Aceptar" takes a box folio,
// every accepted box becomes a row of it (the first one also its header) and is committed at
// once on a connection of its own, and saving posts the folio: 23 at the origin, 3 at the
// destination, with the origin's cost layers moving to the destination.
class BoxTransferScan {
public:
    struct Warehouse {
        QString CLAVE, DESCRIPCION;
        int UBICACION = 0;
    };

    explicit BoxTransferScan(TDMod& dmod);
    ~BoxTransferScan();
    BoxTransferScan(const BoxTransferScan&) = delete;
    BoxTransferScan& operator=(const BoxTransferScan&) = delete;

    // The company's warehouses by name, and those other than the origin.
    QList<Warehouse> origins();
    QList<Warehouse> destinations(const QString& origin);
    // Producers with a barcode layout, as (name, key).
    QList<QPair<QString, QString>> producers();

    // Leaving the origin: a warehouse of this installation gives the exit mode.
    void setOrigin(const Warehouse& origin);
    bool exitMode() const { return exit_; }
    QString modeCaption() const;
    QString windowCaption() const;

    // "Aceptar": loads the producer's layout and, with one, takes the box folio. Returns false
    // (and the label says why) without a layout.
    bool accept(const QString& producer, const QString& destination);
    // A producer chosen after accepting; false when it has no layout. The folio is taken by the
    // first producer with a layout, so no box is ever stored without one.
    bool changeProducer(const QString& producer);

    // One scanned code: true when the box was stored; otherwise label() says why. A weight or
    // date part that is not a number, or a box the database refuses, raises.
    bool scan(const QString& code);
    // A box captured by hand (kind 6): its product key and name come with it.
    void addDirect(const TCAJAG& captured);
    // "GUARDAR": posts the folio's boxes; empty text, or the posting's message.
    QString save();

    int folio() const { return folio_; }
    bool accepted() const { return folio_ > 0; }
    bool saved() const { return saved_; }
    const TCB_LAYOUT& layout() const { return layout_; }
    // LPRODUCTO, LCVE and LPESO of the screen.
    const QString& label() const { return label_; }
    const QString& productKey() const { return productKey_; }
    double lastWeight() const { return lastWeight_; }
    int boxCount() const { return boxes_.size(); }
    // One entry per box, count "-" weight, newest first.
    const QStringList& boxes() const { return boxes_; }

    static inline const QString SIN_CONFIGURACION = "No existe configuración del CB de este proveedor";
    static inline const QString CB_NO_COINCIDE =
        "ERROR: EL CB NO COINCIDE CON LA CONFIGURACION, FAVOR DE REPORTAR ESTA CAJA";
    static inline const QString YA_EN_FOLIO = "ERROR: ESTA CAJA YA ESTA EN ESTE FOLIO";
    static inline const QString SIN_PRODUCTO = "NO EXISTE ESTE PRODUCTO EN EL INVENTARIO ";

private:
    bool alreadyOnFolio(const TCAJA& box);
    void resolveProduct(const QString& code);
    void store(TCAJA& box, int tipoIng);

    TDMod& dmod_;
    std::unique_ptr<TCON_DB> conn_;
    QString origin_, destination_, producer_;
    bool exit_ = false;
    TCB_LAYOUT layout_;
    bool acceptPressed_ = false;
    int folio_ = 0;
    bool saved_ = false;
    QString label_, productKey_;
    double lastWeight_ = 0;
    QStringList boxes_;
    // The last producer code resolved and what it resolved to (nullopt: no product).
    std::optional<QString> resolvedCode_;
    std::optional<TCAJASDAO::SupplierProduct> product_;
};
