#include "core/base/TCONVERS_.h"
#include "core/base/SystemFormat.h"
#include "core/base/TextTrim.h"
#include "platform/base/AppError.h"
#include <QRegularExpression>
#include <cmath>
#include <cstdio>

bool TCONVERS_::INTTOBOOLEAN_(int VVAL) { return VVAL == 1; }

int TCONVERS_::BOOLEANTOINT_(bool VVAL) { return VVAL ? 1 : 0; }

QString TCONVERS_::INTTTOSTR_(int VVAL) { return QString::number(VVAL); }

QString TCONVERS_::FLOATTOSTR_(double VVAL)
{
    if (!std::isfinite(VVAL))
        return QStringLiteral("0");
    if (VVAL == 0)
        return QStringLiteral("0");
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(VVAL));  // d.dddddddddddddde+XX
    QString digits = QString::fromLatin1(buf, 1) + QString::fromLatin1(buf + 2, 14);
    const int exp = std::atoi(buf + 17);
    while (digits.size() > 1 && digits.endsWith(u'0'))
        digits.chop(1);
    QString out = VVAL < 0 ? QStringLiteral("-") : QString();
    if (exp < 15 && std::fabs(VVAL) >= 1e-5) {
        if (exp < 0)
            out += "0." + QString(-exp - 1, u'0') + digits;
        else if (digits.size() <= exp + 1)
            out += digits + QString(exp + 1 - digits.size(), u'0');
        else
            out += digits.left(exp + 1) + u'.' + digits.mid(exp + 1);
    } else {
        out += digits.left(1);
        if (digits.size() > 1)
            out += u'.' + digits.mid(1);
        out += u'E' + QString::number(exp);
    }
    return out;
}

int TCONVERS_::STRTOINT_(const QString& CANTSTR) { return sysfmt::toInt(CANTSTR).value_or(0); }

double TCONVERS_::STRTOFLOAT_(const QString& CANTSTR) { return sysfmt::toFloat(CANTSTR).value_or(0.0); }

double TCONVERS_::unformatfloat(const QString& cad) { return STRTOFLOAT_(QString(cad).remove(u',')); }

bool TCONVERS_::CHARTOBOOLEAN(const QString& VVAL)
{
    const QString v = trimBlanks(VVAL);
    if (v.size() == 1)
        return v == u"1" || v == u"S" || v == u"s" || v == u"Y" || v == u"y";
    const QString up = v.toUpper();
    return up == u"YES" || up == u"SI" || up == u"TRUE";
}

QDateTime TCONVERS_::STRTODATETIME_(const QString& S_DATE)
{
    return sysfmt::toDateTime(S_DATE).value_or(QDateTime::currentDateTime());
}

QDateTime TCONVERS_::STRTODATETIME_conformato_(const QString& S_DATE, const QString&)
{
    static const QRegularExpression re(
        QStringLiteral("^([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})(?: ([0-9]{1,2}):([0-9]{1,2})(?::([0-9]{1,2}))?)?$"));
    const auto m = re.match(S_DATE);
    if (m.hasMatch()) {
        const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        const QTime time = m.capturedLength(4)
                               ? QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt())
                               : QTime(0, 0);
        if (date.isValid() && time.isValid())
            return QDateTime(date, time);
    }
    throw AppError("'" + S_DATE + "' no es una fecha y hora válida");
}

QString TCONVERS_::WORD_WRAP(const QString& VCAD, const QString&, int MAX_TAM, int)
{
    if (MAX_TAM <= 0)
        return VCAD;
    QStringList lines;
    qsizetype start = 0;
    while (VCAD.size() - start > MAX_TAM) {
        qsizetype end = start + MAX_TAM;
        // A field of a chain ("|" between fields) that the width would cut goes whole to the next
        // line when it fits there: dates, UUIDs and numbers are never split; seals are.
        const qsizetype fieldStart = VCAD.lastIndexOf(u'|', end - 1) + 1;
        qsizetype fieldEnd = VCAD.indexOf(u'|', end);
        if (fieldEnd < 0)
            fieldEnd = VCAD.size();
        if (fieldStart > start && fieldStart < end && fieldEnd > end && fieldEnd - fieldStart <= MAX_TAM)
            end = fieldStart;
        lines << VCAD.mid(start, end - start);
        start = end;
    }
    lines << VCAD.mid(start);
    return lines.join(QStringLiteral("\r\n"));
}
