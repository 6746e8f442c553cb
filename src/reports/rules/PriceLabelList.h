#pragma once
#include "core/base/RowTypes.h"
#include "core/records/TDATA_GEN.h"
#include <QList>
#include <QStringList>
#include <optional>

class TCON_DB;

// The products collected on "IMPRESION DE PRECIOS", in the order they were added, and the
// options the adhesive labels read.
class PriceLabelList {
public:
    static const QString kNoLine;  // "NO HAY RENGLON SELECCIONADO"

    const QList<TPRECIOS>& entries() const { return entries_; }
    // One line per entry: name, unit and barcode.
    QStringList lines() const;
    static QString lineOf(const TPRECIOS& entry);

    // Every active product of company cia whose barcode is exactly code (iva is the company's
    // VAT rate text); returns how many were added.
    int addByBarcode(const QString& code, int cia, const QString& iva, TCON_DB& conn);
    void add(const TPRECIOS& entry) { entries_ << entry; }
    // Raises kNoLine for an index outside the list.
    void remove(int index);

    // The name and price sizes a format starts with: "10" and "26" for the small adhesive
    // label (format 3), "20" and "60" for the large one (4); none for the other formats.
    static std::optional<std::pair<QString, QString>> defaultSizes(int format);
    // "QRLPROD1_SIZE", "QRLPREC1_SIZE" and "QRLPREC1_HIDE" ("Y" shows the price).
    static TMapString options(const QString& nameSize, const QString& priceSize, bool showPrice);

private:
    QList<TPRECIOS> entries_;
};
