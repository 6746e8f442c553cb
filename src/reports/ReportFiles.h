#pragma once
#include "core/RowTypes.h"
#include <QDateTime>
#include <QString>

// Folders and names of the files the registry exports.
namespace ReportFiles {
// The settings lookup: an absent or empty required key raises
// "NO SE ENCONTRO PARAMETRO DEL SISTEMA:" + key.
QString setting(const TMapString* params, const QString& key, bool required);
QString reportsFolder(const TMapString* params);
QString cfdiFolder(const TMapString* params);
// name_year_month_day_hour_minute_second.ext, numbers without leading zeros.
QString nameWithDateTime(const QString& name, const QString& ext, const QDateTime& when = QDateTime::currentDateTime());
QString cfdiFileName(int tipoDoc, int folio, const QString& serie, const QString& alias);
}  // namespace ReportFiles
