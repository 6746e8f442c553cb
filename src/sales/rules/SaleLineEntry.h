#pragma once
#include "core/records/TMATERIA.h"
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

class TCON_DB;
class SaleLineFlags;

// Turning products into lines (SAL_PROD) of the exit folio of a sale in progress, on the
// screen's connection; nothing is committed.
class SaleLineEntry {
public:
    static inline const QString kLimitReached = "ALCANZO EL LIMITE DE PRODUCTOS ";
    static inline const QString kNotFound = "NO SE ENCONTRO PRODUCTO CON ESTE CODIGO DE BARRAS ";
    static inline const QString kZeroPrice = "NO PUEDES ELEGIR UN PRODUCTO CON IMPORTE 0";
    static inline const QString kBadQuantity = "Cantidad no válida, favor de verificar ...";
    // The smallest and the largest quantity a line holds (three decimals), and the largest
    // total of a line.
    static constexpr double kMinQuantity = 0.001;
    static constexpr double kMaxQuantity = 9999999.999;
    static constexpr double kMaxLineTotal = 1000000000;

    // The quantity typed before the barcode; 1 when the text is not a number (nor is "nan"
    // or "inf" one a cashier types).
    static double quantity(const QString& text);
    // Raises kBadQuantity unless vcanti is from kMinQuantity to kMaxQuantity and its line at price
    // level vtipoprecio stays within kMaxLineTotal.
    static void checkQuantity(double vcanti, int vtipoprecio, const TMATERIA& product);
    // What the quantity field shows once "*" ends the typed quantity.
    static QString quantityText(const QString& typed);

    // PU1, PU2 and PU3: each level's price without taxes, from that level's own price.
    static void pricesWithoutTaxes(TMATERIA& product, TCON_DB& conn);

    // The barcode's product for the sale; CVE_ALM empty when none was found. A product priced 0
    // raises kZeroPrice when zero prices are refused.
    struct Lookup {
        int cia = 0;
        QString vatRate;    // the company's VAT rate text
        QString warehouse;  // the default warehouse key
        QString classFilter;
        bool validatePromo = false;
        QDate promoDate;
        bool refuseZeroPrice = false;
    };
    static TMATERIA findByBarcode(const QString& barcode, const Lookup& lookup, TCON_DB& conn);

    // One line of vcanti units at price level vtipoprecio (0, 1, 2) numbered after the folio's
    // highest line; only when flags allow inserting and the product has a warehouse key. The
    // product's CAJAS gets the line number. True when a line was inserted. A quantity
    // checkQuantity refuses raises before anything is written.
    static bool insert(const SaleLineFlags& flags, int cia, int folio, double vcanti, int vtipoprecio,
                       const QDateTime& serverTime, TMATERIA& product, TCON_DB& conn);

    // The products the cashier took (INS_SALIDA): each product picked in the search, else the
    // product record (its level prices without taxes worked out first), vcanti units each at
    // price level vtipoprecio, with the product's promotion only when promo ("APLICAR PROMO").
    // Returns how many lines were inserted; a refused quantity inserts none.
    static int insertTaken(QList<TMATERIA>& picked, TMATERIA& record, bool promo, const SaleLineFlags& flags, int cia,
                           int folio, double vcanti, int vtipoprecio, const QDateTime& serverTime, TCON_DB& conn);

    // A line of the product with that barcode priced at amount at all three levels and bought at
    // 0 (the commission lines of a save). Raises "Error: NO EXISTE EL PRODUCTO COMISION (" +
    // barcode + ")" when the catalog has no such product. True when a line was inserted.
    static bool insertManual(const QString& barcode, double amount, const Lookup& lookup, const SaleLineFlags& flags,
                             int folio, double vcanti, int vtipoprecio, const QDateTime& serverTime, TCON_DB& conn);

    // The products of packing lists with their quantities, one line each in key order at the
    // price level, numbered from the folio's highest line + 1. Returns how many were inserted.
    struct Packed {
        TMATERIA product;
        double quantity = 0;
    };
    static int insProductsFromRomaneo(const QMap<QString, Packed>& productos, const SaleLineFlags& flags, int cia,
                                      int folio, int vtipoprecio, const QDateTime& serverTime, TCON_DB& VCONN);
};
