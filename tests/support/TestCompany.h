#pragma once
#include <QString>
#include <QStringList>

// A company installation for tests: a home folder with conf.ini and a fresh copy of the
// company database in it, named EMPRESA.FDB.
class TestCompany {
public:
    TestCompany();

    QString home;  // with its trailing "/"
    QString database;

    // Replaces conf.ini (Windows-1252, CRLF).
    void writeConf(const QStringList& lines) const;
    // The default lines: the database and its password enciphered, NUM_PROD 500.
    QStringList defaultConf() const;
    // Runs one statement on the database and commits.
    void run(const QString& sql, const QString& path = QString()) const;
};

QString enciphered(const QString& text);
