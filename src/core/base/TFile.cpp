#include "core/base/TFile.h"
#include "core/base/AppHome.h"
#include "core/base/SystemFormat.h"
#include "core/base/TFFunctions.h"
#include "core/base/TUTILS_DB.h"
#include "core/base/TextTrim.h"
#include "platform/base/AppError.h"
#include "platform/base/Cp1252.h"
#include "platform/db/EngineErrors.h"
#include "platform/db/Query.h"
#include <QFileInfo>

namespace {

const QString kReadError = QStringLiteral("Error Leer archivo de Precios: ");
// Why an export of a query that is no longer open (its transaction ended, its connection lost)
// writes nothing: the rows are not there to read.
const QString kQueryClosed = QStringLiteral("LA CONSULTA YA NO ESTA ABIERTA; CONSULTE DE NUEVO");

QString headerLine(const db::Query& q)
{
    QString line;
    for (int i = 0; i < q.fieldCount(); ++i)
        line += q.fieldName(i) + QStringLiteral(" \t");
    return line;
}

QString rowLine(const db::Query& q)
{
    QString line;
    for (int i = 0; i < q.fieldCount(); ++i)
        line += q.field(i).asString() + QStringLiteral(" \t");
    return line;
}

// Raised when the rows of an export stopped after `rows` of them: nothing was written under its
// name, and the user reads why as a failure is told (a lost attachment in the words the screens
// show for it), the engine's own words kept as the detail for the error log.
[[noreturn]] void raiseShortExport(const QString& path, int rows, const std::exception& cause)
{
    throw db::retold(cause, "EXPORTACION INCOMPLETA, NO SE GUARDO EL ARCHIVO " + QFileInfo(path).fileName()
                                + ". ERROR: RECCON:" + QString::number(rows) + " DATO:");
}

// The longest line a price or payment file may hold; a longer one is a file of another kind.
constexpr qsizetype kMaxLine = 4096;

// A refusal reason with the number of the line it belongs to. The reasons the files' own
// description words ("NO EXISTE CB O PRECIO", "PRECIO < 0", ...) stand alone, exactly so.
QString onLine(const QString& reason, int line)
{
    static const QStringList kOwnWords{QStringLiteral("NO EXISTE CB O PRECIO"), QStringLiteral("PRECIO < 0"),
                                       QStringLiteral("NO EXISTE importe O folios")};
    return kOwnWords.contains(reason) ? reason : reason + QStringLiteral(" (LINEA %1)").arg(line);
}

// A field as a refusal names it: its beginning when it is long.
QString echoed(const QString& field)
{
    constexpr qsizetype kShown = 40;
    return field.size() <= kShown ? field : field.left(kShown) + QStringLiteral("...");
}

// The comma-separated fields of each line of a price or payment file, with the line's number
// (the first is 1); blank lines are skipped. A line longer than kMaxLine is refused into
// `rejected`, named by the beginning of its field `keyField`. A file that cannot be read raises
// the readers' error.
template <typename PerLine>
void readFields(const QString& vfile, int keyField, QStringList& rejected, PerLine perLine)
{
    QStringList lines;
    try {
        lines = cp1252::readLines(vfile);
    } catch (const std::exception& e) {
        throw AppError(kReadError + QString::fromUtf8(e.what()));
    }
    for (int i = 0; i < lines.size(); ++i) {
        if (trimBlanks(lines.at(i)).isEmpty())
            continue;
        QStringList fields;
        TFFunctions::Split(u',', lines.at(i), fields);
        if (lines.at(i).size() > kMaxLine) {
            rejected << "CB:" + echoed(fields.value(keyField)) + ":ERROR:"
                            + onLine(QStringLiteral("LA LINEA MIDE %1 CARACTERES Y EL LIMITE ES %2")
                                         .arg(lines.at(i).size())
                                         .arg(kMaxLine),
                                     i + 1);
            continue;
        }
        perLine(fields, i + 1);
    }
}

QString fieldCountFault(qsizetype expected, qsizetype found)
{
    return QStringLiteral("SE ESPERAN %1 CAMPOS Y HAY %2").arg(expected).arg(found);
}

}  // namespace

QStringList TFile::read_file2(const QString& vfile) { return cp1252::readLines(vfile); }

void TFile::create_file2(const QString& vfile, const QStringList& strlist) { cp1252::writeLines(vfile, strlist); }

QString TFile::GET_NAME_FILE_DATETIME(const QString& VNAME_FILE, const QString& VEXT, const QDateTime& now)
{
    const QDate d = now.date();
    const QTime t = now.time();
    return VNAME_FILE
           + QStringLiteral("_%1_%2_%3_%4_%5_%6.")
                 .arg(d.year())
                 .arg(d.month())
                 .arg(d.day())
                 .arg(t.hour())
                 .arg(t.minute())
                 .arg(t.second())
           + VEXT;
}

void TFile::EXPORT_FILE(const TMapString& PARAMS_SYSTEM, const QString& VNAME, const QString& VTIT, db::Query& IBQ,
                        const QStringList& DATOSEXTRA)
{
    const QString path =
        TUTILS_DB::GET_PATH_SAVE_REPORTS(PARAMS_SYSTEM) + GET_NAME_FILE_DATETIME(VNAME, QStringLiteral("TXT"));
    QStringList lines{VTIT};
    lines += DATOSEXTRA;
    if (!IBQ.active())
        raiseShortExport(path, 0, AppError(kQueryClosed));
    lines << headerLine(IBQ);
    int row = 0;
    try {
        for (IBQ.first(); !IBQ.eof(); IBQ.next()) {
            lines << rowLine(IBQ);
            ++row;
        }
    } catch (const std::exception& e) {
        raiseShortExport(path, row, e);
    }
    create_file2(path, lines);
}

void TFile::EXPORT_FILE_GROUP(const QString& VNAME, const QString& VTIT, db::Query& IBQ, const QString& CAMPOG,
                              const QString&, const std::function<bool()>& NEXTPART)
{
    const QString path = appHomeFolder() + VNAME;
    if (!IBQ.active())
        raiseShortExport(path, 0, AppError(kQueryClosed));
    QStringList lines{VTIT, headerLine(IBQ)};
    QString group;
    int row = 0;
    try {
        IBQ.first();
        do {
            for (; !IBQ.eof(); IBQ.next()) {
                if (row == 0)
                    group = IBQ.field(CAMPOG).asString();
                const QString value = IBQ.field(CAMPOG).asString();
                if (value != group) {
                    group = value;
                    lines << QStringLiteral(" ") << QStringLiteral(" ");
                }
                lines << rowLine(IBQ);
                ++row;
            }
        } while (NEXTPART && NEXTPART());
    } catch (const std::exception& e) {
        raiseShortExport(path, row, e);
    }
    create_file2(path, lines);
}

QString fileAmountFault(const QString& text, const QString& what)
{
    double value = 0;
    try {
        value = sysfmt::toFloatOrRaise(text);
    } catch (const AppError& e) {
        return e.message();
    }
    if (value < 0)
        return what + " < 0";
    if (value > kMaxFileAmount)
        return what + QStringLiteral(" MAYOR A %1").arg(kMaxFileAmount, 0, 'f', 0);
    return {};
}

QList<TpventaBEAN> TFile::Get_pVenta_from_file_csv_CB_y_PVENTA(const QString& vfile, QStringList& LOGERROR)
{
    QList<TpventaBEAN> result;
    if (!QFileInfo::exists(vfile))
        return result;
    readFields(vfile, 0, LOGERROR, [&](const QStringList& f, int line) {
        const QString cb = f.at(0);
        const QString price = f.value(1);
        QString fault;
        if (f.size() > 2)
            fault = fieldCountFault(2, f.size());
        else if (cb.isEmpty() || price.isEmpty())
            fault = QStringLiteral("NO EXISTE CB O PRECIO");
        else
            fault = fileAmountFault(price, QStringLiteral("PRECIO"));
        if (fault.isEmpty())
            result << TpventaBEAN{cb, price, {}, {}};
        else
            LOGERROR << "CB:" + cb + ":ERROR:" + onLine(fault, line);
    });
    return result;
}

QList<TpventaBEAN> TFile::Get_pVenta_from_file_csv(const QString& vfile, QStringList& LOGERROR)
{
    QList<TpventaBEAN> result;
    if (!QFileInfo::exists(vfile))
        return result;
    readFields(vfile, 3, LOGERROR, [&](QStringList f, int line) {
        // Three skipped fields, then whole triples; some lines end in a comma.
        if (f.size() > 3 && (f.size() - 3) % 3 == 1 && f.last().isEmpty())
            f.removeLast();
        const qsizetype odd = f.size() < 3 ? -1 : (f.size() - 3) % 3;
        if (odd == 1)
            throw AppError(kReadError + onLine("CB:" + f.last() + " sin precio de venta", line));
        if (odd != 0) {
            const QString cb = odd < 0 ? f.at(0) : f.at(f.size() - 2);
            const QString fault = odd < 0 ? QStringLiteral("SE ESPERAN AL MENOS 3 CAMPOS Y HAY %1").arg(f.size())
                                          : QStringLiteral("FALTA EL PRECIO DE COMPRA");
            LOGERROR << "CB:" + cb + ":ERROR:" + onLine(fault, line);
            return;
        }
        QList<TpventaBEAN> triples;
        for (qsizetype i = 3; i < f.size(); i += 3) {
            const QString cb = f.at(i);
            const QString sale = trimBlanks(f.at(i + 1));
            const QString purchase = trimBlanks(f.at(i + 2));
            if (cb.isEmpty() || sale.isEmpty() || sysfmt::toFloat(sale) == std::optional(0.0))
                continue;
            QString fault = fileAmountFault(sale, QStringLiteral("PRECIO"));
            if (fault.isEmpty() && !purchase.isEmpty())
                fault = fileAmountFault(purchase, QStringLiteral("PRECIO DE COMPRA"));
            if (!fault.isEmpty()) {
                LOGERROR << "CB:" + cb + ":ERROR:" + onLine(fault, line);
                return;
            }
            triples << TpventaBEAN{cb, f.at(i + 1), purchase.isEmpty() ? QStringLiteral("0") : f.at(i + 2), {}};
        }
        result += triples;
    });
    return result;
}

QStringList TFile::getDataFromFile(const QString& vfile, QList<double>& importesPago, QStringList& folios,
                                   QList<int>* lineNumbers)
{
    importesPago.clear();
    folios.clear();
    if (lineNumbers)
        lineNumbers->clear();
    QStringList rejected;
    if (!QFileInfo::exists(vfile))
        return rejected;
    QList<double> amounts;
    QStringList folioTexts;
    QList<int> kept;
    readFields(vfile, 1, rejected, [&](const QStringList& f, int line) {
        const QString amount = f.at(0);
        const QString folio = f.value(1);
        if (f.size() > 2) {
            rejected << "CB:" + folio + ":ERROR:" + onLine(fieldCountFault(2, f.size()), line);
        } else if (amount.isEmpty() || folio.isEmpty()) {
            rejected << "CB:" + folio + ":ERROR:" + onLine(QStringLiteral("NO EXISTE importe O folios"), line);
        } else if (const QString fault = fileAmountFault(amount, QStringLiteral("PRECIO")); !fault.isEmpty()) {
            // A number is named by itself, a text that is no number by its folios.
            const QString key = sysfmt::toFloat(amount) ? "importe:" + amount : "CB:" + folio;
            rejected << key + ":ERROR:" + onLine(fault, line);
        } else {
            amounts << *sysfmt::toFloat(amount);
            folioTexts << folio;
            kept << line;
        }
    });
    importesPago = amounts;
    folios = folioTexts;
    if (lineNumbers)
        *lineNumbers = kept;
    return rejected;
}
