#include "StockFixture.h"
#include "core/base/TIBQ_CONV.h"
#include "inventory/data/TTRASPASODAO.h"
#include "inventory/records/MovementCodes.h"
#include "inventory/rules/PendingLayers.h"
#include "inventory/rules/TTRASPASOSBUS.h"
#include "platform/base/AppError.h"
#include "platform/db/Query.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include <gtest/gtest.h>

namespace {

// A company with product P (barcode CB-P) holding one layer of 10 at 2.50 in ALM2.
class Transfers : public ::testing::Test {
protected:
    void SetUp() override
    {
        exec("INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD) VALUES (1, 'P', 'CB-P', "
             "'PRODUCTO P', 1, 3)");
        f.postCommitted({.almacen = "ALM2", .material = "P", .status = MovCode::ENTRADA_DIRECTA, .cantidad = 10,
                         .compra = 25});
        EXPECT_EQ(f.postLayers({StockFixture::layerRow("ALM2", "P", MovCode::ENTRADA_DIRECTA, 10, 25)}), "");
        conn = f.connect();
    }
    void exec(const QString& sql, const QVariantMap& params = {}) { execCommitted(f.path, sql, params); }
    double scalar(const QString& sql) { return f.scalar(sql); }

    void header(int folio, int status, const QString& fecha, const QVariant& folioWeb = {})
    {
        exec("INSERT INTO ENT_CAJAS (CIA, FOLIO, FECHA, TIPO_ING, CAM_OR, CAM_DEST, STATUS, FOLIO_WEB) VALUES (1, :F, "
             ":D, 3, 'ALM2', 'ALM1', :S, :W)",
             {{"F", folio}, {"D", fecha}, {"S", status}, {"W", folioWeb}});
    }

    // Stock, ledger and open layers of P in a warehouse, which must agree.
    double agreedStock(const QString& alm)
    {
        const double stock = f.stock(alm, "P").final;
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

    static TMapString head(const QString& web, const QString& fecha = "2024-03-05")
    {
        return {{"CAM_OR", "ALM2"}, {"CAM_DEST", "ALM1"}, {"FECHA", fecha}, {"FOLIO_WEB", web}};
    }
    static TMapString line(const QString& web, const QString& cb, const QString& cantidad = "4",
                           const QString& item = "1")
    {
        return {{"FOLIO_WEB", web}, {"ID_CAJA", item}, {"CB", cb},
                {"CANTIDAD", cantidad}, {"FACTOR_CONV", "0"}, {"PVENTA", "10"}};
    }

    StockFixture f{"traspasos"};
    std::unique_ptr<TCON_DB> conn;
};

TCAJA box(const QString& material, int orden, double factor = 1)
{
    TCAJA c;
    c.MATERIAL = c.CVE_PRODUCTO = material;
    c.CAJA = "1";
    c.FECHA = 1;
    c.PESO = 5;
    c.ALMACEN = "ALM1";
    c.ORDEN = orden;
    c.COMPLETA = 1;
    c.CB = "CB-P";
    c.FAC_CONV = factor;
    return c;
}

}  // namespace

TEST_F(Transfers, CaptureNumbersAndBoxRows)
{
    EXPECT_EQ(TTRASPASOSBUS::getLastTrxParcial(*conn), 0);
    EXPECT_EQ(TTRASPASOSBUS::getTrxParcial(*conn, 5), -1);

    TCAJA pending = box("P", 5, 0);
    TTRASPASOSBUS::INS_CAJA(pending, "0", 6, *conn, 0);
    EXPECT_DOUBLE_EQ(pending.FAC_CONV, 1);
    TCAJA saved = box("P", 3);
    saved.CAJA = "2";
    TTRASPASOSBUS::INS_CAJA(saved, "0", 6, *conn, 41);
    TCON_DB::COMMIT(conn.get(), false);

    EXPECT_EQ(TTRASPASOSBUS::getTrxParcial(*conn, 5), 0);
    EXPECT_EQ(TTRASPASOSBUS::getTrxParcial(*conn, 3), 41);
    EXPECT_EQ(TTRASPASOSBUS::getLastTrxParcial(*conn), 5);
    EXPECT_DOUBLE_EQ(scalar("SELECT FACTOR_CONV FROM INV_CAJAS WHERE ORDEN=5"), 1);
    EXPECT_DOUBLE_EQ(scalar("SELECT KGS_REST FROM INV_CAJAS WHERE ORDEN=5"), 5);

    // A product key too long for the column: the box is refused and the transaction undone.
    TCAJA ok = box("P", 7);
    TTRASPASOSBUS::INS_CAJA(ok, "0", 6, *conn, 0);
    TCAJA bad = box("PRODUCTO-DEMASIADO-LARGO", 7);
    try {
        TTRASPASOSBUS::INS_CAJA(bad, "0", 6, *conn, 0);
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_TRUE(QString(e.what()).startsWith("ERROR INESPERADO, APARTAR LA CAJA:")) << e.what();
    }
    TCON_DB::COMMIT(conn.get(), false);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM INV_CAJAS WHERE ORDEN=7"), 0);
}

TEST_F(Transfers, DownloadStoresEachWebFolioOnceWithItsLayers)
{
    const TListMapString heads{head("77"), head("79")};
    const TListMapString lines{line("77", "CB-P"), line("78", "CB-P")};
    EXPECT_EQ(TTRASPASOSBUS::RECIBIR_TRASPASOS(*conn, heads, lines), 2);

    const int folio = int(scalar("SELECT FOLIO FROM ENT_CAJAS WHERE FOLIO_WEB='77'"));
    EXPECT_EQ(scalar(QString("SELECT COUNT(*) FROM ENT_CAJAS WHERE FOLIO=%1 AND TIPO_ING=3 AND ID_USER_MOD=99 AND "
                             "STATUS=0 AND CAJAS=0 AND PROV='0' AND CAM_OR='ALM2' AND CAM_DEST='ALM1' AND "
                             "CAST(FECHA AS DATE)='2024-03-05'")
                         .arg(folio)),
              1);
    EXPECT_EQ(scalar(QString("SELECT COUNT(*) FROM INV_CAJAS WHERE FOLIO_ENT=%1 AND STATUS=1 AND FACTOR_CONV=1 AND "
                             "KGS=4 AND PVENTA=10 AND TIPO_ING=1 AND PRODUCTO='P'")
                         .arg(folio)),
              1);
    EXPECT_DOUBLE_EQ(scalar(QString("SELECT SUM(CANTIDAD) FROM MOVALM WHERE ALMACEN='ALM1' AND STATUS=3 AND VALE='%1'")
                                .arg(folio)),
                     4);
    EXPECT_DOUBLE_EQ(
        scalar(QString("SELECT SUM(CANTIDAD) FROM MOVALM WHERE ALMACEN='ALM2' AND STATUS=23 AND VALE='%1'").arg(folio)),
        4);
    EXPECT_DOUBLE_EQ(agreedStock("ALM1"), 4);
    EXPECT_DOUBLE_EQ(agreedStock("ALM2"), 6);
    const auto moved = f.openLayers("ALM1", "P");
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_DOUBLE_EQ(moved[0].price, 2.5);

    // Web folio 79 has no lines of its own: a header alone.
    const int alone = int(scalar("SELECT FOLIO FROM ENT_CAJAS WHERE FOLIO_WEB='79'"));
    EXPECT_NE(alone, folio);
    EXPECT_EQ(scalar(QString("SELECT COUNT(*) FROM INV_CAJAS WHERE FOLIO_ENT=%1").arg(alone)), 0);
    EXPECT_EQ(scalar(QString("SELECT COUNT(*) FROM MOVALM WHERE VALE='%1'").arg(alone)), 0);

    // The same reply again stores nothing.
    EXPECT_EQ(TTRASPASOSBUS::RECIBIR_TRASPASOS(*conn, heads, lines), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ENT_CAJAS"), 2);
    EXPECT_DOUBLE_EQ(agreedStock("ALM1"), 4);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PEPS_PENDIENTE"), 0);
    EXPECT_EQ(TTRASPASODAO::GET_LAST_TRXWEB_FROM_ALMACEN("ALM1", *conn), 79);
    EXPECT_EQ(TTRASPASODAO::GET_LAST_TRXWEB_FROM_ALMACEN("ALM2", *conn), 0);
}

TEST_F(Transfers, UnknownBarcodeRollsBackThatTransferOnly)
{
    const TListMapString heads{head("77"), head("78"), head("80")};
    const TListMapString lines{line("77", "CB-P"), line("78", "CB-P", "2"), line("78", "NOEXISTE", "4", "2")};
    try {
        TTRASPASOSBUS::RECIBIR_TRASPASOS(*conn, heads, lines);
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(QString(e.what()), "ERROR:  NO SE ENCUENTRA CVE MATERIAL CB:NOEXISTE");
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ENT_CAJAS WHERE FOLIO_WEB='77'"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ENT_CAJAS WHERE FOLIO_WEB IN ('78','80')"), 0);
    EXPECT_DOUBLE_EQ(agreedStock("ALM1"), 4);
    EXPECT_DOUBLE_EQ(agreedStock("ALM2"), 6);

    // A header missing a key is refused before anything is stored.
    TMapString noDate = head("81");
    noDate.remove("FECHA");
    EXPECT_THROW(TTRASPASOSBUS::GET_LIST_TRASPASOBEAN_FROM_DICTIONARY_TO_LISTBEAN({noDate}), AppError);
}

TEST_F(Transfers, DownloadFoliosNeverMeetFoliosTakenElsewhere)
{
    auto other = f.connect();
    QList<int> taken{TTRASPASOSBUS::GET_LAST_FOLIO(1, *other)};
    TTRASPASOSBUS::RECIBIR_TRASPASOS(*conn, {head("77"), head("78")}, {line("77", "CB-P"), line("78", "CB-P", "1")});
    taken << TTRASPASOSBUS::GET_LAST_FOLIO(1, *other);
    TCON_DB::COMMIT(other.get(), true);
    for (int folio : taken)
        EXPECT_EQ(scalar(QString("SELECT COUNT(*) FROM ENT_CAJAS WHERE FOLIO=%1").arg(folio)), 0) << folio;
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT FOLIO) FROM ENT_CAJAS"), 2);
}

TEST_F(Transfers, LayersLeftUnpostedAfterTheCommitArePostedOnceAtRecovery)
{
    TTRASPASOBEAN bean = TTRASPASOSBUS::GET_LIST_TRASPASOBEAN_FROM_DICTIONARY_TO_LISTBEAN({head("77")}).first();
    QList<TMATERIA> items = TTRASPASOSBUS::GET_ITEMS_TRASPASO_FROM_LIST(*conn, 77, {line("77", "CB-P")});
    const int folio = TTRASPASOSBUS::GET_LAST_FOLIO(1, *conn);
    TTRASPASOSBUS::INS_TRASPSO(folio, QDateTime::currentDateTime(), bean, 1, items, *conn);
    TCON_DB::COMMIT(conn.get(), false);  // the program dies here, before posting the layers
    EXPECT_EQ(f.openLayers("ALM1", "P").size(), 0u);

    EXPECT_EQ(PendingLayers::recover(f.path, TestDb::USER_LINE, TestDb::PASSWORD_LINE, 0), 1);
    EXPECT_EQ(PendingLayers::recover(f.path, TestDb::USER_LINE, TestDb::PASSWORD_LINE, 0), 0);
    EXPECT_DOUBLE_EQ(agreedStock("ALM1"), 4);
    EXPECT_DOUBLE_EQ(agreedStock("ALM2"), 6);
}

TEST_F(Transfers, SavedTransferMovesItsLayersAfterTheCommit)
{
    // A transfer saved with its stock movements, as the direct transfer screen leaves it.
    header(50, 0, "2024-03-05 10:00:00");
    exec("UPDATE ENT_CAJAS SET ID_USER_MOD=7 WHERE FOLIO=50");
    TCAJA c = box("P", 0);
    c.PESO = 3;
    TTRASPASOSBUS::INS_CAJA(c, "0", 6, *conn, 50);
    StockFixture::post(*conn, {.almacen = "ALM2", .material = "P", .status = MovCode::SALIDA_TRASPASO, .cantidad = 3});
    StockFixture::post(*conn, {.almacen = "ALM1", .material = "P", .status = MovCode::ENTRADA_TRASPASO, .cantidad = 3});
    const TTRASPASOSBUS::PendingPeps pending = TTRASPASOSBUS::INSERT_PEPS_TRASPASOS(1, 50, *conn);
    ASSERT_EQ(pending.rows.size(), 1);
    EXPECT_EQ(pending.rows[0].C_TIPO_MOV, MovCode::ENTRADA_TRASPASO);
    EXPECT_EQ(pending.rows[0].C_VCO, "ALM2");
    EXPECT_EQ(pending.rows[0].C_VCD, "ALM1");
    TCON_DB::COMMIT(conn.get(), false);
    TTRASPASOSBUS::POST_PEPS(*conn, pending);
    EXPECT_DOUBLE_EQ(agreedStock("ALM1"), 3);
    EXPECT_DOUBLE_EQ(agreedStock("ALM2"), 7);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PEPS_PENDIENTE"), 0);
}

TEST_F(Transfers, VerificationStatesAndWebFolios)
{
    header(1, 0, "2024-03-05 00:00:00");
    header(2, 0, "2024-03-05 23:59:59", "12");
    header(3, 0, "2024-03-06 00:00:00", "13");
    const QDateTime now = QDateTime::currentDateTime();

    EXPECT_FALSE(TTRASPASODAO::VERIFICACION_TRASPASO_WS(5, 1, now, *conn));  // not verified here yet
    EXPECT_TRUE(TTRASPASODAO::VERIFICACION_TRASPASO(7, 1, now, 0, "SIN DIFERENCIAS", *conn));
    EXPECT_FALSE(TTRASPASODAO::VERIFICACION_TRASPASO(8, 1, now, 0, "OTRA VEZ", *conn));
    EXPECT_TRUE(TTRASPASODAO::VERIFICACION_TRASPASO_WS(5, 1, now, *conn));
    EXPECT_TRUE(TTRASPASODAO::VERIFICACION_TRASPASO(7, 2, now, 0, "", *conn));
    EXPECT_TRUE(TTRASPASODAO::VERIFICACION_TRASPASO_WS(4, 2, now, *conn));
    TCON_DB::COMMIT(conn.get(), false);
    EXPECT_EQ(scalar("SELECT STATUS FROM ENT_CAJAS WHERE FOLIO=1"), 5);
    EXPECT_EQ(scalar("SELECT ID_USER_VER FROM ENT_CAJAS WHERE FOLIO=1"), 7);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ENT_CAJAS WHERE FOLIO=1 AND FECHA_VER_WS IS NOT NULL"), 1);
    EXPECT_EQ(scalar("SELECT STATUS FROM ENT_CAJAS WHERE FOLIO=2"), 4);

    db::Query q;
    TTRASPASODAO::GET_HEAD_ALL_TRASPASO_SIN_VER("ALM1", *conn, q);
    EXPECT_EQ(TIBQ_CONV::IBQTOLIST(q).size(), 1);  // only folio 3 waits

    TTRASPASODAO::GET_HEAD_ALL_TRASPASOS_FROM_DATE(QDate(2024, 3, 5), QDate(2024, 3, 5), *conn, q);
    const TListMapString day = TIBQ_CONV::IBQTOLIST(q);
    ASSERT_EQ(day.size(), 2);
    EXPECT_EQ(day[0].value("ALMACEN_ORIGEN"), "SUCURSAL");

    const auto unsent = TTRASPASODAO::GET_HEAD_TRASPASO_FROM_NULL_FOLIOWEB(*conn);
    ASSERT_TRUE(unsent);
    ASSERT_EQ(unsent->size(), 1);
    EXPECT_EQ(unsent->first().value("FOLIO"), "1");
    TTRASPASODAO::UPDATE_FOLIOWEB_ON_TRASPASOS(1, 11, *conn);
    EXPECT_FALSE(TTRASPASODAO::GET_HEAD_TRASPASO_FROM_NULL_FOLIOWEB(*conn));
    EXPECT_EQ(TTRASPASOSBUS::GET_TRASPASO_HEAD_BY_TRXWEB(11, *conn).size(), 1);
    EXPECT_TRUE(TTRASPASOSBUS::GET_TRASPASO_HEAD_BY_TRXWEB(99, *conn).isEmpty());
    // Web folios count by value: 13 is above 9.
    TTRASPASODAO::UPDATE_FOLIOWEB_ON_TRASPASOS(1, 9, *conn);
    EXPECT_EQ(TTRASPASODAO::GET_LAST_TRXWEB_FROM_ALMACEN("ALM1", *conn), 13);
    TCON_DB::COMMIT(conn.get(), true);
}
