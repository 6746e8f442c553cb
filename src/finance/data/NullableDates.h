#pragma once
#include <QDateTime>
#include <QVariant>

// Dates of the purchase records as bound values: an unset date is written as null.
inline QVariant dateOrNull(const QDateTime& value) { return value.isValid() ? QVariant(value.date()) : QVariant(); }
inline QVariant dateTimeOrNull(const QDateTime& value) { return value.isValid() ? QVariant(value) : QVariant(); }
