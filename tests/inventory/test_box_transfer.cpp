/*
 * Drives a box transfer between two warehouses from accepting a producer to saving, and checks the
 * rows it leaves. An origin is set first, accept() or changeProducer() then gives a folio, scan()
 * or addDirect() adds boxes to it, and save() moves the stock. Whether the origin is the local
 * warehouse ALM1 decides between exit and entry mode. The scanner works through dmod, while the
 * checks read the same database over connections of their own, so they see what was committed.
 */
#include "StockFixture.h"
#include "core/rules/TDMod.h"
#include "inventory/records/MovementCodes.h"
#include "inventory/rules/BoxTransferScan.h"
#include "platform/base/AppError.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include <gtest/gtest.h>

namespace {

// Product P (one layer of 30 at 2.00 in ALM1, the local warehouse) and its producer code ABCD
// of producer ABC (18 characters: code 1-4, weight 5-10, date 11-14, box 15-18); producer XYZ
// with layouts of 12 (code 1-2, weight 3-7, date 8-9, box 10-12) and 14 characters (code 1-4,
// weight 5-9, date 10-11, box 12-14) whose code ABCD is product ABCD, of fixed weight 25.
class BoxTransfer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // In CB_PROV the POS_FIN columns hold a length, not an end: 5 and 6 for the weight mean
        // characters 5 to 10. XYZ has two rows told apart by TAM_CB, so the length of a code picks
        // its layout.
        for (const char* sql :
             {"INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD) VALUES (1, 'P', 'CB-P', "
              "'PRODUCTO P', 1, 3)",
              "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD) VALUES (1, 'ABCD', 'CB-ABCD', "
              "'CAJA FIJA', 1, 3)",
              "INSERT INTO CB_PROV (CIA, ID_PROV, TAM_CB, POS_INI_MAT, POS_FIN_MAT, POS_INI_PESO, POS_FIN_PESO, "
              "POS_INI_FEC, POS_FIN_FEC, POS_INI_CAJ, POS_FIN_CAJ, NOMBRE) VALUES (1, 'ABC', 18, 1, 4, 5, 6, 11, 4, "
              "15, 4, 'PRODUCTOR ABC')",
              "INSERT INTO CB_PROV (CIA, ID_PROV, TAM_CB, POS_INI_MAT, POS_FIN_MAT, POS_INI_PESO, POS_FIN_PESO, "
              "POS_INI_FEC, POS_FIN_FEC, POS_INI_CAJ, POS_FIN_CAJ, NOMBRE) VALUES (1, 'XYZ', 14, 1, 4, 5, 5, 10, 2, "
              "12, 3, 'PRODUCTOR XYZ')",
              "INSERT INTO CB_PROV (CIA, ID_PROV, TAM_CB, POS_INI_MAT, POS_FIN_MAT, POS_INI_PESO, POS_FIN_PESO, "
              "POS_INI_FEC, POS_FIN_FEC, POS_INI_CAJ, POS_FIN_CAJ, NOMBRE) VALUES (1, 'XYZ', 12, 1, 2, 3, 5, 8, 2, "
              "10, 3, 'PRODUCTOR XYZ')",
              "INSERT INTO MAT_PROD (PRODUCTOR, CVE_PRODUCTO, MATERIA, UNIDAD_CONS) VALUES ('ABC', 'ABCD', 'P', 0)",
              "INSERT INTO MAT_PROD (PRODUCTOR, CVE_PRODUCTO, MATERIA, UNIDAD_CONS) VALUES ('XYZ', 'ABCD', 'ABCD', "
              "25)"})
            execCommitted(f.path, sql);
        // The movement and the layer are posted separately and must carry the same 30 pieces, or
        // agreedStock() would differ from the start. A cost of 60 for 30 pieces makes the layer
        // price 2.00.
        f.postCommitted({.almacen = "ALM1", .material = "P", .status = MovCode::ENTRADA_DIRECTA, .cantidad = 30,
                         .compra = 60});
        EXPECT_EQ(f.postLayers({StockFixture::layerRow("ALM1", "P", MovCode::ENTRADA_DIRECTA, 30, 60)}), "");
        dmod = std::make_unique<TDMod>(TestDb::runDir());
        // dmod must point to the fixture's copy before a scanner is built on it, so that both
        // sides work on the same data.
        dmod->DBZUVA.databaseName = f.path;
        dmod->DBZUVA.params = {TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        // Makes ALM1 the local warehouse: a transfer from it is an exit, and one from ALM2 an
        // entry.
        dmod->ALMACEN.valm = "ALM1";
    }

    double scalar(const QString& sql) { return f.scalar(sql); }
    QString text(const QString& sql) { return readCommitted(f.path, sql).toString().trimmed(); }

    // Stock, ledger and open layers of P in a warehouse, which must agree.
    double agreedStock(const QString& alm)
    {
        const double stock = f.stock(alm, "P").final;
        // Quantities are stored without sign, so a status under 20 adds and the others subtract.
        // After an exit of 22.5 the ledger of ALM1 gives 30 - 22.5 = 7.5.
        const double ledger = scalar(QString("SELECT COALESCE(SUM(IIF(STATUS<20,CANTIDAD,-CANTIDAD)),0) FROM MOVALM "
                                             "WHERE MATERIAL='P' AND ALMACEN='%1'")
                                         .arg(alm));
        double layers = 0;
        for (const auto& l : f.openLayers(alm, "P"))
            layers += l.remaining;
        EXPECT_DOUBLE_EQ(stock, ledger) << alm.toStdString();
        EXPECT_DOUBLE_EQ(stock, layers) << alm.toStdString();
        return stock;
    }

    // A transfer from origin to its only other warehouse, accepted with producer prov.
    std::unique_ptr<BoxTransferScan> accepted(const QString& origin, const QString& prov)
    {
        // The origin has to be set before accept(). Checks here are EXPECT because ASSERT needs a
        // function that returns void; value(0) gives an empty entry instead of reading out of
        // range if the list is empty.
        auto t = std::make_unique<BoxTransferScan>(*dmod);
        for (const auto& w : t->origins())
            if (w.CLAVE == origin)
                t->setOrigin(w);
        const auto destinations = t->destinations(origin);
        EXPECT_EQ(destinations.size(), 1);
        EXPECT_TRUE(t->accept(prov, destinations.value(0).CLAVE)) << t->label().toStdString();
        return t;
    }

    StockFixture f{"traspaso_cajas"};
    std::unique_ptr<TDMod> dmod;
};

}  // namespace

TEST_F(BoxTransfer, EntryModeParsesByLengthChecksAndResolvesEveryBox)
{
    auto t = std::make_unique<BoxTransferScan>(*dmod);
    const auto origins = t->origins();
    ASSERT_EQ(origins.size(), 2);
    // Picks ALM2 by its key, so the test does not depend on the order of the list.
    t->setOrigin(origins.value(origins[0].CLAVE == "ALM2" ? 0 : 1));
    EXPECT_FALSE(t->exitMode());
    EXPECT_EQ(t->modeCaption(), "FOLIO DE ENTRADA");
    EXPECT_EQ(t->windowCaption(), "TRAPASO DE CAJAS (ENTRADA)");

    // A producer without layout takes no folio; the first one with a layout does.
    EXPECT_FALSE(t->accept("NOPE", "ALM1"));
    EXPECT_EQ(t->label(), BoxTransferScan::SIN_CONFIGURACION);
    EXPECT_EQ(t->folio(), 0);
    // With folio 0 there is nothing to attach a box to, so a well-formed code is refused as well.
    EXPECT_FALSE(t->scan("AB0100024001"));
    ASSERT_TRUE(t->changeProducer("XYZ"));
    const int folio = t->folio();
    EXPECT_GT(folio, 0);

    struct Case {
        const char* code;
        bool stored;
        QString label;
    };
    // The order counts, since the seventh case repeats the first and needs it stored. A
    // 12-character code such as AB0100024001 splits into AB, 01000, 24 and 001, a weight of 10.00.
    // 10000 is 100.00 and passes, 10001 is 100.01 and fails, and so does 00000. The last code has
    // 11 characters and fits no layout.
    const Case cases[] = {
        {"AB0100024001", true, BoxTransferScan::SIN_PRODUCTO},  // 12 long, unknown product: stored without key
        {"ABCD0200024002", true, "CAJA FIJA"},                 // 14 long, fixed weight 25
        {"ABCD0300024003", true, "CAJA FIJA"},                 // the same code again: still its product
        {"AB1000024004", true, BoxTransferScan::SIN_PRODUCTO},  // 100.00 passes
        {"AB1000124005", false, "ERROR EN CB, PESO FUERA DEL RANGO. VERIFICARLO"},
        {"AB0000024006", false, "ERROR EN CB, PESO FUERA DEL RANGO. VERIFICARLO"},
        {"AB0100024001", false, "ERROR: ESTA CAJA YA EXISTE EN EL INVENTARIO"},
        {"AB000002400", false, BoxTransferScan::CB_NO_COINCIDE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(t->scan(c.code), c.stored) << c.code;
        EXPECT_EQ(t->label(), c.label) << c.code;
    }
    EXPECT_EQ(t->boxCount(), 4);
    // The newest box is listed first, as its number and weight: the fourth stored one weighs 100.
    EXPECT_EQ(t->boxes().first(), "4-100");
    EXPECT_EQ(scalar(QString("SELECT COUNT(*) FROM INV_CAJAS WHERE FOLIO_ENT=%1 AND TIPO_ING=2 AND STATUS=1 AND "
                             "ID_ALMACEN='ALM2' AND ID_PROD='XYZ'")
                         .arg(folio)),
              4);
    EXPECT_DOUBLE_EQ(scalar("SELECT KGS FROM INV_CAJAS WHERE ID_MATERIAL='AB' AND ID_CAJA='001'"), 10);
    // These are boxes 001 and 004, kept although their code AB leads to no product.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM INV_CAJAS WHERE ID_MATERIAL='AB' AND COALESCE(PRODUCTO,'')=''"), 2);
    // The codes carry 20.00 and 30.00, but UNIDAD_CONS gives this product a fixed 25, and that is
    // what must be stored.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM INV_CAJAS WHERE ID_MATERIAL='ABCD' AND KGS=25 AND PRODUCTO='ABCD'"), 2);
    // The header has its own type, 3, while its boxes carry 2, and its CAJAS stays at 1 after four
    // boxes.
    EXPECT_EQ(scalar(QString("SELECT COUNT(*) FROM ENT_CAJAS WHERE FOLIO=%1 AND CIA=1 AND CAJAS=1 AND TIPO_ING=3 AND "
                             "PROV='XYZ' AND CAM_OR='ALM2' AND CAM_DEST='ALM1' AND STATUS=0")
                         .arg(folio)),
              1);
}

TEST_F(BoxTransfer, ADirectFirstBoxKeepsTheEntryHeaderAndAFailingBoxIsPutAside)
{
    auto t = accepted("ALM2", "XYZ");
    TCAJAG captured;
    captured.PESO = 3;
    captured.CAJA = "500";
    captured.FECHA = 500;
    captured.MATERIAL = "0";
    captured.CVE_PRODUCTO = "P";
    captured.NOM_PRODUCTO = "PRODUCTO P";
    // Added before any scan on purpose: the box row takes type 6, yet the header must keep the
    // entry type 3 checked below.
    t->addDirect(captured);
    EXPECT_EQ(t->label(), "PRODUCTO P");
    EXPECT_EQ(t->productKey(), "P");
    EXPECT_TRUE(t->scan("ABCD0200024002"));
    EXPECT_EQ(t->label(), "CAJA FIJA");
    EXPECT_EQ(scalar(QString("SELECT COUNT(*) FROM ENT_CAJAS WHERE FOLIO=%1 AND CAJAS=1 AND TIPO_ING=3").arg(t->folio())),
              1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM INV_CAJAS WHERE ID_CAJA='500' AND TIPO_ING=6 AND PRODUCTO='P' AND KGS=3"),
              1);

    // A product key too long for its column: the box is refused, nothing of it stays.
    captured.CVE_PRODUCTO = "PRODUCTO-DEMASIADO-LARGO-PARA-LA-COLUMNA";
    captured.CAJA = "501";
    try {
        t->addDirect(captured);
        // Reached only if addDirect() did not throw; FAIL() ends the test there.
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_TRUE(QString(e.what()).startsWith("ERROR INESPERADO, APARTAR LA CAJA:")) << e.what();
    }
    // Still the direct box and the scanned one, so the refused box was not counted in memory
    // either.
    EXPECT_EQ(t->boxCount(), 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM INV_CAJAS WHERE ID_CAJA='501'"), 0);
}

TEST_F(BoxTransfer, ExitModeRefusesABoxTwiceAndSavingMovesStockAndLayers)
{
    auto t = accepted("ALM1", "ABC");
    EXPECT_TRUE(t->exitMode());
    EXPECT_EQ(t->windowCaption(), "TRAPASO DE CAJAS (SALIDA)");
    EXPECT_EQ(t->modeCaption(), "FOLIO DE SALIDA");
    // Splits into ABCD, 001250, 2401 and 0007, a box of 12.50; with the 10.00 of box 0008 the
    // folio holds 22.50.
    EXPECT_TRUE(t->scan("ABCD00125024010007"));
    EXPECT_FALSE(t->scan("ABCD00125024010007"));
    EXPECT_EQ(t->label(), BoxTransferScan::YA_EN_FOLIO);
    EXPECT_TRUE(t->scan("ABCD00100024010008"));
    EXPECT_EQ(t->label(), "PRODUCTO P");
    const int folio = t->folio();
    EXPECT_EQ(scalar(QString("SELECT TIPO_ING FROM ENT_CAJAS WHERE FOLIO=%1").arg(folio)), MovCode::SALIDA_TRASPASO);
    EXPECT_EQ(scalar(QString("SELECT COUNT(*) FROM INV_CAJAS WHERE FOLIO_ENT=%1 AND TIPO_ING=7").arg(folio)), 2);

    // save() reports by text, and an empty one means it went through. Afterwards the folio is
    // closed, so even the new box 0009 is refused.
    EXPECT_EQ(t->save(), "");
    EXPECT_TRUE(t->saved());
    EXPECT_FALSE(t->scan("ABCD00100024010009"));
    const QString vale = QString::number(folio);
    // The folio serves as VALE on both sides: status 23 takes the 22.5 out of ALM1 and status 3
    // brings the same amount into ALM2.
    EXPECT_DOUBLE_EQ(scalar("SELECT SUM(CANTIDAD) FROM MOVALM WHERE ALMACEN='ALM1' AND STATUS=23 AND VALE='" + vale + "'"),
                     22.5);
    EXPECT_DOUBLE_EQ(scalar("SELECT SUM(CANTIDAD) FROM MOVALM WHERE ALMACEN='ALM2' AND STATUS=3 AND VALE='" + vale + "'"),
                     22.5);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM INV_CAJAS WHERE STATUS=2 AND FOLIO_ENT=" + vale), 2);
    // The 30 pieces are only divided between the warehouses, 7.5 and 22.5; agreedStock() also
    // checks that stock, ledger and layers tell the same figure in each.
    EXPECT_DOUBLE_EQ(agreedStock("ALM1"), 7.5);
    EXPECT_DOUBLE_EQ(agreedStock("ALM2"), 22.5);
    for (const QString alm : {"ALM1", "ALM2"}) {
        const auto layers = f.openLayers(alm, "P");
        // ASSERT stops the test here if the layer is missing, since layers[0] would read past the
        // end. The price must stay 2.0 on both sides, because a transfer carries the cost along
        // with the pieces.
        ASSERT_EQ(layers.size(), 1u) << alm.toStdString();
        EXPECT_DOUBLE_EQ(layers[0].price, 2.0) << alm.toStdString();
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PEPS_PENDIENTE"), 0);
}
