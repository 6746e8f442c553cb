#pragma once
#include "core/base/RowTypes.h"
#include <QDateTime>
#include <QList>
#include <QStringList>
#include <functional>

namespace db {
class Query;
}

// One price line read from a price file.
struct TpventaBEAN {
    QString CB;             // barcode or product code
    QString PRECIO_VENTA;   // as read
    QString PRECIO_COMPRA;  // as read
    QString result_trx;     // left for the caller
};

// Amounts of price and payment files: a plain number ("." as decimal point, an optional
// exponent) from 0 up to kMaxFileAmount; anything larger is a typing or column fault.
inline constexpr double kMaxFileAmount = 1e9;
// Empty when the text is such an amount, otherwise the reason, with `what` naming the amount:
// "PRECIO < 0", "PRECIO MAYOR A 1000000000" or the conversion message.
QString fileAmountFault(const QString& text, const QString& what);

// Plain text files exchanged with users: Windows-1252, CR LF; price and payment files
// separated by commas; tab-separated exports of query results.
class TFile {
public:
    static QStringList read_file2(const QString& vfile);
    static void create_file2(const QString& vfile, const QStringList& strlist);

    // VNAME_FILE + "_" + year "_" month "_" day "_" hour "_" minute "_" second + "." + VEXT,
    // without leading zeros: INVENTARIO.TXT_2024_5_9_14_3_7.TXT.
    static QString GET_NAME_FILE_DATETIME(const QString& VNAME_FILE, const QString& VEXT,
                                          const QDateTime& now = QDateTime::currentDateTime());

    // The rows of IBQ, from its first, as a tab-separated file in the reports folder of the
    // settings PARAMS_SYSTEM, named GET_NAME_FILE_DATETIME(VNAME, "TXT"): the title, the
    // DATOSEXTRA lines, the header, one line per row, every name or value followed by a
    // blank and a tab. Rows that stop before their end (a connection lost while they are read)
    // leave no file under that name and raise "EXPORTACION INCOMPLETA, NO SE GUARDO EL ARCHIVO "
    // + the file's name + ". ERROR: RECCON:" + the rows read + " DATO:" + the failure's words; so
    // does a query no longer open, whose rows are not there to read.
    static void EXPORT_FILE(const TMapString& PARAMS_SYSTEM, const QString& VNAME, const QString& VTIT, db::Query& IBQ,
                            const QStringList& DATOSEXTRA = {});
    // The same into the file VNAME beside the program, with two lines of one blank before
    // every row whose CAMPOG value differs from the row before. SUM1 has no effect. When
    // NEXTPART is given, the rows go on with those of each reopening of IBQ it makes, until it
    // returns false.
    static void EXPORT_FILE_GROUP(const QString& VNAME, const QString& VTIT, db::Query& IBQ, const QString& CAMPOG,
                                  const QString& SUM1 = {}, const std::function<bool()>& NEXTPART = {});

    // The readers of price and payment files skip blank lines and refuse a line whose fields do
    // not fit, naming its line number: "CB:" + barcode + ":ERROR:" + reason + " (LINEA n)". A file
    // that cannot be read raises "Error Leer archivo de Precios: " + reason; a missing file gives
    // nothing.

    // Lines "barcode,sale price"; refused lines go to LOGERROR.
    static QList<TpventaBEAN> Get_pVenta_from_file_csv_CB_y_PVENTA(const QString& vfile, QStringList& LOGERROR);
    // Lines of three skipped fields then triples "barcode,sale price,purchase price". A triple
    // without barcode or sale price, or with a sale price of 0, is skipped; a line with a faulty
    // triple goes whole to LOGERROR; a barcode that ends its line raises.
    static QList<TpventaBEAN> Get_pVenta_from_file_csv(const QString& vfile, QStringList& LOGERROR);
    // Lines "amount,folios" into two parallel lists; returns the refused lines. When the file is
    // refused as a whole both lists stay empty. `lineNumbers`, when given, receives the file line
    // of each amount kept (the first is 1).
    static QStringList getDataFromFile(const QString& vfile, QList<double>& importesPago, QStringList& folios,
                                       QList<int>* lineNumbers = nullptr);
};
