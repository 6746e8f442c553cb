#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <pugixml.hpp>
#include <string>

// The forms in which every document sent to the central service writes numbers and dates,
// whatever the workstation's locale: numbers in their shortest form up to 15 significant
// digits with a "." ("2.5", "100", "1E-6"), dates "dd/MM/yyyy HH:mm:ss".
namespace wire {

std::string number(double value);
std::string dateTime(const QDateTime& value);

// A column's text as the data access renders it ("12.500"; "05/03/2024", "05/03/2024
// 10:00:00.123"), in the wire form. Empty text stays empty; text that is no number or date
// is sent as it is.
QString numberText(const QString& text);
QString dateTimeText(const QString& text);

// A document as UTF-8 text, without declaration or indentation.
QByteArray rawText(const pugi::xml_document& doc);

}  // namespace wire
