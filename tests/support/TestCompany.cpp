/*
 * Builds a company's home folder inside the run's temporary folder: a database copy and a conf.ini
 * that carries the database path and its password enciphered.
 */
#include "support/TestCompany.h"
#include "core/base/TCON_DB.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "platform/base/Cp1252.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include <QDir>
#include <QFile>

QString enciphered(const QString& text) { return TENCRYP_DECRYPT::Cifrar(text, CLAVE_CIFRADO); }

TestCompany::TestCompany()
{
    // Numbers the folders home-1, home-2 and so on, so that several companies can exist in one
    // run.
    static int counter = 0;
    home = TestDb::runDir() + "/home-" + QString::number(++counter) + "/";
    QDir().mkpath(home);
    database = home + "EMPRESA.FDB";
    QFile::copy(TestDb::freshCopy("company"), database);
    // defaultConf() reads the database member, so that must be set first.
    writeConf(defaultConf());
}

QStringList TestCompany::defaultConf() const
{
    return {"SERVERDB|" + enciphered(database) + "|", "NUM_PROD|500|", "PASSDB|" + enciphered("masterkey") + "|"};
}

void TestCompany::writeConf(const QStringList& lines) const { cp1252::writeLines(home + "conf.ini", lines); }

void TestCompany::run(const QString& sql, const QString& path) const
{
    execCommitted(path.isEmpty() ? database : path, sql);
}
