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

namespace {

bool isBreakChar(QChar c) { return c == u' ' || c == u'-' || c == u'\t'; }
bool isQuote(QChar c) { return c == u'\'' || c == u'"'; }

// Wraps at MAX_TAM columns: a line ends after the last break character seen before it grows
// past the width, further break characters are skipped, quoted runs and runs without break
// characters are never cut, existing CR LF breaks are kept.
QString wrapText(const QString& line, int maxCol)
{
    static const QString kBreak = QStringLiteral("\r\n");
    QString result;
    const qsizetype len = line.size();
    qsizetype pos = 0, linePos = 0, breakPos = -1, col = 1;
    QChar quote;
    bool existingBreak = false;
    while (pos < len) {
        const QChar cur = line.at(pos);
        if (cur == u'\r') {
            if (quote.isNull()) {
                existingBreak = line.mid(pos, 2) == kBreak;
                if (existingBreak) {
                    ++pos;
                    breakPos = pos;
                }
            }
        } else if (isBreakChar(cur)) {
            if (quote.isNull())
                breakPos = pos;
        } else if (isQuote(cur)) {
            if (cur == quote)
                quote = QChar();
            else if (quote.isNull())
                quote = cur;
        }
        ++pos;
        ++col;
        if (quote.isNull() && (existingBreak || (col > maxCol && breakPos > linePos))) {
            result += line.mid(linePos, breakPos - linePos + 1);
            if (!isQuote(cur)) {
                while (pos < len) {
                    if (isBreakChar(line.at(pos))) {
                        ++pos;
                        existingBreak = false;
                    } else if (line.mid(pos, 2) == kBreak) {
                        pos += 2;
                        existingBreak = true;
                    } else {
                        break;
                    }
                }
            }
            if (pos < len && !existingBreak)
                result += kBreak;
            linePos = ++breakPos;
            col = pos - breakPos + 1;
            existingBreak = false;
        }
    }
    return result + line.mid(linePos);
}

}  // namespace

QString TCONVERS_::WORD_WRAP(const QString& VCAD, const QString&, int MAX_TAM, int)
{
    if (MAX_TAM <= 0)
        return VCAD;
    QString pieces;
    for (qsizetype i = 0; i < VCAD.size(); i += MAX_TAM)
        pieces += u' ' + VCAD.mid(i, MAX_TAM);
    return wrapText(pieces, MAX_TAM);
}
