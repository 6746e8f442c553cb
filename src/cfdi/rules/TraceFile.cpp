/*
 * Keeps all lines in memory and replaces the file through QSaveFile, so a failed write leaves the
 * previous trace intact.
 */
#include "cfdi/rules/TraceFile.h"
#include <QDir>
#include <QSaveFile>

TraceFile::TraceFile(const QString& fileName) : path_(QDir::current().filePath(fileName)) {}

void TraceFile::add(const QString& line)
{
    lines_ << line;
    QSaveFile file(path_);
    if (file.open(QIODevice::WriteOnly)) {
        file.write((lines_.join("\r\n") + "\r\n").toUtf8());
        file.commit();
    }
}
