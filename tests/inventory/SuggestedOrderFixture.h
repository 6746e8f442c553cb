/*
 * Fills a database with the data that suggested orders are worked out from, and reads results
 * back. The insert helpers go through exec() on the one connection conn and stay in its
 * transaction until commit() is called. scalar() reads through the path instead and sees committed
 * rows only, so a test has to commit before it checks its own inserts that way.
 */
#pragma once
#include "StockFixture.h"
#include "core/base/RowTypes.h"
#include "inventory/records/TPEDIDO_SUG_BEAN.h"
#include "support/TestSql.h"
#include <QDateTime>
#include <gtest/gtest.h>

// A company with two warehouses where suggested orders are generated for ALM1: products with
// their presentations, sales, ledger rows and orders written straight into the tables.
class SuggestedOrderFixture : public ::testing::Test {
public:
    static inline const QDate FIRST{2026, 3, 1};
    // The default dates hang on this value: a sale falls on March 7 and a movement on March 6,
    // both at 15:00, inside the period that starts at FIRST.
    static inline const QDateTime END{QDate(2026, 3, 8), QTime(15, 0)};

protected:
    explicit SuggestedOrderFixture(const QString& name = "suggested_orders") : f(name), conn(f.connect()) {}

    // Must stay declared before conn: members are built in this order, and conn is opened from f.
    StockFixture f;
    std::unique_ptr<TCON_DB> conn;
    int nextFolio = 1;

    void exec(const QString& sql, const QVariantMap& params = {}) { execSql(*conn, sql, params); }

    void product(const QString& mat, double canMin = 0, int linea = 0)
    {
        // A linea of 0 is stored as NULL, meaning a product without classification.
        exec("INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE, CAN_MIN, ID_CLASIFICACION) VALUES (1, :M, :N, :C, :L)",
             {{"M", mat}, {"N", "PROD " + mat}, {"C", canMin}, {"L", linea == 0 ? QVariant() : QVariant(linea)}});
    }
    void presentation(const QString& mat, const QString& cb, double factor, double compra = 10, int status = 1)
    {
        exec("INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, STATUS, P_COMPRA, UNIDAD) "
             "VALUES (1, :M, :CB, :N, :F, :S, :P, 1)",
             {{"M", mat}, {"CB", cb}, {"N", "PRES " + cb}, {"F", factor}, {"S", status}, {"P", compra}});
    }
    // A ticket of one line dated in the period.
    void sale(const QString& mat, double quantity, double factor = 1, const QDateTime& when = END.addDays(-1))
    {
        // Tickets share type 2 and series A, so the counter is what keeps their keys apart within
        // a test.
        const int folio = nextFolio++;
        exec("INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, TOTAL, FECHA, STATUS, ORIGEN, CLIENTE, USUARIO, "
             "FOLIO_SAL, FAC_ALM) VALUES (1, 2, 'A', :F, 1, :D, 0, 'N', 1, 'ADMIN', :F, 'ALM1')",
             {{"F", folio}, {"D", when}});
        // Price and total stay at 1; quantity and factor are the values that vary. No ledger row
        // is written, so a sale does not lower stock in MOVALM unless the test also calls move().
        exec("INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, NOMBRE, CANTIDAD, PRECIO, IVA, "
             "TOTALMIVA, FACTOR_CONV, CB, CVE_UNIDAD) VALUES (1, 2, 'A', :F, 1, :P, :P, :Q, 1, 0, 1, :FC, 'X', 1)",
             {{"F", folio}, {"P", mat}, {"Q", quantity}, {"FC", factor}});
    }
    void move(const QString& alm, const QString& mat, int status, double qty, const QDateTime& when = END.addDays(-2))
    {
        // The quantity is written as given, with no sign put on it for an exit; status carries the
        // kind of movement.
        exec("INSERT INTO MOVALM (CIA, ALMACEN, MATERIAL, FECHA, STATUS, CANTIDAD) VALUES (1, :A, :M, :F, :S, :C)",
             {{"A", alm}, {"M", mat}, {"F", when}, {"S", status}, {"C", qty}});
    }
    void groupOfBoth()
    {
        // The single quotes bound the SQL text and the double quotes belong to the value, which is
        // stored as "ALM1","ALM2".
        exec("INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES ('PARAM_IDS_ALMACENES_EXISTENCIAS', 'WS', "
             "'\"ALM1\",\"ALM2\"')");
    }
    void order(int id, int status, const QDateTime& fecFinal = END)
    {
        // The covered date is seven days after fecFinal, in step with the 7 in NUMDIASCUBIERTOS:
        // the default March 8 gives March 15. The start stays at FIRST whatever fecFinal is, so an
        // earlier end must not fall before it.
        exec("INSERT INTO PEDIDO_SUG (ID_PEDIDO_SUG, FEC_INICIAL, FEC_FINAL, CATEGORIA, FEC_MOV, STATUS, "
             "NUMDIASCUBIERTOS, FECHACUBIERTA) VALUES (:I, :FI, :FF, '0', :FF, :S, 7, :FC)",
             {{"I", id}, {"FI", QDateTime(FIRST, QTime(0, 0))}, {"FF", fecFinal}, {"S", status},
              {"FC", fecFinal.addDays(7)}});
    }
    void line(int id, int ctrl, const QString& mat, const QString& cb, double ped, double ven = 5, double inv = 2,
              double sugxu = 3)
    {
        // The parameters put ped ahead of ven, inv and sugxu, unlike the columns; binding by name
        // keeps them matched. CANTIDAD_SUG is fixed at 0 and IMPORTECOMPRA at 2.5.
        exec("INSERT INTO PEDIDO_SUG_DET (ID_PEDIDO_SUG, CTRL, MATERIAL, CB, CANTIDAD_VEN, CANTIDAD_INV, "
             "CANTIDAD_SUG, CANTIDAD_SUGXU, CANTIDAD_PED, IMPORTECOMPRA) VALUES (:I, :C, :M, :CB, :V, :N, 0, :X, :P, "
             "2.5)",
             {{"I", id}, {"C", ctrl}, {"M", mat}, {"CB", cb}, {"V", ven}, {"N", inv}, {"X", sugxu}, {"P", ped}});
    }
    QVariant scalar(const QString& sql, const QVariantMap& params = {}) const
    {
        return readCommitted(f.path, sql, params);
    }
    void commit() { TCON_DB::COMMIT(conn.get(), false); }
};
