#include "sync/records/WireFormat.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCONVERS_.h"
#include <cmath>

namespace {

struct Writer : pugi::xml_writer {
    QByteArray out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), qsizetype(size)); }
};

}  // namespace

namespace wire {

std::string number(double value)
{
    // Whole amounts, the most frequent, skip the general conversion; both give the same text.
    if (std::fabs(value) < 1e15 && value == std::trunc(value))
        return std::to_string(static_cast<long long>(value));
    return TCONVERS_::FLOATTOSTR_(value).toStdString();
}

std::string dateTime(const QDateTime& value) { return sysfmt::fromDateTime(value).toStdString(); }

QString numberText(const QString& text)
{
    const auto value = sysfmt::toFloat(text.trimmed());
    return value ? QString::fromStdString(number(*value)) : text;
}

QString dateTimeText(const QString& text)
{
    // The milliseconds a stock stamp carries are not part of the wire form.
    const QString trimmed = text.trimmed();
    const qsizetype dot = trimmed.indexOf('.');
    const QString whole = dot < 0 ? trimmed : trimmed.left(dot);
    // Written with every digit, a stamp that exists is its own wire form.
    if (sysfmt::fixedDateTime(whole))
        return whole;
    const auto value = sysfmt::toDateTime(whole);
    return value ? QString::fromStdString(dateTime(*value)) : text;
}

QByteArray rawText(const pugi::xml_document& doc)
{
    Writer w;
    doc.save(w, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return w.out;
}

}  // namespace wire
