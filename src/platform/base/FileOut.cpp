#include "platform/base/FileOut.h"
#include "platform/base/AppError.h"
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace fileout {

void makeFolder(const QString& folder, const QString& refusal)
{
    if (!QDir().mkpath(folder))
        throw AppError(refusal + folder);
}

void makeFolderOf(const QString& path) { makeFolder(QFileInfo(path).absolutePath()); }

void write(const QString& path, const QByteArray& bytes)
{
    makeFolderOf(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw AppError("No se pudo escribir el archivo " + path + ": " + file.errorString());
}

}  // namespace fileout
