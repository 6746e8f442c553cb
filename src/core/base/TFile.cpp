#include "core/base/TFile.h"
#include "core/base/AppHome.h"
#include "core/base/SystemFormat.h"
#include "core/base/TFFunctions.h"
#include "core/base/TUTILS_DB.h"
#include "core/base/TextTrim.h"
#include "platform/base/AppError.h"
#include "platform/base/Cp1252.h"
#include "platform/db/Query.h"
#include <QFileInfo>

namespace {

const QString kReadError = QStringLiteral("Error Leer archivo de Precios: ");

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

// The comma-separated fields of each line of a price or payment file. Lines without any
// field, and files that cannot be read, raise the readers' error.
template <typename PerLine>
void readFields(const QString& vfile, PerLine perLine)
{
    QStringList lines;
    try {
        lines = cp1252::readLines(vfile);
    } catch (const std::exception& e) {
        throw AppError(kReadError + QString::fromUtf8(e.what()));
    }
    for (const QString& line : lines) {
        QStringList fields;
        TFFunctions::Split(u',', line, fields);
        if (fields.isEmpty())
            throw AppError(kReadError + QStringLiteral("línea sin datos"));
        perLine(fields);
    }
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

QString TFile::EXPORT_FILE(const TMapString& PARAMS_SYSTEM, const QString& VNAME, const QString& VTIT, db::Query& IBQ,
                           const QStringList& DATOSEXTRA)
{
    const QString path =
        TUTILS_DB::GET_PATH_SAVE_REPORTS(PARAMS_SYSTEM) + GET_NAME_FILE_DATETIME(VNAME, QStringLiteral("TXT"));
    QStringList lines{VTIT};
    lines += DATOSEXTRA;
    lines << headerLine(IBQ);
    QString error;
    int row = 0;
    try {
        for (IBQ.first(); !IBQ.eof(); IBQ.next()) {
            ++row;
            lines << rowLine(IBQ);
        }
    } catch (const std::exception& e) {
        error = "ERROR: RECCON:" + QString::number(row) + " DATO:" + QString::fromUtf8(e.what());
    }
    create_file2(path, lines);
    return error;
}

QString TFile::EXPORT_FILE_GROUP(const QString& VNAME, const QString& VTIT, db::Query& IBQ, const QString& CAMPOG,
                                 const QString&)
{
    QStringList lines{VTIT, headerLine(IBQ)};
    QString error;
    QString group;
    int row = 0;
    try {
        IBQ.first();
        if (!IBQ.eof())
            group = IBQ.field(CAMPOG).asString();
        for (; !IBQ.eof(); IBQ.next()) {
            ++row;
            const QString value = IBQ.field(CAMPOG).asString();
            if (value != group) {
                group = value;
                lines << QStringLiteral(" ") << QStringLiteral(" ");
            }
            lines << rowLine(IBQ);
        }
    } catch (const std::exception&) {
        error = "ERROR: RECCON:" + QString::number(row) + " DATO:" + group;
    }
    create_file2(appHomeFolder() + VNAME, lines);
    return error;
}

QList<TpventaBEAN> TFile::Get_pVenta_from_file_csv_CB_y_PVENTA(const QString& vfile, QStringList& LOGERROR)
{
    QList<TpventaBEAN> result;
    if (!QFileInfo::exists(vfile))
        return result;
    readFields(vfile, [&](const QStringList& f) {
        const QString cb = f.at(0);
        const QString price = f.value(1);
        if (cb.isEmpty() || price.isEmpty()) {
            LOGERROR << "CB:" + cb + ":ERROR:" + "NO EXISTE CB O PRECIO";
            return;
        }
        try {
            if (sysfmt::toFloatOrRaise(price) < 0) {
                LOGERROR << "CB:" + cb + ":ERROR:" + "PRECIO < 0";
                return;
            }
            result << TpventaBEAN{cb, price, {}, {}};
        } catch (const AppError& e) {
            LOGERROR << "CB:" + cb + ":ERROR:" + e.message();
        }
    });
    return result;
}

QList<TpventaBEAN> TFile::Get_pVenta_from_file_csv(const QString& vfile)
{
    QList<TpventaBEAN> result;
    if (!QFileInfo::exists(vfile))
        return result;
    auto orZero = [](const QString& s) { return trimBlanks(s).isEmpty() ? QStringLiteral("0") : s; };
    readFields(vfile, [&](const QStringList& f) {
        for (qsizetype i = 3; i < f.size(); i += 3) {
            const QString cb = f.at(i);
            if (i + 1 >= f.size()) {
                if (cb.isEmpty())  // a trailing comma, not a barcode
                    return;
                throw AppError(kReadError + "CB:" + cb + " sin precio de venta");
            }
            const QString sale = f.at(i + 1);
            if (cb.isEmpty() || sale.isEmpty() || i + 2 >= f.size())
                continue;
            const auto price = sysfmt::toFloat(sale);
            if (!price || *price <= 0)
                continue;
            result << TpventaBEAN{cb, orZero(sale), orZero(f.at(i + 2)), {}};
        }
    });
    return result;
}

QStringList TFile::getDataFromFile(const QString& vfile, QList<double>& importesPago, QStringList& folios)
{
    importesPago.clear();
    folios.clear();
    QStringList rejected;
    if (!QFileInfo::exists(vfile))
        return rejected;
    readFields(vfile, [&](const QStringList& f) {
        const QString amount = f.at(0);
        const QString folio = f.value(1);
        if (amount.isEmpty() || folio.isEmpty()) {
            rejected << "CB:" + folio + ":ERROR:" + "NO EXISTE importe O folios";
            return;
        }
        try {
            const double value = sysfmt::toFloatOrRaise(amount);
            if (value < 0) {
                rejected << "importe:" + amount + ":ERROR:" + "PRECIO < 0";
                return;
            }
            importesPago << value;
            folios << folio;
        } catch (const AppError& e) {
            rejected << "CB:" + folio + ":ERROR:" + e.message();
        }
    });
    return rejected;
}
