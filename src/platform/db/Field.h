#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace db {

// One column of the current row of a query or one output of a stored procedure.
// Nulls read as empty text, 0, an invalid date and false.
class Field {
public:
    Field(const QString& name, const QVariant& value) : name_(name), value_(value) {}

    const QString& name() const { return name_; }
    const QVariant& value() const { return value_; }
    bool isNull() const { return value_.isNull(); }

    QString asString() const;
    int asInt() const;
    qint64 asInt64() const;
    double asDouble() const;
    bool asBool() const;
    QDate asDate() const;
    QDateTime asDateTime() const;
    QByteArray asBytes() const;

private:
    QString name_;
    QVariant value_;
};

// The text a database value shows as: dates "dd/mm/yyyy", timestamps with "hh:mm:ss" after
// the date unless the time is midnight, numbers in their shortest exact form.
QString displayText(const QVariant& value);

}  // namespace db
