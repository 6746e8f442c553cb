/*
 * Loads sale prices from a file into the products, writes price lists out, and runs a line's price
 * procedure. The rows that read returns are in the form apply takes; refused file lines and rows
 * that failed to apply are reported separately.
 */
#include "core/rules/PriceListLoad.h"
#include "core/base/SystemFormat.h"
#include <QDir>

QList<TpventaBEAN> PriceListLoad::read(const QString& file, const QString& format, QStringList& rejected)
{
    // A format other than "V2" is read as barcode and price lines.
    return format == "V2" ? TFile::Get_pVenta_from_file_csv(file, rejected)
                          : TFile::Get_pVenta_from_file_csv_CB_y_PVENTA(file, rejected);
}

QString PriceListLoad::listLine(const TpventaBEAN& price) { return price.CB + "\t" + price.PRECIO_VENTA; }

QStringList PriceListLoad::apply(TCON_DB& conn, const QList<TpventaBEAN>& prices, const TprodDao::Progress& progress)
{
    QStringList errors;
    // An absent result from the update counts as no errors.
    for (const TpventaBEAN& row :
         TprodDao::update_precios_from_list(&prices, conn, progress).value_or(QList<TpventaBEAN>()))
        errors << row.CB + " - " + row.PRECIO_VENTA + " :ERROR: " + row.result_trx;
    return errors;
}

QString PriceListLoad::exportLines(const QStringList& lines, const QString& folder, const QDateTime& now)
{
    const QString path = QDir(folder).filePath(TFile::GET_NAME_FILE_DATETIME("LISTA_PRECIOS", "txt", now));
    TFile::create_file2(path, lines);
    return path;
}

void PriceListLoad::runLinePrices(TCON_DB& conn, const QString& line)
{
    const int id = sysfmt::toIntOrRaise(line.trimmed());
    TprodDao::EXEC_PROC(conn, "UPDATE_PRECIOVENTA_HIJOS_ZEB", id);
}
