#include "platform/base/FileOut.h"
#include "platform/base/AppError.h"
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QSaveFile>
#include <fcntl.h>
#include <unistd.h>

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

namespace {

bool syncToDisk(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

}  // namespace

void renameWhole(const QString& from, const QString& to)
{
    const bool renamed = syncToDisk(from, O_RDWR) && QFile::rename(from, to)
                         && syncToDisk(QFileInfo(to).absolutePath(), O_RDONLY | O_DIRECTORY);
    if (!renamed)
        throw AppError("No se pudo dar el nombre " + to + " al archivo " + from);
}

}  // namespace fileout
