/*
 * Prepares a fresh database copy with two customers and offers helpers that write and read
 * receivables and their movements. SetUp obtains path, and each helper goes through run() or
 * read() with that path instead of holding a connection. Derived fixtures must therefore call this
 * SetUp before using any helper.
 */
#pragma once
#include "core/base/TCON_DB.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include <QDateTime>
#include <QVariantMap>
#include <gtest/gtest.h>

// A company whose customer 8 ("ABARROTES LUNA", warehouse ALM1) owes credit documents; every
// row is committed, as a workstation finds it.
class PaymentFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The customers are inserted into this copy, so path has to be assigned before the first
        // run().
        path = TestDb::freshCopy("payments");
        run("INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE) VALUES (1, 8, 'ABARROTES LUNA')");
        run("INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE) VALUES (1, 9, 'BODEGA SOL')");
    }

    void run(const QString& sql, const QVariantMap& params = {}) const { execCommitted(path, sql, params); }
    QVariant read(const QString& sql, const QVariantMap& params = {}) const { return readCommitted(path, sql, params); }

    // A credit document of ALM1 dated 1 March 2026, due dueDays from today.
    void document(int kind, const QString& serie, int folio, double importe, double pagado = 0,
                  const QString& origen = "N", int cliente = 8, int dueDays = 10) const
    {
        // The issue date is fixed but the due date moves with the server's current date: dueDays
        // 10 is still to fall due, while -5 makes the document five days overdue on whatever day
        // the test runs.
        run("INSERT INTO CARTERA (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, CLIENTE, FECHA, FECHA_VCTO, IMPORTE, PAGADO, "
            "ORIGEN, TIPO_PAGO, STATUS) VALUES (1, :K, :S, :F, 'ALM1', :C, '2026-03-01 09:00:00', "
            "DATEADD(:D DAY TO CURRENT_DATE), :I, :P, :O, 1, 0)",
            {{"K", kind},
             {"S", serie},
             {"F", folio},
             {"C", cliente},
             {"D", dueDays},
             {"I", importe},
             {"P", pagado},
             {"O", origen}});
    }

    // A movement (1 charge, 2 payment) of a document.
    void movement(int kind, const QString& serie, int folio, int tipoMov, double importe, const QDateTime& fecha,
                  int tipoPago = 1, const QVariant& banco = 1) const
    {
        // This statement names only PAGOS. The paid amount of the receivable is given separately
        // to document(), so a test that needs both to agree passes matching amounts.
        run("INSERT INTO PAGOS (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, TIPO_MOV, IMPORTE, FECHA, TIPO_PAGO, ID_BANCO) "
            "VALUES (1, :K, :S, :F, 'ALM1', :M, :I, :FE, :TP, :B)",
            {{"K", kind},
             {"S", serie},
             {"F", folio},
             {"M", tipoMov},
             {"I", importe},
             {"FE", fecha},
             {"TP", tipoPago},
             {"B", banco}});
    }

    double paid(int kind, const QString& serie, int folio) const
    {
        // The warehouse is not part of the filter; the helpers here store ALM1 throughout, so
        // kind, series and folio identify the document. A null PAGADO reads as 0.
        return read("SELECT PAGADO FROM CARTERA WHERE CIA=1 AND TIPO_DOC=:K AND SERIE=:S AND FOLIO=:F",
                    {{"K", kind}, {"S", serie}, {"F", folio}})
            .toDouble();
    }

    QString path;
};
