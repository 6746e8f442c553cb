/*
 * Seeds one database copy with documents and payments placed on the edges of March 2024, so tests
 * can check which of them a period or a filter picks up. SetUp opens its own connection, writes
 * each document before its payments and commits once at the end. Tests then reach the data through
 * path.
 */
#pragma once
#include "core/base/TCON_DB.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include <QDateTime>
#include <gtest/gtest.h>

// Payments received in March 2024 on documents of customer 8 (ALM1 unless said):
// - F-30 (stamped, UUID " UUID-F30 "): 1,000.50 collected on 31/03 at 23:30 and 0.25 on 10/03;
// - G-30 (not stamped, same folio, another series): 5.00 on 01/04;
// - F-32 (stamped): 3.00 on 15/03 covered by complement 7;
// - F-34 (stamped): 6.00 on 15/03 at 10:00:00.250, the complement being edited covers it;
// - T-40, a cash ticket: 7.00 on 05/03; F-50 of ALM2: 9.00 on 05/03.
class ReceivedPaymentsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = TestDb::freshCopy("pagos_recibidos");
        TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        // UPDATE OR INSERT with MATCHING works whether or not the copied database already holds
        // this customer, where a plain INSERT could hit a duplicate key.
        execSql(conn, "UPDATE OR INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE) VALUES (1, 8, 'ABARROTES LUNA') "
                      "MATCHING (CIA, CLAVE)");
        execSql(conn, "UPDATE OR INSERT INTO BANCOS (ID_BANCO, DESCRIPCION) VALUES (1, 'BANCO UNO') "
                      "MATCHING (ID_BANCO)");
        // The spaces around this UUID are stored as they stand, unlike in the other stamped
        // documents.
        document(conn, 1, "F", 30, 1, "ALM1", " UUID-F30 ");
        document(conn, 1, "G", 30, 1, "ALM1", "");
        document(conn, 1, "F", 32, 1, "ALM1", "UUID-F32");
        document(conn, 1, "F", 34, 1, "ALM1", "UUID-F34");
        document(conn, 2, "T", 40, 0, "ALM1", "");
        document(conn, 1, "F", 50, 1, "ALM2", "UUID-F50");
        // Late on the last day: a period that ended at 31/03 00:00 would lose this payment.
        payment(conn, 1, "F", 30, 1000.50, QDateTime(QDate(2024, 3, 31), QTime(23, 30)));
        payment(conn, 1, "F", 30, 0.25, QDateTime(QDate(2024, 3, 10), QTime(9, 0)));
        // Midnight of 1 April is the first instant after March, so an end bound that includes the
        // next day's midnight would wrongly take it.
        payment(conn, 1, "G", 30, 5, QDateTime(QDate(2024, 4, 1), QTime(0, 0)));
        payment(conn, 1, "F", 32, 3, QDateTime(QDate(2024, 3, 15), QTime(9, 0)), 7);
        // The 250 milliseconds make the time differ from 10:00:00, which shows up in a comparison
        // that drops the fraction.
        payment(conn, 1, "F", 34, 6, QDateTime(QDate(2024, 3, 15), QTime(10, 0, 0, 250)));
        payment(conn, 2, "T", 40, 7, QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
        payment(conn, 1, "F", 50, 9, QDateTime(QDate(2024, 3, 5), QTime(9, 0)), QVariant(), "ALM2");
        // Nothing written above is visible to other connections until this commit, and conn closes
        // when SetUp returns.
        TCON_DB::COMMIT(&conn, true);
    }

    static void document(TCON_DB& conn, int kind, const QString& serie, int folio, int tipoPago, const QString& alm,
                         const QString& uuid)
    {
        // These four keys serve the VENTA insert; the CARTERA insert lists them again because it
        // also needs the payment type.
        const QVariantMap keys{{"K", kind}, {"S", serie}, {"F", folio}, {"A", alm}};
        execSql(conn,
                "INSERT INTO CARTERA (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, CLIENTE, FECHA, IMPORTE, PAGADO, "
                "ORIGEN, TIPO_PAGO, STATUS) VALUES (1, :K, :S, :F, :A, 8, '2024-03-01', 2000, 0, 'N', :TP, 0)",
                {{"K", kind}, {"S", serie}, {"F", folio}, {"A", alm}, {"TP", tipoPago}});
        execSql(conn,
                "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, TOTAL, FECHA, CLIENTE, STATUS, FAC_ALM, TIPO_FAC) "
                "VALUES (1, :K, :S, :F, 2000, '2024-03-01', 8, 0, :A, 0)",
                keys);
        // An empty uuid writes no electronic invoice row at all, which is how a document stays
        // unstamped. ID_TRAN is folio * 10 + kind, so F-30 of kind 1 gets 301. The series is not
        // in that number: two stamped documents of equal kind and folio would collide, and G-30
        // avoids it by being unstamped.
        if (!uuid.isEmpty())
            execSql(conn,
                    "INSERT INTO FAC_ELEC_DATOS (ID_TRAN, TIPO_CFDI, SERIE_CFDI, FOLIO_CFDI, STATUS, UUID) "
                    "VALUES (:F * 10 + :K, :K, :S, :F, 0, :U)",
                    {{"K", kind}, {"S", serie}, {"F", folio}, {"U", uuid}});
    }

    static void payment(TCON_DB& conn, int kind, const QString& serie, int folio, double importe,
                        const QDateTime& cobro, const QVariant& folioPago = {}, const QString& alm = "ALM1")
    {
        // FECHA is one minute after the collection: 31/03 at 23:30 is recorded at 23:31, still the
        // same day. The series 'P' is stored only together with a complement folio, so a payment
        // without one has both columns null.
        execSql(conn,
                "INSERT INTO PAGOS (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, TIPO_MOV, IMPORTE, FECHA, FECHA_COB, "
                "TIPO_PAGO, ID_BANCO, FOLIO_PAGO, SERIE_FOLIO_PAGOS) VALUES (1, :K, :S, :F, :A, 2, :I, :FE, :C, 0, 1, "
                ":FP, IIF(:FP IS NULL, NULL, 'P'))",
                {{"K", kind},
                 {"S", serie},
                 {"F", folio},
                 {"A", alm},
                 {"I", importe},
                 {"FE", cobro.addSecs(60)},
                 {"C", cobro},
                 {"FP", folioPago}});
    }

    QString path;
};
