/*
 * Prepares a database copy with the account catalogs of both journals and offers helpers that
 * write entries and their lines. The helpers work through the path and commit at once, while
 * `conn` is a separate connection for the code under test. A line names its entry by kind and
 * number, so tests use the same pair in entry() and line().
 */
#pragma once
#include "core/base/TCON_DB.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include <QDateTime>
#include <gtest/gtest.h>
#include <memory>

// A company with both journals' catalogs: expenses 600 (sub-accounts 01 fiscal and 02 not),
// 601 (01 fiscal) and income 700 (01 fiscal). Rows written through it are committed.
class JournalFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = TestDb::freshCopy("journal");
        account(1, "600", "GASTOS DE VENTA");
        subAccount(1, "600", "01", "PAPELERIA", 1);
        subAccount(1, "600", "02", "PROPINAS", 0);
        account(1, "601", "GASTOS DE ADMINISTRACION");
        subAccount(1, "601", "01", "LUZ", 1);
        account(2, "700", "INGRESOS POR SERVICIOS");
        subAccount(2, "700", "01", "ASESORIA", 1);
        // Opened last, after the catalog is committed, so its first read already finds the
        // accounts.
        conn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    }

    // Doesn't touch `conn`, so the row stays even if a test rolls that connection back.
    void run(const QString& sql, const QVariantMap& params = {}) const { execCommitted(path, sql, params); }
    QVariant committed(const QString& sql, const QVariantMap& params = {}) const
    {
        return readCommitted(path, sql, params);
    }

    void account(int kind, const QString& key, const QString& text) const
    {
        run("INSERT INTO MAYOR (TIPO_GASTOS, ID_CTA_MAYOR, DESC_CTA_MAYOR) VALUES (:K, :C, :D)",
            {{"K", kind}, {"C", key}, {"D", text}});
    }
    // `fiscal` is 1 for a fiscal sub-account and 0 for one that is not.
    void subAccount(int kind, const QString& account, const QString& key, const QString& text, int fiscal) const
    {
        run("INSERT INTO AUXILIAR (TIPO_GASTOS, ID_CTA_MAYOR, ID_CTA_AUX, DESC_CTA_AUX, TIPO_CTA) "
            "VALUES (:K, :C, :A, :D, :T)",
            {{"K", kind}, {"C", account}, {"A", key}, {"D", text}, {"T", fiscal}});
    }
    // Writes the header alone, with status 0 and no description; its amounts come from line().
    void entry(int kind, int number, const QDateTime& when) const
    {
        run("INSERT INTO POLIZA (TIPO_GASTOS, ID_POLIZA, FECHAMOV, DESC_POL, STATUS) VALUES (:K, :N, :F, '', 0)",
            {{"K", kind}, {"N", number}, {"F", when}});
    }
    // The amount goes to CARGO and ABONO stays 0, for income as well. The caller numbers the lines
    // with `ctrl`.
    void line(int kind, int number, int ctrl, const QString& account, const QString& sub, double amount) const
    {
        run("INSERT INTO POLIZA_DET (TIPO_GASTOS, ID_POLIZA, CTRL, ID_CTA_MAYOR, ID_CTA_AUX, DESC_DET, REFERENCIA, "
            "CARGO, ABONO) VALUES (:K, :N, :C, :M, :A, 'LINEA', 'REF', :CARGO, 0)",
            {{"K", kind}, {"N", number}, {"C", ctrl}, {"M", account}, {"A", sub}, {"CARGO", amount}});
    }

    // A fixed time, 10:00 unless given, keeps results independent of the clock.
    static QDateTime at(int year, int month, int day, int hour = 10, int minute = 0)
    {
        return QDateTime(QDate(year, month, day), QTime(hour, minute));
    }

    QString path;
    std::unique_ptr<TCON_DB> conn;
};
