#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

// Windows-1252, the 8-bit code page of every text file the users exchange and of the string cipher.
namespace cp1252 {

// Characters outside the code page become '?'.
QByteArray fromUnicode(const QString& text);
QString toUnicode(const QByteArray& bytes);

// A text file as lines: a byte-order mark selects UTF-8 or UTF-16, otherwise Windows-1252;
// CR, LF or CR LF end a line. Raises AppError when the file cannot be read.
QStringList readLines(const QString& path);

// The lines in Windows-1252 without a byte-order mark, each one ended by CR LF.
QByteArray fromLines(const QStringList& lines);
// Writes fromLines(lines), replacing the file. Raises AppError when the file cannot be written.
void writeLines(const QString& path, const QStringList& lines);

}  // namespace cp1252
