#include "platform/db/Field.h"
#include "platform/db/DbError.h"
#include <QTime>

namespace db {

namespace {

// Appends value with width digits, zeros first.
void putDigits(QString& text, int value, int width)
{
    const qsizetype end = text.size() + width;
    text.resize(end);
    for (qsizetype i = end - 1; i >= end - width; --i, value /= 10)
        text[i] = QChar(u'0' + value % 10);
}

bool fourDigitYear(const QDate& date) { return date.year() >= 1 && date.year() <= 9999; }

// "dd/MM/yyyy", and " HH:mm:ss" after it when a time is given, written digit by digit: every
// date of every row read passes here, and pattern formatting costs more than the read itself.
QString dateText(const QDate& date, const QTime* time = nullptr)
{
    QString text;
    text.reserve(19);
    putDigits(text, date.day(), 2);
    text.append(u'/');
    putDigits(text, date.month(), 2);
    text.append(u'/');
    putDigits(text, date.year(), 4);
    if (time) {
        text.append(u' ');
        putDigits(text, time->hour(), 2);
        text.append(u':');
        putDigits(text, time->minute(), 2);
        text.append(u':');
        putDigits(text, time->second(), 2);
    }
    return text;
}

}  // namespace

QString displayText(const QVariant& value)
{
    if (value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QDate: {
        const QDate date = value.toDate();
        return fourDigitYear(date) ? dateText(date) : date.toString("dd/MM/yyyy");
    }
    case QMetaType::QTime:
        return value.toTime().toString("HH:mm:ss");
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        const QTime time = dt.time();
        if (!fourDigitYear(dt.date()))
            return time == QTime(0, 0) ? dt.date().toString("dd/MM/yyyy") : dt.toString("dd/MM/yyyy HH:mm:ss");
        return dateText(dt.date(), time == QTime(0, 0) ? nullptr : &time);
    }
    case QMetaType::Bool:
        return value.toBool() ? "True" : "False";
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

QString Field::asString() const { return displayText(value_); }

qint64 Field::asInt64() const
{
    switch (value_.typeId()) {
    case QMetaType::UnknownType:
        return 0;
    case QMetaType::Bool:
        return value_.toBool() ? 1 : 0;
    case QMetaType::Double:
        return static_cast<qint64>(value_.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
        return value_.toLongLong();
    default: {
        bool ok = false;
        const qint64 x = value_.toString().trimmed().toLongLong(&ok);
        if (!ok)
            throw DbError("'" + value_.toString() + "' no es un valor entero válido");
        return x;
    }
    }
}

int Field::asInt() const { return static_cast<int>(asInt64()); }

double Field::asDouble() const
{
    if (value_.isNull())
        return 0.0;
    bool ok = false;
    const double x =
        value_.typeId() == QMetaType::Double ? value_.toDouble() : value_.toString().trimmed().toDouble(&ok);
    if (value_.typeId() != QMetaType::Double && !ok)
        throw DbError("'" + value_.toString() + "' no es un valor numérico válido");
    return x;
}

bool Field::asBool() const
{
    if (value_.isNull())
        return false;
    if (value_.typeId() == QMetaType::Bool)
        return value_.toBool();
    return asInt64() != 0;
}

QDate Field::asDate() const
{
    if (value_.typeId() == QMetaType::QDateTime)
        return value_.toDateTime().date();
    return value_.toDate();
}

QDateTime Field::asDateTime() const
{
    if (value_.typeId() == QMetaType::QDate)
        return QDateTime(value_.toDate(), QTime(0, 0));
    return value_.toDateTime();
}

QByteArray Field::asBytes() const
{
    if (value_.typeId() == QMetaType::QByteArray)
        return value_.toByteArray();
    return value_.toString().toUtf8();
}

}  // namespace db
