/*
 * Works out the folders and file names for exported reports and CFDI files from a map of system
 * settings. Both folder methods read their settings through setting(), try the shared path first
 * and fall back to another base when that folder does not exist. The naming methods only build
 * text and touch no disk.
 */
#include "reports/ReportFiles.h"
#include "platform/AppError.h"
#include <QDir>

// The folder and file-name rules of the database and file utilities, kept in one place
// so that the registry switches to those utilities as soon as the printouts can reach them.
namespace ReportFiles {

// A null map counts as one without keys: an optional setting gives empty text, a required one
// raises the error.
QString setting(const TMapString* params, const QString& key, bool required)
{
    const QString value = params ? params->value(key) : QString();
    if (required && value.isEmpty())
        throw AppError("NO SE ENCONTRO PARAMETRO DEL SISTEMA:" + key);
    return value;
}

namespace {
const QString kPathError = "Error Al obtener la path del guardado del CFDI: ";
const QString kInstallFolder = "C:\\SISTEMAS\\ZUZIDORERO\\";
}  // namespace

QString reportsFolder(const TMapString* params)
{
    try {
        // The settings are joined as they stand, so any separator between them has to be part of
        // their values.
        const QString folder = setting(params, "PATH_COMPARTIDOS", true) + setting(params, "REPORTES", false);
        // The fallback is returned without checking that it exists.
        return QDir(folder).exists() ? folder : kInstallFolder + setting(params, "REPORTES", false);
    } catch (const AppError& e) {
        throw AppError(kPathError + e.message());
    }
}

QString cfdiFolder(const TMapString* params)
{
    try {
        const QString dir = setting(params, "DIR_CFDI", true);
        const QString folder = setting(params, "PATH_COMPARTIDOS", true) + dir;
        // PATH_APP is read, and so required, only when the shared folder is absent.
        return QDir(folder).exists() ? folder : setting(params, "PATH_APP", true) + dir;
    } catch (const AppError& e) {
        throw AppError(kPathError + e.message());
    }
}

QString nameWithDateTime(const QString& name, const QString& ext, const QDateTime& when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    return QString("%1_%2_%3_%4_%5_%6_%7.%8")
        .arg(name)
        .arg(d.year())
        .arg(d.month())
        .arg(d.day())
        .arg(t.hour())
        .arg(t.minute())
        .arg(t.second())
        .arg(ext);
}

// Type 1, series " A ", folio 25 and alias "X" give "FAC_A_25_X". An unlisted type gets no prefix,
// and a blank alias adds no trailing underscore.
QString cfdiFileName(int tipoDoc, int folio, const QString& serie, const QString& alias)
{
    QString prefix;
    switch (tipoDoc) {
    case 1: prefix = "FAC_"; break;
    case 3: prefix = "NC_"; break;
    case 10: prefix = "PAGO_PAR_"; break;
    case 6: prefix = "TRASLADO_"; break;
    default: break;
    }
    QString name = prefix + serie.trimmed() + "_" + QString::number(folio);
    if (!alias.trimmed().isEmpty())
        name += "_" + alias.trimmed();
    return name;
}

}  // namespace ReportFiles
