/*
 * Seeds suppliers, payment types, banks and currencies, and writes supplier invoices with their
 * payable and opening charge. The seeding and invoice helpers are static and take the database
 * path, so they also serve code that has no SupplierFixture instance; the protected members apply
 * them to the fixture's own copy. Writes are committed statement by statement, so connections
 * opened through connector() or connect() find them. prepare() has to run before tests that rely
 * on the suppliers or catalogues.
 */
#pragma once
#include "core/base/TCON_DB.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include <QDate>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

// A company with suppliers P1 and P2, supplier payment types 1, 2 and 20, two banks and the
// peso and the dollar; every row is committed, as a workstation finds it.
class SupplierFixture : public ::testing::Test {
public:
    // Runs plain inserts with fixed keys, so it is meant for one call per database copy; a second
    // call would repeat the same keys.
    static void prepare(const QString& name)
    {
        for (const char* sql :
             {"INSERT INTO PROVEEDOR (CVE_PROV, CIA, NOMBRE) VALUES ('P1', 1, 'LACTEOS DEL NORTE')",
              "INSERT INTO PROVEEDOR (CVE_PROV, CIA, NOMBRE) VALUES ('P2', 1, 'GRANJA SUR')",
              "INSERT INTO TIPO_PAGOS_PROV (ID_TIPO_PAGO, DESC_TIPO_PAGO) VALUES (2, 'TRANSFERENCIA')",
              "INSERT INTO TIPO_PAGOS_PROV (ID_TIPO_PAGO, DESC_TIPO_PAGO) VALUES (1, 'CHEQUE')",
              "INSERT INTO TIPO_PAGOS_PROV (ID_TIPO_PAGO, DESC_TIPO_PAGO) VALUES (20, 'CARGO')",
              "INSERT INTO BANCOS (ID_BANCO, DESCRIPCION) VALUES (1, 'BANCO UNO')",
              "INSERT INTO BANCOS (ID_BANCO, DESCRIPCION) VALUES (2, 'BANCO DOS')",
              "INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION) VALUES (0, 'PESOS')",
              "INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION) VALUES (1, 'DOLARES')"})
            execCommitted(name, sql);
    }

    // A supplier invoice of ALM1 with its payable, due dueDays from today.
    static void payableIn(const QString& name, const QString& prov, const QString& folio, double importe,
                        double pagado = 0, int status = 0, int moneda = 0, int dueDays = 10)
    {
        // Holds the values that the first two inserts share; each then adds the one parameter that
        // only it names.
        QVariantMap p{{"P", prov}, {"F", folio}, {"I", importe}, {"PA", pagado}, {"S", status}};
        // Copies p on each call, so the M added for DEUDAS does not reach the CARTERA_PROV insert,
        // which takes D instead.
        const auto with = [&p](const QString& key, const QVariant& value) {
            QVariantMap more = p;
            more.insert(key, value);
            return more;
        };
        // The entry folio is the highest one plus 1, and COALESCE makes it 1 on an empty table, so
        // callers need not number their invoices.
        execCommitted(name,
                      "INSERT INTO DEUDAS (CIA, ALMACEN, ID_PROV, FACTURA, FECHA, FECHA_FAC, IMPORTE, TOTAL, PAGADO, "
                      "STATUS, SERIE, FOLIO_ENTRADA, TIPO_PAGO, MONEDA) VALUES (1, 'ALM1', :P, :F, "
                      "'2026-03-01 09:00:00', '2026-03-01', :I, :I, :PA, :S, 'A', "
                      "(SELECT COALESCE(MAX(FOLIO_ENTRADA), 0) + 1 FROM DEUDAS), 1, :M)",
                      with("M", moneda));
        // FOLIO and FACTURA both hold the invoice number, which is why paid() can look the payable
        // up by FOLIO.
        execCommitted(name,
                      "INSERT INTO CARTERA_PROV (CIA, TIPO_DOC, CVE_PROV, FOLIO, FACTURA, FAC_ALM, FECHA, FECHA_DOCTO, "
                      "FECHA_VCTO, IMPORTE, PAGADO, TIPO_PAGO, STATUS) VALUES (1, 1, :P, :F, :F, 'ALM1', "
                      "'2026-03-01 09:00:00', '2026-03-01 00:00:00', DATEADD(:D DAY TO CURRENT_DATE), :I, :PA, 1, :S)",
                      with("D", dueDays));
        // The invoice's own charge: TIPO_MOV 1 for the full amount, even when pagado is not 0. No
        // payment row is written for pagado, so movementRows() counts only what a test adds later.
        execCommitted(name,
                      "INSERT INTO PAGOS_COMPRAS (CIA, TIPO_DOC, FACTURA, ID_PROV, TIPO_PAGO, ID_BANCO, FECHA, "
                      "IMPORTE, TIPO_MOV, NO_DOC, TIPO_CAMBIO) VALUES (1, 1, :F, :P, 20, 0, '2026-03-01 09:00:00', :I, "
                      "1, 0, 1)",
                      {{"P", prov}, {"F", folio}, {"I", importe}});
    }
    static std::function<std::unique_ptr<TCON_DB>()> connector(const QString& name)
    {
        // The name is captured by value, so the function stays usable after the caller's string is
        // gone. Each call opens a new connection that the caller owns.
        return [name] { return std::make_unique<TCON_DB>(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE); };
    }

protected:
    void SetUp() override
    {
        path = TestDb::freshCopy("proveedores");
        prepare(path);
    }

    void payable(const QString& prov, const QString& folio, double importe, double pagado = 0, int status = 0,
                 int moneda = 0, int dueDays = 10) const
    {
        payableIn(path, prov, folio, importe, pagado, status, moneda, dueDays);
    }

    QVariant read(const QString& sql, const QVariantMap& params = {}) const { return readCommitted(path, sql, params); }
    double paid(const QString& prov, const QString& folio) const
    {
        // Reads the payable in CARTERA_PROV; payableIn() stores the same starting amount in
        // DEUDAS, which is not consulted here.
        return read("SELECT PAGADO FROM CARTERA_PROV WHERE CIA=1 AND TIPO_DOC=1 AND CVE_PROV=:P AND FOLIO=:F",
                    {{"P", prov}, {"F", folio}})
            .toDouble();
    }
    // Payments and documents, the invoices' own charges left out.
    int movementRows() const { return read("SELECT COUNT(*) FROM PAGOS_COMPRAS WHERE TIPO_MOV=2").toInt(); }

    // Opens a separate connection on each call, so two results can stand for two workstations.
    std::unique_ptr<TCON_DB> connect() const { return connector(path)(); }

    QString path;
};
