#pragma once
#include "core/base/RowTypes.h"
#include <QStringList>

class TLIST_DATOS_CVE;
namespace db {
class Field;
}

// Stateless utilities shared by every subsystem.
class TFFunctions {
public:
    // The settings dictionary of the lines of a settings file: "key|value|", text after the
    // second bar ignored, nothing trimmed. A line without two bars, or with nothing between
    // them, is skipped; a repeated key raises.
    static TMapString load_params(const QStringList& LIST);

    // Amounts and numbers.

    // The amount in Spanish words as printed on invoices, tickets and receipts:
    // "(" words " " VCAD1 " " cents "/100 " VCAD2 ")" in capitals, the cents cut (not rounded)
    // from the text after ".". `cantidad` uses "." as decimal point and no separators.
    static QString cantidad_letra(const QString& cantidad, const QString& VCAD1, const QString& VCAD2);
    // VIMPORTE rounded half away from zero, as "##########0." with NUM_DEC zeros.
    static QString ROUND_TO_CUSTOM_DECIMALS(double VIMPORTE, int NUM_DEC);
    // Raises the conversion message when VIMPORTE is not a number.
    static QString ROUND_TO_2_DECIMALS(const QString& VIMPORTE);
    // Rounded as ROUND_TO_CUSTOM_DECIMALS, then shown with VFORMATO followed by NUM_DEC
    // zeros: ("###,###,##0.", 1234.5, 2) gives 1,234.50.
    static QString FORMAT_STRING_TO_MONEY_FLOAT(const QString& VFORMATO, double VIMPORTE, int NUM_DEC);
    static QString FORMAT_STRING_TO_MONEY_FLOAT(const QString& VFORMATO, const QString& VIMPORTE, int NUM_DEC);
    // Minus the number of characters after the first "." of FORMATO; the default without them.
    static int GET_NUMERO_DECIMALES_FROM_STR_FORMAT(int NUM_DECIMALES_DEFUALT, const QString& FORMATO);
    // 100 x VIMPORTE_DESC / VTOTAL; 0 for a zero total.
    static double GET_PORC_DE_CANTIDAD(double VTOTAL, double VIMPORTE_DESC);
    static double GET_CANTIDAD_DE_PORCENTAJE(double VCANTIDAD, double VPORC);
    // The decimal text of vnumero preceded by cadtorefill up to numTotChar characters.
    static QString refillwithchar(const QString& cadtorefill, int vnumero, int numTotChar);

    // QR access cards, enciphered with the system's cipher key.

    // "ACCESFROMQR=" + the enciphered "LOGINU=<login>|PASSU=<stored password>".
    static QString getCadAccesUserToQR(const QString& loginUser, const QString& passUser);
    static bool validatePrefixFromQR(const QString& cadAcces);
    // Reads an access card: the login and the plain password. A card that cannot be read
    // leaves the login empty and the password "Error desde el acceso QR"; a text that is no
    // card (prefix or "PASSU=" missing) leaves the password as the caller had it. Never raises.
    static void getSplitCadfromQR(const QString& cadQr, QString& VloginU, QString& VpassU);
    // An authorisation card: the enciphered "ACCESFROMQR=" + enciphered code.
    static QString getCadAllowDelProdToQR(const QString& code);
    // The still enciphered code of an authorisation card; "" when it is none.
    static QString splitCodeEncryp(const QString& code);

    // Lists, combo boxes and text.

    // The key of a choice list's current text (looked up in its items, ignoring case) in
    // LIST_DATOS; raises "No existe " + CAD + " seleccionado".
    static QString GET_IDVALUE_OF_STR_LIST_FROM_ITEMS(const QStringList& ITEMS, const QString& CURRENT,
                                                      const QString& CAD, const TLIST_DATOS_CVE& LIST_DATOS);
    // The key of VSTRING looked up in LIST_DATO; raises "No existe" + CAD + " seleccionado".
    static QString GET_IDVALUE_OF_STR_LIST_FROM_STRING(const QString& VSTRING, const QString& CAD,
                                                       const TLIST_DATOS_CVE& LIST_DATOS);
    // Index ignoring case; -1 when absent.
    static int GET_INDEX_OF_STR_LIST_FROM_CAD_VALUE(const QString& VCAD, const QStringList& LIST_DATO);
    // The parts of Str between Delimiter; a part in double quotes may hold the delimiter
    // (and a doubled quote). An empty Str gives no part.
    static void Split(QChar Delimiter, const QString& Str, QStringList& ListOfStrings);
    // Every double quote doubled.
    static QString ESCAPARCADEMA(const QString& STR_CAD);
    // From the start marker through the first end marker after it; "" when either is missing.
    static QString get_substring(const QString& inicio, const QString& fin, const QString& texto);
    // vstr through the first substr, then vcadTOINSERT and a blank, then the rest of vstr.
    // Raises "No se encontró " + substr when the marker is missing.
    static QString insert_substr(const QString& substr, const QString& vcadTOINSERT, const QString& vstr);

    // System utilities.

    // A random whole number from 0 to rango - 1 plus the current second.
    static int generarSemillaint(int rango);
    // Running processes whose executable name is ProcessName (ignoring case): 0, 1 or 2.
    static int isprocessrunningCount(const QString& ProcessName);
    // "major.minor.release.build" of the executable at ruta; "" when it has no version.
    static QString VersionExe(const QString& ruta);

    // File name of a stored CFDI without folder and extension: FAC_A_125_MOSTRADOR.
    static QString get_name_file_cfdi(int VTD, int vfol, const QString& vserie, const QString& valias);
};
