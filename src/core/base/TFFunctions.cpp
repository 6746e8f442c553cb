/*
 * A set of independent helpers for parameter lines, amounts, QR strings, list lookups, text,
 * processes and file names. They keep no state between calls. Amounts are rounded before they are
 * formatted, and the money formats build on the plain rounding. The QR functions come in pairs, a
 * writer and a reader that must agree on prefix, layout and key. The lookups find a position by
 * text in one list and read the key at the same position of another.
 */
#include "core/base/TFFunctions.h"
#include "core/base/FormatFloat.h"
#include "core/base/Rounding.h"
#include "core/base/SystemFormat.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "core/base/TIBQ_CONV.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TextTrim.h"
#include "platform/base/AppError.h"
#include "platform/db/Field.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTime>
#include <cmath>

namespace {

// Twelve characters; validatePrefixFromQR asks for at least 13, so something must follow the
// prefix.
const QString kQrPrefix = QStringLiteral("ACCESFROMQR=");

QString cipher(const QString& s) { return TENCRYP_DECRYPT::Cifrar(s, CLAVE_CIFRADO); }
QString decipher(const QString& s) { return TENCRYP_DECRYPT::Descifrar(s, CLAVE_CIFRADO); }

// The key part of a "key=text" line.
QString keyAt(const TLIST_DATOS_CVE& list, qsizetype index)
{
    // "7=CAJA" gives "7"; a line without '=' is taken whole as the key.
    const QString& line = list.LISTA_S.at(index);
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? line : line.left(eq);
}

// The first match wins when texts repeat; -1 means not found.
int indexIgnoringCase(const QString& value, const QStringList& list)
{
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list.at(i).compare(value, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

}  // namespace

// Reads lines of the form name|value|, ignoring what follows the second bar. A line lacking either
// bar is skipped.
TMapString TFFunctions::load_params(const QStringList& LIST)
{
    TMapString params;
    for (const QString& line : LIST) {
        const qsizetype bar = line.indexOf(u'|');
        if (bar < 0)
            continue;
        const QString rest = line.mid(bar + 1);
        const qsizetype end = rest.indexOf(u'|');
        // "A||" is skipped, as only one character follows the first bar, but "A||x" stores an
        // empty value.
        if (end < 0 || rest.size() <= 1)
            continue;
        TMANAGER_LIST::SET_VALUE_STRING(params, line.left(bar), rest.left(end), false);
    }
    return params;
}

// Spells an amount in Spanish by walking its integer digits in groups of three from the left, with
// n as the number of groups still to write, which selects mil, millon or billon. "1234.5" gives
// lead 1 and one full group: "un mil", then "doscientos treinta y cuatro", then 50/100.
QString TFFunctions::cantidad_letra(const QString& cantidad, const QString& VCAD1, const QString& VCAD2)
{
    static const char* const kUnits[] = {"", "uno", "dos", "tres", "cuatro", "cinco", "seis", "siete", "ocho", "nueve"};
    static const char* const kTeens[] = {"",       "once",      "doce",       "trece",     "catorce",
                                         "quince", "dieciseis", "diecisiete", "dieciocho", "diecinueve"};
    static const char* const kTens[] = {"",          "diez",    "veinte",  "treinta", "cuarenta",
                                        "cincuenta", "sesenta", "setenta", "ochenta", "noventa"};
    static const char* const kHundreds[] = {"",           "cien",        "doscientos",  "trescientos", "cuatrocientos",
                                            "quinientos", "seiscientos", "setecientos", "ochocientos", "novecientos"};

    QString cents = QStringLiteral("00");
    QString integer = cantidad;
    const qsizetype point = cantidad.indexOf(u'.');
    if (point >= 0) {
        // Cents are cut, not rounded: .999 gives 99. A single digit gains a zero, so .5 gives 50.
        const QString decimals = cantidad.mid(point + 1);
        cents = decimals.size() >= 2 ? decimals.left(2) : decimals + u'0';
        integer = cantidad.left(point);
    }

    const int len = int(integer.size());
    int groups = 0, lead = 0, n = 1;
    if (len >= 3) {
        // lead is the size of a short first group, 0 when the digits divide evenly; n counts just
        // the full groups so far.
        groups = len / 3;
        lead = len % 3;
        n = groups;
    } else {
        lead = len == 1 ? 1 : 2;
    }
    auto digitAt = [&](int pos) { return sysfmt::toIntOrRaise(integer.mid(pos, 1)); };

    QString words;
    int pos = 0;
    while (n > 0) {
        int h = 0, d = 0, u = 0;
        if (lead != 0) {
            if (lead == 2) {
                d = digitAt(pos);
                u = digitAt(pos + 1);
            } else {
                u = digitAt(pos);
            }
            // Counts the short first group on top of the full ones. This happens once, since lead
            // is cleared at the end of the pass; without full groups n is already 1.
            if (groups > 0)
                ++n;
        } else {
            h = digitAt(pos);
            d = digitAt(pos + 1);
            u = digitAt(pos + 2);
        }

        // 100 alone is "cien", but 101 to 199 begin with "ciento".
        if (h == 1)
            words += d != 0 || u != 0 ? "ciento " : " cien ";
        else if (h > 1)
            words += QString::fromLatin1(kHundreds[h]) + u' ';

        if (d == 0) {
            // Before mil or millon the word is "un"; in the last group it is "uno". A zero adds an
            // empty text.
            if (u == 1 && n > 1)
                words += " un ";
            else
                words += QString::fromLatin1(kUnits[u]);
        } else if (d == 1) {
            words += u == 0 ? QStringLiteral("diez") : QString::fromLatin1(kTeens[u]);
        } else if (d == 2) {
            // 21 follows the same rule: "veintiun" before mil, "veintiuno" in the last group.
            if (u == 1 && n > 1)
                words += "veintiun";
            else if (u == 0)
                words += " veinte";
            else
                words += " veinti" + QString::fromLatin1(kUnits[u]);
        } else {
            words += u' ' + QString::fromLatin1(kTens[d]);
            if (u == 1)
                words += " y un ";
            else if (u > 1)
                words += " y " + QString::fromLatin1(kUnits[u]);
        }

        // An empty thousands group must stay silent, or 1000000 would read "un millon mil". The
        // millions word is written even for an empty group, which 1000000000 needs: "un mil
        // millones".
        const bool zeroGroup = h == 0 && d == 0 && u == 0;
        if ((n == 2 || n == 4) && !zeroGroup)
            words += " mil ";
        else if (n == 3)
            words += h == 0 && d == 0 && u == 1 ? " millon " : " millones ";
        else if (n == 5)
            words += " billon ";

        --n;
        // The short group moves on by its own length, the later ones by three digits.
        pos += lead != 0 ? lead : 3;
        lead = 0;
    }

    QString result = "(" + words + " " + VCAD1 + " " + cents + "/100 " + VCAD2 + ")";
    // Raises plain a to z only; accented letters in VCAD1 or VCAD2 stay as they came.
    for (QChar& c : result)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return result;
}

QString TFFunctions::ROUND_TO_CUSTOM_DECIMALS(double VIMPORTE, int NUM_DEC)
{
    // NUM_DEC zeros after the point fix the number of decimals shown: 2 gives the format
    // "##########0.00".
    return formatFloat("##########0." + QString(NUM_DEC, u'0'), roundHalfAwayFromZero(VIMPORTE, NUM_DEC));
}

QString TFFunctions::ROUND_TO_2_DECIMALS(const QString& VIMPORTE)
{
    return ROUND_TO_CUSTOM_DECIMALS(sysfmt::toFloatOrRaise(VIMPORTE), 2);
}

QString TFFunctions::FORMAT_STRING_TO_MONEY_FLOAT(const QString& VFORMATO, double VIMPORTE, int NUM_DEC)
{
    // Goes through the rounded text and back, so the formatted amount starts from the same digits
    // that ROUND_TO_CUSTOM_DECIMALS shows.
    const double rounded = sysfmt::toFloatOrRaise(ROUND_TO_CUSTOM_DECIMALS(VIMPORTE, NUM_DEC));
    // The zeros are appended to VFORMATO, so it has to end in its decimal point: "#,##0." with 2
    // becomes "#,##0.00".
    return formatFloat(VFORMATO + QString(NUM_DEC, u'0'), rounded);
}

QString TFFunctions::FORMAT_STRING_TO_MONEY_FLOAT(const QString& VFORMATO, const QString& VIMPORTE, int NUM_DEC)
{
    return FORMAT_STRING_TO_MONEY_FLOAT(VFORMATO, sysfmt::toFloatOrRaise(VIMPORTE), NUM_DEC);
}

// The count of characters after the point comes back negative: "0.00" gives -2. The default is
// returned with the sign it has, both without a point and with nothing after it.
int TFFunctions::GET_NUMERO_DECIMALES_FROM_STR_FORMAT(int NUM_DECIMALES_DEFUALT, const QString& FORMATO)
{
    const qsizetype point = FORMATO.indexOf(u'.');
    const qsizetype after = point < 0 ? 0 : FORMATO.size() - point - 1;
    return after > 0 ? -int(after) : NUM_DECIMALES_DEFUALT;
}

// What percentage VIMPORTE_DESC is of VTOTAL: 50 of 200 gives 25. A zero total or a result that is
// not finite gives 0.
double TFFunctions::GET_PORC_DE_CANTIDAD(double VTOTAL, double VIMPORTE_DESC)
{
    if (VTOTAL == 0)
        return 0;
    const double result = 100 * VIMPORTE_DESC / VTOTAL;
    return std::isfinite(result) ? result : 0;
}

// The inverse calculation: 15 percent of 200 gives 30.
double TFFunctions::GET_CANTIDAD_DE_PORCENTAJE(double VCANTIDAD, double VPORC)
{
    const double result = VPORC / 100 * VCANTIDAD;
    return std::isfinite(result) ? result : 0;
}

QString TFFunctions::refillwithchar(const QString& cadtorefill, int vnumero, int numTotChar)
{
    const QString number = QString::number(vnumero);
    // Pads on the left: "0", 42 and 5 give "00042". A longer number is not cut, and numTotChar is
    // the exact width only with a filler of one character.
    return number.size() >= numTotChar ? number : cadtorefill.repeated(numTotChar - number.size()) + number;
}

QString TFFunctions::getCadAccesUserToQR(const QString& loginUser, const QString& passUser)
{
    // passUser goes in as given, yet getSplitCadfromQR deciphers that part a second time, so it
    // must already be enciphered with the same key.
    return kQrPrefix + cipher("LOGINU=" + loginUser + "|" + "PASSU=" + passUser);
}

bool TFFunctions::validatePrefixFromQR(const QString& cadAcces)
{
    return cadAcces.size() >= 13 && cadAcces.startsWith(kQrPrefix);
}

// Has three outcomes: both values on success; an empty VloginU with VpassU untouched when the
// prefix or PASSU= is absent; an empty VloginU with an error message in VpassU when reading fails.
// Callers should test VloginU before they use VpassU.
void TFFunctions::getSplitCadfromQR(const QString& cadQr, QString& VloginU, QString& VpassU)
{
    VloginU.clear();
    if (!validatePrefixFromQR(cadQr))
        return;
    try {
        const QString card = decipher(cadQr.mid(kQrPrefix.size()));
        const qsizetype pass = card.indexOf(QLatin1String("PASSU="));
        if (pass < 0)
            return;
        const qsizetype login = card.indexOf(QLatin1String("LOGINU="));
        // The bar is searched from LOGINU= onwards, as it marks the end of the user name.
        const qsizetype bar = login < 0 ? -1 : card.indexOf(u'|', login);
        if (bar < 0)
            throw AppError("tarjeta sin usuario");
        // Deciphered before either output is set, because it can raise. 6 and 7 are the lengths of
        // "PASSU=" and "LOGINU=".
        const QString plain = decipher(card.mid(pass + 6));
        VloginU = card.mid(login + 7, bar - login - 7);
        VpassU = plain;
    } catch (const std::exception&) {
        VloginU.clear();
        VpassU = QStringLiteral("Error desde el acceso QR");
    }
}

// Two layers: the code is enciphered, prefixed and enciphered again, so the prefix is not visible
// in the result.
QString TFFunctions::getCadAllowDelProdToQR(const QString& code) { return cipher(kQrPrefix + cipher(code)); }

QString TFFunctions::splitCodeEncryp(const QString& code)
{
    // Removes the outer layer only; the code returned is still enciphered. A text that cannot be
    // deciphered raises from here, whereas a missing prefix gives "".
    const QString card = decipher(code);
    return validatePrefixFromQR(card) ? card.mid(kQrPrefix.size()) : QString();
}

QString TFFunctions::GET_IDVALUE_OF_STR_LIST_FROM_ITEMS(const QStringList& ITEMS, const QString& CURRENT,
                                                        const QString& CAD, const TLIST_DATOS_CVE& LIST_DATOS)
{
    const int index = indexIgnoringCase(CURRENT, ITEMS);
    // ITEMS and LISTA_S must run in the same order, since the position found in one is used in the
    // other; the size test covers a shorter LISTA_S.
    if (index < 0 || index >= LIST_DATOS.LISTA_S.size())
        throw AppError("No existe " + CAD + " seleccionado");
    return keyAt(LIST_DATOS, index);
}

QString TFFunctions::GET_IDVALUE_OF_STR_LIST_FROM_STRING(const QString& VSTRING, const QString& CAD,
                                                         const TLIST_DATOS_CVE& LIST_DATOS)
{
    const int index = indexIgnoringCase(VSTRING, LIST_DATOS.LIST_DATO);
    if (index < 0 || index >= LIST_DATOS.LISTA_S.size())
        throw AppError("No existe" + CAD + " seleccionado");
    return keyAt(LIST_DATOS, index);
}

int TFFunctions::GET_INDEX_OF_STR_LIST_FROM_CAD_VALUE(const QString& VCAD, const QStringList& LIST_DATO)
{
    return indexIgnoringCase(VCAD, LIST_DATO);
}

// Splits delimited text in which a part may stand in quotes: the delimiter is then plain text and
// a doubled quote means one quote. With ';' the text "a;b";c gives a;b and c. An empty Str gives
// an empty list.
void TFFunctions::Split(QChar Delimiter, const QString& Str, QStringList& ListOfStrings)
{
    ListOfStrings.clear();
    const qsizetype n = Str.size();
    qsizetype p = 0;
    while (p < n) {
        QString part;
        if (Str.at(p) == u'"') {
            ++p;
            while (p < n) {
                if (Str.at(p) == u'"') {
                    if (p + 1 < n && Str.at(p + 1) == u'"') {
                        part += u'"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                part += Str.at(p++);
            }
        } else {
            const qsizetype start = p;
            while (p < n && Str.at(p) != Delimiter)
                ++p;
            part = Str.mid(start, p - start);
        }
        ListOfStrings << part;
        // A delimiter at the very end means one more, empty part: "a;" gives "a" and "". The loop
        // would stop without adding it.
        if (p < n && Str.at(p) == Delimiter) {
            ++p;
            if (p == n)
                ListOfStrings << QString();
        }
    }
}

QString TFFunctions::ESCAPARCADEMA(const QString& STR_CAD)
{
    // Doubles quotes the way Split reads them; the enclosing quotes are left to the caller.
    return QString(STR_CAD).replace(u'"', QLatin1String("\"\""));
}

QString TFFunctions::get_substring(const QString& inicio, const QString& fin, const QString& texto)
{
    const qsizetype start = texto.indexOf(inicio);
    if (start < 0)
        return {};
    // The search for fin starts after inicio, so equal markers do not match the same place. Both
    // markers stay in the result: "[" and "]" in "x[ab]y" give "[ab]".
    const qsizetype end = texto.indexOf(fin, start + inicio.size());
    if (end < 0)
        return {};
    return texto.mid(start, end + fin.size() - start);
}

QString TFFunctions::insert_substr(const QString& substr, const QString& vcadTOINSERT, const QString& vstr)
{
    const qsizetype at = vstr.indexOf(substr);
    // An empty substr would be found at position 0, so it is refused separately.
    if (at < 0 || substr.isEmpty())
        throw AppError("No se encontró " + substr);
    const qsizetype cut = at + substr.size();
    // Goes in after the first occurrence only, followed by a space.
    return vstr.left(cut) + vcadTOINSERT + u' ' + vstr.mid(cut);
}

int TFFunctions::generarSemillaint(int rango)
{
    QRandomGenerator generator(quint32(QDateTime::currentMSecsSinceEpoch()));
    // bounded needs a positive limit. The seconds are added afterwards, so the result can reach
    // rango + 58.
    const int random = rango > 0 ? int(generator.bounded(rango)) : 0;
    return random + QTime::currentTime().second();
}

int TFFunctions::isprocessrunningCount(const QString& ProcessName)
{
    int count = 0;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        // Two is enough to tell none, one and several apart, so the scan stops there.
        if (count == 2)
            break;
        // In /proc the numeric directories are the processes.
        if (!sysfmt::toInt(pid))
            continue;
        QFile cmdline("/proc/" + pid + "/cmdline");
        // A process may have ended since the listing, and is then passed over.
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        // Arguments are separated by zero bytes, the program first; kernel threads have an empty
        // command line.
        const QByteArray program = cmdline.readAll().split('\0').value(0);
        if (!program.isEmpty()
            && QFileInfo(QString::fromLocal8Bit(program)).fileName().compare(ProcessName, Qt::CaseInsensitive) == 0)
            ++count;
    }
    return count;
}

QString TFFunctions::VersionExe(const QString& ruta)
{
    // Only this program carries a version (the one it was built with).
    const QFileInfo file(ruta);
    // Canonical paths resolve links, so the program is recognised through a link as well.
    if (!file.exists()
        || file.canonicalFilePath() != QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath())
        return {};
    QStringList numbers = QCoreApplication::applicationVersion().split(u'.', Qt::SkipEmptyParts);
    for (const QString& part : numbers)
        if (!sysfmt::toInt(part))
            return {};
    if (numbers.isEmpty() || numbers.size() > 4)
        return {};
    // Fills up to four numbers: 2.5 becomes 2.5.0.0.
    while (numbers.size() < 4)
        numbers << QStringLiteral("0");
    return numbers.join(u'.');
}

QString TFFunctions::get_name_file_cfdi(int VTD, int vfol, const QString& vserie, const QString& valias)
{
    QString prefix;
    switch (VTD) {
    case 1:
        prefix = QStringLiteral("FAC_");
        break;
    case 3:
        prefix = QStringLiteral("NC_");
        break;
    case 6:
        prefix = QStringLiteral("TRASLADO_");
        break;
    case 10:
        prefix = QStringLiteral("PAGO_PAR_");
        break;
    default:
        break;
    }
    // Type 1, series A and number 25 give "FAC_A_25", or "FAC_A_25_X" with the alias X. A type not
    // listed above has no prefix, and no extension is added.
    QString name = prefix + trimBlanks(vserie) + u'_' + QString::number(vfol);
    const QString alias = trimBlanks(valias);
    if (!alias.isEmpty())
        name += u'_' + alias;
    return name;
}
