#pragma once
#include "core/base/RowTypes.h"
#include "core/records/TMATERIA.h"
#include <QString>
#include <QStringList>
#include <optional>

// One product's stock entered or removed by hand in a warehouse, outside any document (opening
// stock, goods found or lost): movement code 2 or 22 from supplier "INI" with its layer work
// recorded in the same transaction and posted after the commit, and optionally the unit
// purchase price in the price history.
class DirectMovement {
public:
    struct Run {
        QString database, line1, line2;
        int cia = 1;
        int userId = 0;
        QString almacenDefault;  // the run's default warehouse, where looked-up products belong
        QString iva;             // the company's VAT rate, as the product search takes it
        TMapString params;       // the run's settings dictionary (the price history names "CN")
    };
    // The kinds of movement, as the screen's list offers them.
    enum Kind { NINGUNO = 0, ENTRADA = 1, SALIDA = 2 };

    struct Entry {
        Kind kind = NINGUNO;
        QString almacen;
        QString material;  // the key typed on the screen
        QString cantidad;
        QString precio{};  // unit purchase price per unit of the line
        QString cajas{};
        QString observ{};
        bool updatePrice = false;
    };

    explicit DirectMovement(Run run);

    // The product of a barcode (empty key: none), or the message when two products share it.
    struct Lookup {
        TMATERIA product;
        QString error;
    };
    Lookup lookup(const QString& barcode) const;
    // The name of a product key, none when there is no such product.
    std::optional<QString> productName(const QString& material) const;
    // Current stock of the product in the warehouse (base units); 0 without a warehouse or row.
    double stock(const QString& almacen, const QString& material) const;

    // Quantity times factor (unreadable texts read 0), and the stock after the movement.
    static double subtotal(const QString& cantidad, const QString& factor);
    static double total(Kind kind, double stock, double subtotal);
    static QString stockText(double stock);  // "###,###.00"
    static QString totalText(double total);  // "#,###,###.00"

    // Posts the entry for product (the record the last lookup filled). The messages to show,
    // in order; saved tells whether the movement was posted.
    struct Result {
        bool saved = false;
        QStringList messages;
    };
    Result save(const Entry& entry, const TMATERIA& product) const;

    static inline const QString MSG_SIN_MOVIMIENTO =
        "SELECCIONA MOVIMIENTO DE ENTRADA / SALIDA o selecciona un almacen";
    static inline const QString MSG_CB_REPETIDO = "ERROR: EXISTEN MAS DE UN PRODUCTO CON EL MISMO COD BAR";
    static inline const QString MSG_SIN_MATERIAL = "Validacion no existe material seleccionado ...";
    static inline const QString MSG_CANTIDAD = "Cantidad no válida, favor de verificar ...";
    static inline const QString MSG_GUARDADO = "DATOS GUARDADOS CORRECTAMENTE EN EL INVENTARIO";

private:
    Run run_;
};
