/*
 * Makes database copies for the tests from templates kept in a cache folder. The first request for
 * a kind in a process builds its template, or finds the one an earlier run left there; the copies
 * go into the run's temporary folder under numbered names. Company copies are also noted in a list
 * that takeTestDbCopies() hands over and empties; SAT copies are not.
 */
#include "support/TestDb.h"
#include "core/base/DbSchema.h"
#include "core/base/DbScripts.h"
#include "support/TestDbCopies.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <memory>
#include <utility>

namespace {

using Creator = void (*)(const QString& path);

// A template database built once per set of scripts, under a name of its own and renamed,
// so suites running side by side never copy a half-made file.
QString templatePath(const QString& kind, Creator create)
{
    // The hash covers the names and texts of the scripts and is part of the file name, so an
    // edited script leads to a new template instead of a stale one.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const DbScript& s : embeddedDbScripts()) {
        hash.addData(QByteArray(s.name));
        hash.addData(QByteArray(s.text));
    }
    const QString dir = QStringLiteral(TRESOLAN_TEST_CACHE);
    QDir().mkpath(dir);
    const QString path = dir + "/" + kind + "-" + QString::fromLatin1(hash.result().toHex().left(16)) + ".fdb";
    if (!QFile::exists(path)) {
        const QString building = path + "." + QUuid::createUuid().toString(QUuid::Id128) + ".tmp";
        create(building);
        // QFile::rename does not overwrite: if another process has put its template there first,
        // this fails and the one just built is dropped.
        if (!QFile::rename(building, path))
            QFile::remove(building);
    }
    return path;
}

}  // namespace

QString TestDb::runDir()
{
    static std::unique_ptr<QTemporaryDir> dir =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + "/tresolan-test-XXXXXX");
    return dir->path();
}

static QString copyOf(const QString& source, const QString& name)
{
    static int counter = 0;
    const QString path = TestDb::runDir() + "/" + name + "-" + QString::number(++counter) + ".fdb";
    QFile::remove(path);
    if (!QFile::copy(source, path))
        throw std::runtime_error("no se pudo copiar la base de prueba");
    // QFile::copy carries over the template's permissions, and the tests must be able to write to
    // the copy.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

namespace {
QStringList copies;
}

QString TestDb::freshCopy(const QString& name)
{
    static const QString source = templatePath(
        "template", [](const QString& p) { DbSchema::createCompanyDatabase(p, "masterkey", true, false); });
    copies << copyOf(source, name);
    return copies.last();
}

QStringList takeTestDbCopies() { return std::exchange(copies, {}); }

QString TestDb::satCopy(const QString& name)
{
    static const QString source =
        templatePath("sat", [](const QString& p) { DbSchema::createSatDatabase(p, "masterkey", false); });
    return copyOf(source, name);
}
