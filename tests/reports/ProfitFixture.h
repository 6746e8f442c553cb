/*
 * Gives each test a fresh company database with two products and the helpers to store whole sales
 * in it. Sale and Line are plain data that sale() spreads over five tables: header, receivable,
 * detail, warehouse movement and cost layer. The last two are tied to the sale by its exit folio,
 * kept as text in VALE, and by the line number in CTRL. SetUp() has to run before any helper,
 * because they all work through the conn it opens.
 */
#pragma once
#include "core/base/TCON_DB.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include <QDateTime>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

// A company with sold tickets and invoices whose lines left the warehouse with the cost their
// layers charged (or none yet), each with its receivable.
class ProfitFixture : public ::testing::Test {
public:
    static inline const QDateTime SOLD{QDate(2024, 3, 5), QTime(10, 0)};

protected:
    struct Line {
        int ctrl;
        QString product;
        double quantity, price;
        // An explicit 0 differs from none: 0 stores a layer row priced at zero, none stores no
        // layer row.
        std::optional<double> cost;  // none: the layer work is still pending
    };
    // Defaults let a test name just the fields it changes; with lines alone it becomes A-1 of exit
    // folio 500. Two sales in one test need different folioSal values, or their movements share
    // VALE and CTRL.
    struct Sale {
        QString serie = "A";
        int folio = 1;
        int folioSal = 500;
        QDateTime when = SOLD;
        int customer = 1;
        int tipoDoc = 2;
        QString origen = "N";
        int status = 0;
        int tipoFac = 0;  // 1: a service document, whose folioSal is its order's
        QList<Line> lines;
    };

    void SetUp() override
    {
        // A virtual call from SetUp() reaches a derived fixture's override, which a call from the
        // constructor would not.
        path = freshDatabase();
        conn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        for (const auto& [key, name] : {std::pair{"P1", "ARROZ"}, {"P2", "FRIJOL"}})
            exec("UPDATE OR INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE) VALUES (1, :M, :N) MATCHING (CIA, "
                 "MATERIAL)",
                 {{"M", key}, {"N", name}});
    }

    // The company database: an embedded copy unless a fixture serves one.
    virtual QString freshDatabase()
    {
        // Named after the running test, so this must be called while a test runs;
        // current_test_info() is null otherwise.
        return TestDb::freshCopy(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }

    void exec(const QString& sql, const QVariantMap& params = {}) { execSql(*conn, sql, params); }
    void commit() { TCON_DB::COMMIT(conn.get(), false); }

    void customer(int key, const QString& name)
    {
        exec("UPDATE OR INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE) VALUES (1, :K, :N) MATCHING (CIA, CLAVE)",
             {{"K", key}, {"N", name}});
    }

    void sale(const Sale& s)
    {
        double total = 0;
        for (const Line& l : s.lines)
            total += l.quantity * l.price;
        QVariantMap doc{{"T", s.tipoDoc},  {"S", s.serie},  {"F", s.folio},   {"D", s.when},
                        {"C", s.customer}, {"O", s.origen}, {"ST", s.status}, {"TOT", total}};
        // The receivable's statement has no :FS or :TF, so these two go into a copy and doc stays
        // fit for it.
        QVariantMap header = doc;
        header.insert("FS", s.folioSal);
        header.insert("TF", s.tipoFac);
        exec("INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, TOTAL, FECHA, STATUS, ORIGEN, CLIENTE, USUARIO, "
             "FOLIO_SAL, FAC_ALM, TIPO_FAC) VALUES (1, :T, :S, :F, :TOT, :D, :ST, :O, :C, 'ADMIN', :FS, 'ALM1', :TF)",
             header);
        exec("INSERT INTO CARTERA (CIA, TIPO_DOC, SERIE, FOLIO, CLIENTE, FECHA, IMPORTE, PAGADO, ORIGEN, STATUS, "
             "FAC_ALM) VALUES (1, :T, :S, :F, :C, :D, :TOT, 0, :O, :ST, 'ALM1')",
             doc);
        for (const Line& l : s.lines) {
            // The price goes into both PRECIO and TOTALMIVA with IVA 0, so the amounts with and
            // without tax agree.
            exec(
                "INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, NOMBRE, CANTIDAD, PRECIO, IVA, "
                "TOTALMIVA, FACTOR_CONV, CB, CVE_UNIDAD) VALUES (1, :T, :S, :F, :C, :P, :P, :Q, :PR, 0, :PR, 1, :P, 1)",
                {{"T", s.tipoDoc},
                 {"S", s.serie},
                 {"F", s.folio},
                 {"C", l.ctrl},
                 {"P", l.product},
                 {"Q", l.quantity},
                 {"PR", l.price}});
            const QVariantMap exit{
                {"P", l.product}, {"Q", l.quantity}, {"V", QString::number(s.folioSal)}, {"C", l.ctrl}, {"D", s.when}};
            QVariantMap movement = exit;
            movement.insert("PR", l.price);
            exec("INSERT INTO MOVALM (CIA, ALMACEN, MATERIAL, FECHA, STATUS, CANTIDAD, VALE, CTRL, P_VENTA) "
                 "VALUES (1, 'ALM1', :P, :D, 21, :Q, :V, :C, :PR)",
                 movement);
            QVariantMap piece = exit;
            piece.insert("K", l.cost.value_or(0));
            // A pending line keeps its warehouse movement but gets no layer; the 0 from value_or
            // is then never stored.
            if (l.cost)
                exec("INSERT INTO DET_INV_PEPS_SAL (CIA, ALMACEN, PRODUCTO, CANTIDAD, PRECIO_COMPRA, TIPO_MOV, VALE, "
                     "CTRL, FECHA) VALUES (1, 'ALM1', :P, :Q, :K, 21, :V, :C, :D)",
                     piece);
        }
    }

    // Ticket A-1 of exit folio 500: 3 at 10.00 charged 6.00 each by two layers (1 at 5.00, 2 at
    // 6.50), 2 at 5.00 at cost 0.
    void ticketA1()
    {
        sale({.lines = {{1, "P1", 3, 10.00, 6.00}, {2, "P2", 2, 5.00, 0.00}}});
        exec("UPDATE DET_INV_PEPS_SAL SET CANTIDAD=1, PRECIO_COMPRA=5 WHERE VALE='500' AND CTRL=1");
        exec("INSERT INTO DET_INV_PEPS_SAL (CIA, ALMACEN, PRODUCTO, CANTIDAD, PRECIO_COMPRA, TIPO_MOV, VALE, CTRL, "
             "FECHA) VALUES (1, 'ALM1', 'P1', 2, 6.5, 21, '500', 1, :D)",
             {{"D", SOLD}});
    }

    QString path;
    std::unique_ptr<TCON_DB> conn;
};
