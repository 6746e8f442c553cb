#pragma once
#include "SalesFixture.h"
#include "sales/data/StoredSaleCorrections.h"

// The till "CAJA1" of warehouse ALM1 with five sales and, beside them, the rows no cut of it
// may count:
//   A ticket 1: 1 x 116.00 at VAT 16, cash;          B ticket 2: 2 x 29.00 at VAT 0, card;
//   C ticket 3: 1 x 145.00 with IEPS 25 %, cash;     D ticket 4: 3 x 62.64 with IEPS 8 %, cash;
//   E invoice A-101 on credit: 2 x 116.00, 100.00 received in cash;
//   a cancelled ticket, a ticket whose payments are kept out of every cut (-1), an invoice made
//   from tickets with an open payment, a ticket of CAJA2 and a ticket of warehouse ALM2.
// A, D and E sell groceries ("ABARROTES"), B and C drinks ("BEBIDAS").
class CashCutFixture : public SalesFixture {
protected:
    static inline const QDateTime SALE_TIME{QDate(2026, 5, 4), QTime(10, 0, 0)};

    void SetUp() override
    {
        SalesFixture::SetUp();
        exec("INSERT INTO ALMACEN (CIA, CLAVE, DESCRIPCION, UBICACION, TIPO, ID_KEY) "
             "VALUES (1, 'ALM2', 'BODEGA NORTE', 1, 'T', '2')");
        exec("INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE) VALUES (1, 1, 'PUBLICO EN GENERAL')");
        exec("INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE, ALIAS_CLIENTE) VALUES (1, 2, 'ABARROTES LUNA', 'LUNA')");
        exec("INSERT INTO TIPO_PAGOS (ID_TIPO_PAGO, DESC_TIPO_PAGO, ORDERBY) VALUES (0, 'EFECTIVO', 1)");
        exec("INSERT INTO TIPO_PAGOS (ID_TIPO_PAGO, DESC_TIPO_PAGO, ORDERBY) VALUES (2, 'TARJETA', 2)");
        exec("INSERT INTO UNIDAD (CVE_UNIDAD, DESCRIPCION) VALUES (1, 'PIEZA')");
        exec("INSERT INTO CLASIFICACION (ID_CLASIFICACION, DESC_CLASIFICACION) VALUES (1, 'ABARROTES')");
        exec("INSERT INTO CLASIFICACION (ID_CLASIFICACION, DESC_CLASIFICACION) VALUES (2, 'BEBIDAS')");
        product("ARROZ", 1, 16, 0);
        product("AGUA", 2, 0, 0);
        product("LICOR", 2, 16, 25);
        product("GALLET", 1, 16, 8);

        sale(2, "0", 1, 0, 116);  // A
        line(2, "0", 1, 1, "ARROZ", 1, 116, 100, 16, 0, 16, 0);
        money(2, "0", 1, {{-3, 1, 116}, {0, 2, 116}});
        sale(2, "0", 2, 0, 58);  // B
        line(2, "0", 2, 1, "AGUA", 2, 29, 29, 0, 0, 0, 0);
        money(2, "0", 2, {{-3, 1, 58}, {2, 2, 58}});
        exec("UPDATE VENTA SET DESC_TIPO_PAGO='TARJETA' WHERE TIPO_DOC=2 AND FOLIO=2");
        sale(2, "0", 3, 0, 145);  // C
        line(2, "0", 3, 1, "LICOR", 1, 145, 125, 20, 25, 16, 25);
        money(2, "0", 3, {{-3, 1, 145}, {0, 2, 145}});
        sale(2, "0", 4, 0, 187.92);  // D
        line(2, "0", 4, 1, "GALLET", 3, 62.64, 54, 8.64, 4, 16, 8);
        money(2, "0", 4, {{-3, 1, 187.92}, {0, 2, 187.92}});
        sale(1, "A", 101, 1, 232, 2, 100);  // E
        line(1, "A", 101, 1, "ARROZ", 2, 116, 100, 16, 0, 16, 0);
        money(1, "A", 101, {{-1, 1, 232}, {0, 2, 100}});

        sale(2, "0", 5, 0, 116, 1, 116, "N", 5);  // cancelled
        line(2, "0", 5, 1, "ARROZ", 1, 116, 100, 16, 0, 16, 0);
        money(2, "0", 5, {{-3, 1, 116}, {0, 2, 116}});
        sale(2, "0", 6, 0, 116);  // kept out of every cut
        line(2, "0", 6, 1, "ARROZ", 1, 116, 100, 16, 0, 16, 0);
        money(2, "0", 6, {{-3, 1, 116}, {0, 2, 116}}, "CAJA1", "ALM1", -1);
        sale(1, "A", 102, 1, 50, 2, 50, "T");  // made from tickets
        line(1, "A", 102, 1, "ARROZ", 1, 50, 43.10, 6.90, 0, 16, 0);
        money(1, "A", 102, {{0, 2, 50}});
        sale(2, "0", 7, 0, 29, 1, 29, "N", 0, "CAJA2");  // another till
        line(2, "0", 7, 1, "AGUA", 1, 29, 29, 0, 0, 0, 0);
        money(2, "0", 7, {{-3, 1, 29}, {0, 2, 29}}, "CAJA2");
        sale(2, "0", 8, 0, 116, 1, 116, "N", 0, "CAJA1", "ALM2");  // another warehouse
        line(2, "0", 8, 1, "ARROZ", 1, 116, 100, 16, 0, 16, 0);
        money(2, "0", 8, {{-3, 1, 116}, {0, 2, 116}}, "CAJA1", "ALM2");
        TCON_DB::COMMIT(conn.get(), false);
    }

    void exec(const QString& sql, const QVariantMap& params = {}) { execSql(*conn, sql, params); }

    // A product of its own barcode (the key) in a classification, with its VAT and IEPS rates.
    void product(const QString& key, int clas, double vat, double ieps)
    {
        exec("INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE, CVE_MARCA, ID_CLASIFICACION) "
             "VALUES (1, :K, :K, :M, :C)",
             {{"K", key}, {"C", clas}, {"M", clas}});
        exec("INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD, IVA, PORC_IVA, IEPS, PORC_IEPS, "
             "STATUS) VALUES (1, :K, :K, :K, 1, 1, :I, :PI, :E, :PE, 1)",
             {{"K", key}, {"I", vat > 0 ? "1" : "0"}, {"PI", vat}, {"E", ieps > 0 ? "1" : "0"}, {"PE", ieps}});
    }

    // A document with its receivable: formaPago 0 cash (paid in full), 1 credit.
    void sale(int kind, const QString& series, int folio, int formaPago, double total, int customer = 1,
              double paid = -1, const QString& origen = "N", int status = 0, const QString& pv = "CAJA1",
              const QString& alm = "ALM1", const QDateTime& when = SALE_TIME)
    {
        QVariantMap p{{"TD", kind}, {"S", series}, {"F", folio}, {"FP", formaPago}, {"T", total},
                      {"C", customer}, {"O", origen}, {"ST", status}, {"A", alm}, {"D", when}};
        QVariantMap venta = p;
        venta.insert({{"PV", pv}, {"DTP", formaPago == 0 ? "EFECTIVO" : "CREDITO"}});
        exec("INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, TOTAL, FECHA, CLIENTE, STATUS, ORIGEN, FAC_ALM, "
             "PUNTO_VENTA, FORMA_PAGO, DESC_TIPO_PAGO, TIPO_FAC) VALUES (1, :TD, :S, :F, :T, :D, :C, :ST, :O, :A, "
             ":PV, :FP, :DTP, 0)",
             venta);
        p.insert("PG", paid < 0 ? total : paid);
        exec("INSERT INTO CARTERA (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, CLIENTE, FECHA, IMPORTE, PAGADO, ORIGEN, "
             "TIPO_PAGO, STATUS) VALUES (1, :TD, :S, :F, :A, :C, :D, :T, :PG, :O, :FP, :ST)",
             p);
    }

    void line(int kind, const QString& series, int folio, int ctrl, const QString& product, double quantity,
              double totalmiva, double precio, double iva, double ieps, double porcIva, double porcIeps,
              const QString& alm = "ALM1")
    {
        exec("INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, NOMBRE, CANTIDAD, PRECIO, IVA, IEPS, "
             "PORC_IVA, PORC_IEPS, TOTALMIVA, PU_SD, FAC_ALM, CVE_UNIDAD, CB, FACTOR_CONV) VALUES (1, :TD, :S, :F, "
             ":CT, :P, :P, :Q, :PR, :I, :E, :PI, :PE, :TM, :PR, :A, 1, :P, 1)",
             {{"TD", kind}, {"S", series}, {"F", folio}, {"CT", ctrl}, {"P", product}, {"Q", quantity},
              {"PR", precio}, {"I", iva}, {"E", ieps}, {"PI", porcIva}, {"PE", porcIeps}, {"TM", totalmiva},
              {"A", alm}});
    }

    struct Money {
        int type, movement;
        double amount;
    };
    void money(int kind, const QString& series, int folio, const QList<Money>& rows, const QString& pv = "CAJA1",
               const QString& alm = "ALM1", const QVariant& cut = QVariant())
    {
        for (const Money& m : rows)
            exec("INSERT INTO PAGOS (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, TIPO_PAGO, ID_BANCO, FECHA, FECHA_COB, "
                 "IMPORTE, TIPO_MOV, N_CORTE, PUNTO_VENTA) VALUES (1, :TD, :S, :F, :A, :TP, 0, :D, :D, :I, :M, "
                 ":NC, :PV)",
                 {{"TD", kind}, {"S", series}, {"F", folio}, {"A", alm}, {"TP", m.type}, {"D", SALE_TIME},
                  {"I", m.amount}, {"M", m.movement}, {"NC", cut}, {"PV", pv}});
    }

    // One unit of D comes back, and the stored sale follows its lines at CAJA1.
    void returnOneOfD()
    {
        exec("UPDATE FAC_DET SET CANTIDAD=2, DEVOLUCION=1 WHERE CIA=1 AND TIPO_DOC=2 AND SERIE='0' AND FOLIO=4");
        StoredSaleCorrections::FIX_DATA_V(1, 2, 4, "ALM1", "0", "CAJA1", SALE_TIME.addSecs(3600), *conn);
        TCON_DB::COMMIT(conn.get(), false);
    }

    // CAJA1's open payments of ALM1 become cut `number`, generated at `when`.
    void stampCut(int number, const QDateTime& when = SALE_TIME.addSecs(7200), const QString& pv = "CAJA1")
    {
        exec("UPDATE PAGOS P SET P.N_CORTE=:VFOL WHERE P.N_CORTE IS NULL AND P.FAC_ALM='ALM1' AND P.CIA=1 "
             "AND P.PUNTO_VENTA=:VPV",
             {{"VFOL", number}, {"VPV", pv}});
        exec("INSERT INTO CORTE_CAJA (CIA, N_CORTE, FECHA, IMPORTE, PUNTO_VENTA) VALUES (1, :N, :D, 838.92, :PV)",
             {{"N", number}, {"D", when}, {"PV", pv}});
        TCON_DB::COMMIT(conn.get(), false);
    }
};
