#include "Mime.h"
#include <QRegularExpression>

namespace {

QByteArray decodeQuotedPrintable(const QByteArray& text)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '=') {
            out += text[i];
        } else if (text.mid(i + 1, 2) == "\r\n") {
            i += 2;  // soft line break
        } else {
            out += char(text.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        }
    }
    return out;
}

}  // namespace

MimePart MimePart::parse(const QByteArray& raw)
{
    MimePart part;
    qsizetype end = raw.indexOf("\r\n\r\n");
    const QByteArray head = end < 0 ? raw : raw.left(end);
    part.body_ = end < 0 ? QByteArray() : raw.mid(end + 4);
    for (const QByteArray& line : head.split('\n')) {
        const QByteArray clean = line.endsWith('\r') ? line.chopped(1) : line;
        if ((clean.startsWith(' ') || clean.startsWith('\t')) && !part.headers_.isEmpty()) {
            part.headers_.last().second += clean;
            continue;
        }
        const qsizetype colon = clean.indexOf(':');
        if (colon > 0)
            part.headers_.append({clean.left(colon).trimmed().toLower(), clean.mid(colon + 1).trimmed()});
    }
    return part;
}

QByteArray MimePart::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers_)
        if (key == name.toLower())
            return value;
    return {};
}

QString MimePart::text(const QByteArray& name) const
{
    static const QRegularExpression word(R"(=\?UTF-8\?B\?([^?]*)\?=\s*)", QRegularExpression::CaseInsensitiveOption);
    const QString value = QString::fromUtf8(header(name));
    QByteArray decoded;
    qsizetype last = 0;
    for (const QRegularExpressionMatch& m : word.globalMatch(value)) {
        decoded += value.mid(last, m.capturedStart() - last).toUtf8();
        decoded += QByteArray::fromBase64(m.captured(1).toLatin1());
        last = m.capturedEnd();
    }
    decoded += value.mid(last).toUtf8();
    return QString::fromUtf8(decoded);
}

QByteArray MimePart::parameter(const QByteArray& headerName, const QByteArray& parameter) const
{
    for (QByteArray item : header(headerName).split(';')) {
        item = item.trimmed();
        if (item.toLower().startsWith(parameter.toLower() + "=")) {
            QByteArray value = item.mid(parameter.size() + 1);
            if (value.startsWith('"') && value.endsWith('"'))
                value = value.mid(1, value.size() - 2);
            return value;
        }
    }
    return {};
}

QByteArray MimePart::content() const
{
    const QByteArray encoding = header("Content-Transfer-Encoding").toLower();
    if (encoding == "base64")
        return QByteArray::fromBase64(body_);
    if (encoding == "quoted-printable")
        return decodeQuotedPrintable(body_);
    return body_;
}

QList<MimePart> MimePart::parts() const
{
    const QByteArray delimiter = "--" + parameter("Content-Type", "boundary");
    QList<MimePart> parts;
    qsizetype at = body_.indexOf(delimiter);
    while (at >= 0) {
        const qsizetype start = body_.indexOf("\r\n", at) + 2;
        const qsizetype next = body_.indexOf("\r\n" + delimiter, start);
        if (start < 2 || next < 0)
            break;
        parts << parse(body_.mid(start, next - start));
        at = next + 2;
    }
    return parts;
}
