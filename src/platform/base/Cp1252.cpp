#include "platform/base/Cp1252.h"
#include "platform/base/AppError.h"
#include "platform/base/FileOut.h"
#include <QFile>
#include <QStringDecoder>

namespace cp1252 {
namespace {

// Code points of bytes 0x80..0x9F; the five bytes the code page leaves undefined keep
// their C1 control code point, so they survive a round trip.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char toByte(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c)
            return char(0x80 + i);
    return '?';
}

// Writes the text's bytes from out on (at most one a character); returns where they end.
char* encode(const QString& text, char* out)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;  // one character outside the code page, one '?'
        *out++ = toByte(c.unicode());
    }
    return out;
}

QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines << text.mid(start, i - start);
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

}  // namespace

QByteArray fromUnicode(const QString& text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    out.truncate(encode(text, out.data()) - out.data());
    return out;
}

QString toUnicode(const QByteArray& bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes.at(i));
        out[i] = QChar(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char16_t(b));
    }
    return out;
}

QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError("No se puede abrir el archivo " + path + ": " + file.errorString());
    const QByteArray data = file.readAll();
    QString text;
    if (data.startsWith("\xEF\xBB\xBF"))
        text = QStringDecoder(QStringConverter::Utf8)(data);
    else if (data.startsWith("\xFF\xFE"))
        text = QStringDecoder(QStringConverter::Utf16LE)(data);
    else if (data.startsWith("\xFE\xFF"))
        text = QStringDecoder(QStringConverter::Utf16BE)(data);
    else
        text = toUnicode(data);
    return splitLines(text);
}

QByteArray fromLines(const QStringList& lines)
{
    qsizetype size = 0;
    for (const QString& line : lines)
        size += line.size() + 2;
    QByteArray data(size, Qt::Uninitialized);
    char* next = data.data();
    for (const QString& line : lines) {
        next = encode(line, next);
        *next++ = '\r';
        *next++ = '\n';
    }
    data.truncate(next - data.data());
    return data;
}

void writeLines(const QString& path, const QStringList& lines) { fileout::write(path, fromLines(lines)); }

}  // namespace cp1252
