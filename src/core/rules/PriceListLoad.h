#pragma once
#include "core/base/TFile.h"
#include "core/data/TprodDao.h"
#include <QDateTime>

class TCON_DB;

// Sale prices loaded from a price file, and the prices of a product line's presentations.
class PriceListLoad {
public:
    // Reads the file in its format: "V1" lines of barcode and sale price, "V2" triples from the
    // fourth field on. Refused lines go to rejected.
    static QList<TpventaBEAN> read(const QString& file, const QString& format, QStringList& rejected);
    // The list line of a price: barcode, a tab, sale price.
    static QString listLine(const TpventaBEAN& price);
    // Applies every price to the presentations of its barcode in conn's transaction, left open
    // for the caller to confirm or undo; returns a line per price not applied: barcode + " - " +
    // price + " :ERROR: " + the reason ("ERROR" when no product has the barcode).
    static QStringList apply(TCON_DB& conn, const QList<TpventaBEAN>& prices, const TprodDao::Progress& progress = {});
    // Writes the lines as "LISTA_PRECIOS_<date and time>.txt" in folder; returns the file's path.
    static QString exportLines(const QStringList& lines, const QString& folder,
                               const QDateTime& now = QDateTime::currentDateTime());
    // Runs the price procedure of product line `line` in conn's transaction; text that is not a
    // whole number is refused before the call.
    static void runLinePrices(TCON_DB& conn, const QString& line);
};
