#pragma once
#include "core/base/RowTypes.h"
#include <QByteArray>
#include <QString>
#include <QStringList>

class TCON_DB;

// The business rules of the product catalog screen, apart from its widgets: margins, prices
// with and without VAT, the picture limit, combo prices, the move of a presentation to another
// general product and the catalog export. Nothing here commits unless it says so.
class ProductCatalog {
public:
    // "% GANANCIA": the margin over the purchase price in percent; 100 when there is no
    // purchase price above 0.
    static double margin(double pCompra, double pVMost);
    // A stored price (with taxes) as the "PRECIO SIN IVA" fields show it.
    static QString priceWithoutVat(double stored, bool taxed, double vatRate);
    // The counter price stored for a price typed without VAT.
    static double storedPrice(double withoutVat, bool taxed, double vatRate);
    // Refuses, naming the rates the SAT lists, a VAT rate ("% IVA") of a taxed presentation or an
    // IEPS rate ("% IEPS", in percent; 0 takes the rate of its degrees) of one with IEPS that the
    // SAT's catalogue c_TasaOCuota does not hold for a transferred tax: a CFDI carrying it would be
    // refused after its sale took its folio and stock.
    static void checkTaxRates(bool vat, double porcIva, bool ieps, double porcIeps);
    // What checkTaxRates refuses, without "Error: "; empty when the SAT holds both rates.
    static QString taxRatesRefusal(bool vat, double porcIva, bool ieps, double porcIeps);
    // Refuses a picture of 21,000 bytes or more ("Error: La imagen debe ser menor a 15 kb").
    static void checkPicture(const QByteArray& bytes);
    // Stores the picture of a general product (checked as above) and commits.
    static void storePicture(TCON_DB& conn, int cia, const QString& material, const QByteArray& bytes);
    // Adds a component to a combo at the component's counter price and commits.
    static void addComboComponent(TCON_DB& conn, const QString& comboBarcode, const QString& barcode, double price);
    // Rebuilds the history and stock of a presentation's product and commits.
    static void rebuildHistory(TCON_DB& conn, const QString& material, const QString& barcode);
    // The price of a combo: the sum of its components' prices.
    static double comboPrice(TCON_DB& conn, const QString& comboBarcode);
    // Moves the presentation to the general product newKey, rebuilding both keys' stock, and
    // commits. An empty new key is refused.
    static void moveToProduct(TCON_DB& conn, const QString& newKey, const QString& oldKey, const QString& barcode);
    // The product keys of the chosen list ("KEY-NAME" entries).
    static QStringList keysOf(const QStringList& chosen);
    // Exports the active presentations that have a general product and a unit (only those of
    // keys, when given) to the reports folder.
    static void exportCatalog(TCON_DB& conn, const TMapString& params, const QStringList& keys);
};
