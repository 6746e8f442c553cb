/*
 * Database tests for the purchase side of accounts payable: capturing an invoice with its lines,
 * drawing entry folios, storing exchange rates, checking margins, exchanging purchases with the
 * central service, and listing payables. A case calls the DAO or rule class on the fixture's
 * connection, then judges the outcome through SQL, returned records or the error text caught by
 * errorOf. Work on conn stays in an open transaction, so a case commits before another connection
 * has to see its rows. Where only stored data should count, readCommitted looks at the database by
 * path instead. The list cases at the end mostly work on dates and balances lying on either side
 * of a limit.
 */
#include "PayablesFixture.h"
#include "core/base/TCON_DB.h"
#include "core/records/TDATA_GEN.h"
#include "finance/data/TCOMPRA_DAO.h"
#include "finance/data/TCTAXPAG.h"
#include "finance/data/TPROVEEDOR_DAO.h"
#include "finance/data/TSOCIODAO.h"
#include "finance/rules/PurchaseVerification.h"
#include "finance/rules/TCOMPRABUSSISNES.h"
#include "finance/rules/TCTAXCOB.h"
#include "support/StatementWatch.h"
#include "support/TestDb.h"
#include "support/TestErrors.h"
#include "support/TestSql.h"
#include <future>

namespace {

const QDateTime RECEPCION(QDate(2026, 3, 10), QTime(9, 0));

// Gives the purchase cases one standard invoice and a stock reading, so that expected amounts can
// be worked out from a single set of lines.
class PurchaseTest : public PayablesFixture {
protected:
    QList<TMATERIA> lines(const QString& cb2 = "222")
    {
        return {line("F1", 1, "P1", "111", 2, 120.00, 12, 2), line("F1", 2, "P2", cb2, 5, 10.00, 1, 1)};
    }
    // Adds the FINAL quantity of every stock row of the material in ALM1; COALESCE turns "no rows"
    // into 0. Callers compare a reading before and after, so stock already present does not
    // disturb the result.
    double stock(const QString& material)
    {
        return value("SELECT COALESCE(SUM(FINAL), 0) FROM EXISTENCIA WHERE CIA=1 AND ALMACEN='ALM1' AND MATERIAL=:M",
                     {{"M", material}})
            .toDouble();
    }
};

}  // namespace

// One capture takes two calls, header first and lines second, and is checked in each table it
// touches. Everything runs on conn without a commit, and the queries see the rows because they use
// the same transaction.
TEST_F(PurchaseTest, APurchaseWritesHeaderPayableChargeLinesAndStockEntries)
{
    const double p1 = stock("P1"), p2 = stock("P2");
    TCOMPRA_DAO::INS_COMPRA_FROM_BEAN(header("P1", "F1", 290.00, 7), QDateTime(), 3, *conn);
    const TLIST_INV_PEPS layers = TCOMPRA_DAO::INS_ITEMS_COMPRA(lines(), RECEPCION, *conn);

    EXPECT_EQ(count("SELECT COUNT(*) FROM DEUDAS WHERE ID_PROV='P1' AND FACTURA='F1' AND STATUS_FISICO=0 AND "
                    "UPDATED=0"),
              1);
    EXPECT_DOUBLE_EQ(value("SELECT IMPORTE FROM CARTERA_PROV WHERE CVE_PROV='P1' AND FOLIO='F1'").toDouble(), 290.00);
    // TIPO_MOV=1 is the charge that opens the account. FECHA_COB must be NULL because nothing has
    // been paid yet.
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAGOS_COMPRAS WHERE ID_PROV='P1' AND FACTURA='F1' AND TIPO_MOV=1 AND "
                    "FECHA_COB IS NULL"),
              1);
    EXPECT_DOUBLE_EQ(value("SELECT TOTAL FROM DET_COMPRA WHERE FACTURA='F1' AND CTRL=1").toDouble(), 240.00);
    EXPECT_DOUBLE_EQ(value("SELECT TOTAL FROM DET_COMPRA WHERE FACTURA='F1' AND CTRL=2").toDouble(), 50.00);
    // Stock moves in pieces: 2 boxes x 12 = 24 for P1, and 5 x 1 = 5 for P2. The cost per piece is
    // 120.00 / 12 = 10 for the first line and 10.00 / 1 = 10 for the second, which is why one
    // P_COMPRA condition fits both rows.
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVALM WHERE STATUS=6 AND OBSERV='ENTRADA X FACTURA' AND VALE='F1' AND "
                    "P_COMPRA=10 AND ((MATERIAL='P1' AND CANTIDAD=24) OR (MATERIAL='P2' AND CANTIDAD=5))"),
              2);
    EXPECT_DOUBLE_EQ(stock("P1") - p1, 24);
    EXPECT_DOUBLE_EQ(stock("P2") - p2, 5);
    ASSERT_EQ(layers.size(), 2);
    // The returned layer carries the cost of the whole line, 2 x 120.00 = 240.00, unlike the
    // MOVALM row, which carries the cost per piece.
    EXPECT_DOUBLE_EQ(layers[0].P_COMPRA, 240.00);
    EXPECT_EQ(layers[1].PK_MATERIAL, "P2");
}

// The header is already written when the second line fails, so undoing the purchase is up to the
// caller's rollback. The error names invoice, line number and barcode, in that order.
TEST_F(PurchaseTest, AnUnknownBarcodeStopsThePurchaseAndTheRollbackLeavesNothing)
{
    TCOMPRA_DAO::INS_COMPRA_FROM_BEAN(header("P1", "F1", 290.00, 7), QDateTime(), 3, *conn);
    EXPECT_EQ(errorOf([&] { TCOMPRA_DAO::INS_ITEMS_COMPRA(lines("999"), RECEPCION, *conn); }),
              "Error PRODUCTO NO ENCONTRADO:F1:2:999");
    TCON_DB::ROLLBACK(conn.get());
    // The counts have no invoice filter, so this holds only while the fixture commits no rows of
    // its own to these tables.
    for (const char* table : {"DEUDAS", "CARTERA_PROV", "PAGOS_COMPRAS", "DET_COMPRA", "MOVALM"})
        EXPECT_EQ(readCommitted(path, QString("SELECT COUNT(*) FROM ") + table).toInt(), 0) << table;
}

// INSERTAR_DEUDA looks at the state of the stored row: status 10, a partial capture, may be
// replaced, while status 0 makes a second capture of the same supplier and invoice an error.
TEST_F(PurchaseTest, INS_DEUDA_ReplacesAPartialCaptureButNeverACapturedPurchase)
{
    TCUENTABEAN partial = header("P1", "F1", 0, 7);
    partial.VSTATUS = 10;
    TCTAXPAG::INSERTAR_DEUDA(partial, *conn);
    // A delivery status set on the partial capture, not yet sent to the central service.
    execSql(*conn, "UPDATE DEUDAS SET STATUS_FISICO=2, UPDATED=1 WHERE ID_PROV='P1' AND FACTURA='F1'");
    TCUENTABEAN final = header("P1", "F1", 290.00, 7);
    final.VIVA = 40;
    TCTAXPAG::INSERTAR_DEUDA(final, *conn);
    // Still one row: the final capture takes the place of the partial one rather than standing
    // beside it.
    EXPECT_EQ(count("SELECT COUNT(*) FROM DEUDAS"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM DEUDAS WHERE STATUS=0 AND TOTAL=290 AND IVA=40"), 1);
    // The delivery status and its pending flag must outlive the replacement. If they were reset,
    // the central service would not be told about status 2.
    EXPECT_EQ(count("SELECT COUNT(*) FROM DEUDAS WHERE STATUS_FISICO=2 AND UPDATED=1"), 1);

    TCUENTABEAN again = header("P1", "F1", 999, 7);
    EXPECT_TRUE(
        errorOf([&] { TCTAXPAG::INSERTAR_DEUDA(again, *conn); }).contains("FACTURA YA CAPTURADA FAVOR DE VERIFICAR"));
    // The refused capture must leave the stored total at 290, not the 999 it carried.
    EXPECT_EQ(count("SELECT COUNT(*) FROM DEUDAS WHERE STATUS=0 AND TOTAL=290"), 1);
}

// An entry folio is unique within its series across companies, suppliers and connections. A number
// once drawn stays used even when the purchase that drew it is rolled back.
TEST_F(PurchaseTest, EntryFoliosAreNeverHandedOutTwice)
{
    payable("F41", 10, 0, RECEPCION, RECEPCION.date(), 0, "P1", 41);
    execSql(*conn, "INSERT INTO PROVEEDOR (CVE_PROV, NOMBRE) VALUES ('P9', 'OTRO')");
    // The row has to be committed first, because the next statement changes it from outside this
    // transaction.
    TCON_DB::COMMIT(conn.get(), false);
    execCommitted(path, "UPDATE DEUDAS SET CIA=2, ID_PROV='P9' WHERE FACTURA='F41'");
    // The row now belongs to company 2 and supplier P9, yet 41 is still found: the search goes by
    // series alone. A series without rows gives 0, so its first folio would be 1.
    EXPECT_EQ(TCTAXPAG::FIND_LAST_ID(*conn, "A"), 41);
    EXPECT_EQ(TCTAXPAG::FIND_LAST_ID(*conn, "Z"), 0);

    TCON_DB second(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    EXPECT_EQ(TCTAXPAG::NEXT_FOLIO_ENTRADA(*conn, "A"), 42);
    // The second connection gets 43 while the transaction that drew 42 is still open, so a draw
    // neither blocks the other workstation nor hides the number from it.
    EXPECT_EQ(TCTAXPAG::NEXT_FOLIO_ENTRADA(second, "A"), 43);
    TCON_DB::ROLLBACK(conn.get());
    // The rollback does not return 42 or step the counter back; after 42 and 43 comes 44.
    EXPECT_EQ(TCTAXPAG::NEXT_FOLIO_ENTRADA(*conn, "A"), 44);

    execCommitted(path, "INSERT INTO DEUDAS (CIA, ID_PROV, FACTURA, SERIE, FOLIO_ENTRADA) VALUES (1, 'P1', 'F50', "
                        "'A', 50)");
    // A folio stored without going through the counter is respected too: the counter stands at 44,
    // the highest stored folio is 50, and the next one is 51.
    EXPECT_EQ(TCTAXPAG::NEXT_FOLIO_ENTRADA(second, "A"), 51);

    execSql(*conn, "INSERT INTO DEUDAS (CIA, ID_PROV, FACTURA, SERIE, FOLIO_ENTRADA) VALUES (1, 'P1', 'X1', 'A', 43)");
    // The database itself refuses a repeated series and folio, even for another supplier. The case
    // compares with "(no error)", the text errorOf gives when nothing was thrown, so the wording
    // of the database error does not matter.
    EXPECT_NE(errorOf([&] {
                  execSql(*conn, "INSERT INTO DEUDAS (CIA, ID_PROV, FACTURA, SERIE, FOLIO_ENTRADA) VALUES (1, 'P9', "
                                 "'X2', 'A', 43)");
              }),
              "(no error)");
    TCON_DB::ROLLBACK(&second);
}

// Both workstations want to create the counter row of a new series. The one that comes second must
// wait for the first to commit and then continue from its number, without showing an error.
TEST_F(PurchaseTest, TheFirstFolioOfANewSeriesTakenByTwoWorkstationsAtOnceGivesEachItsOwn)
{
    // The other workstation is creating the counter of series B, its folio 8 not yet committed.
    TCON_DB other(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    execSql(other, "INSERT INTO FOLIO_ENTRADA_SERIE (SERIE, ULTIMO) VALUES ('B', 8)");
    // The commit needs its own thread because the main thread is held inside NEXT_FOLIO_ENTRADA
    // until it happens; a deferred task would leave both waiting. It commits whatever the wait
    // returned, so a missed statement fails the case instead of hanging it.
    auto release = std::async(std::launch::async, [&] {
        const bool waited = waitForStatements(path, {.text = "NEXT_FOLIO_ENTRADA"});
        TCON_DB::COMMIT(&other, false);
        return waited;
    });
    int folio = 0;
    const QString error = errorOf([&] { folio = TCTAXPAG::NEXT_FOLIO_ENTRADA(*conn, "B"); });
    // True means the draw was seen at work before the commit. Without this check the case could
    // pass with the folio drawn after the commit, and no collision would have been tested.
    EXPECT_TRUE(release.get());
    EXPECT_EQ(error, "(no error)");
    // 8 was committed by the other workstation, so this one gets 8 + 1 = 9.
    EXPECT_EQ(folio, 9);
}

// A rate belongs to one date and one currency, and -1 is the answer for "no rate". Callers must
// test for it before multiplying.
TEST_F(PurchaseTest, ExchangeRatesAreKeptPerDayAndCurrency)
{
    TCTAXPAG cxp(*conn);
    const QDate day(2026, 3, 10);
    EXPECT_DOUBLE_EQ(cxp.GET_TC(day, 2), -1);
    cxp.SET_TC(day, 2, 17.5);
    // Setting the same day and currency again overwrites the rate; the row count of 1 below
    // confirms that no second row was added.
    cxp.SET_TC(day, 2, 18.0);
    EXPECT_DOUBLE_EQ(cxp.GET_TC(day, 2), 18.0);
    EXPECT_DOUBLE_EQ(cxp.GET_TC(day.addDays(1), 2), -1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM TIPO_CAMBIO"), 1);
    // A day's row whose rate was left empty or typed 0 holds no rate.
    execSql(*conn, "INSERT INTO TIPO_CAMBIO (FECHA, MONEDA, TIPO_CAMBIO) VALUES (:F, 2, NULL)",
            {{"F", day.addDays(2)}});
    cxp.SET_TC(day.addDays(3), 2, 0);
    EXPECT_DOUBLE_EQ(cxp.GET_TC(day.addDays(2), 2), -1);
    EXPECT_DOUBLE_EQ(cxp.GET_TC(day.addDays(3), 2), -1);
}

TEST_F(PurchaseTest, LineNumbersFollowTheHighestStored)
{
    EXPECT_EQ(TCOMPRA_DAO::GET_CTRL("F1", "P1", *conn), 1);
    for (int ctrl = 1; ctrl <= 4; ++ctrl)
        TCOMPRA_DAO::INS_PROD_COMPRA(line("F1", ctrl, "P2", "222", 1, 10, 1, 1), *conn);
    execSql(*conn, "DELETE FROM DET_COMPRA WHERE CTRL=3");
    EXPECT_EQ(TCOMPRA_DAO::GET_CTRL("F1", "P1", *conn), 5);
}

TEST_F(PurchaseTest, CounterPriceSimulation)
{
    TDETALLE_COMPRA d;
    d.VPRECIOSINIVA = 100;
    d.VIVA = 0;
    QList<TDETALLE_COMPRA> list{d};
    TCOMPRA_DAO::GET_SIM_PRECIO_MOST(list, 30, 0, 0.3, 0, 0, 0, 1000, 50);
    EXPECT_DOUBLE_EQ(list[0].VPRECIO_CD_SI, 95);
    EXPECT_DOUBLE_EQ(list[0].VPRECIO_COMPRA_NETO, 110.2);
    EXPECT_DOUBLE_EQ(list[0].VIMPORTE_GANANCIA1_1, 143.26);
    EXPECT_DOUBLE_EQ(list[0].VIMPORTE_GANANCIA1_2, 143.26);
    EXPECT_DOUBLE_EQ(list[0].VIMPORTE_GANANCIA2_1, 143.26);

    // With a purchase total of 0 there is nothing to spread the discount over, so the price stays
    // at 100 instead of dividing by zero. The list is reused on purpose: the result starts again
    // from VPRECIOSINIVA, not from the 95 of the first call.
    TCOMPRA_DAO::GET_SIM_PRECIO_MOST(list, 0, 0, 0, 0, 0, 0, 0, 50);
    EXPECT_DOUBLE_EQ(list[0].VPRECIO_CD_SI, 100);
}

TEST_F(PurchaseTest, MarginCheckCoversEveryActivePresentation)
{
    product("P3", "331", "REFRESCO", 1, 1, 15.00);
    product("P3", "332", "REFRESCO CAJA 12", 12, 2, 150.00);
    // The last argument makes this presentation inactive. At a price of 1.00 against a cost of
    // 10.00 it would fail any margin, so the later success shows that it is left out.
    product("P3", "333", "REFRESCO OFERTA", 1, 1, 1.00, 0);
    QString bad;
    EXPECT_FALSE(TCOMPRA_DAO::ALLOW_UTILIDAD_PERMITIDA("P3", 10.00, 30, *conn, bad));
    // The text gives cost 120, margin 25, barcode and name of the presentation that falls short.
    EXPECT_EQ(bad, "pcXP:120:PU:25:332:REFRESCO CAJA 12");
    // A margin equal to the limit passes, and the output text is emptied so that an earlier
    // failure does not linger in it.
    EXPECT_TRUE(TCOMPRA_DAO::ALLOW_UTILIDAD_PERMITIDA("P3", 10.00, 25, *conn, bad));
    EXPECT_EQ(bad, "");

    // Only the single piece is bought, yet the check by purchase also finds the box: a new cost
    // affects every active presentation of the product.
    TCOMPRA_DAO::INS_PROD_COMPRA(line("F1", 1, "P3", "331", 1, 10.00, 1, 1), *conn);
    db::Query q;
    conn->SET_PROPERTIES(q);
    q.setSQL("SELECT * FROM DET_COMPRA ORDER BY CTRL");
    q.open();
    EXPECT_FALSE(TCOMPRA_DAO::validarPorcentajeUtilidadXcompra(q, 30, *conn, bad));
    EXPECT_EQ(bad, "pcXP:120:PU:25:332:REFRESCO CAJA 12");

    // A factor of 0 cannot be used to work out the cost per piece, so it is reported as an error,
    // with the product name trimmed. The query is reopened below because it still holds the rows
    // from before the update.
    execSql(*conn, "UPDATE DET_COMPRA SET FACTOR_CONV=0, NOMBRE='REFRESCO '");
    q.close();
    q.open();
    EXPECT_EQ(errorOf([&] { TCOMPRA_DAO::validarPorcentajeUtilidadXcompra(q, 30, *conn, bad); }),
              "Error factor de conversion en 0:REFRESCO");
}

// Changing the delivery status also raises the flag that puts the purchase in the pending list;
// UPDATE_BANDERA_ENVIO_WEB with 0 takes it out again. Both updates return the number of rows
// changed, so an unknown invoice shows up as 0 and not as an error.
TEST_F(PurchaseTest, PhysicalStatusFlagsTheFeedToTheCentralService)
{
    TCOMPRABEAN missing;
    missing.id_prov = "P1";
    missing.FACTURA = "NOPE";
    EXPECT_EQ(TCTAXPAG::UPDATE_STATUS_FISICO(missing, 2, *conn), 0);

    payable("F1", 100, 0, RECEPCION, RECEPCION.date());
    TCOMPRABEAN bean = missing;
    bean.FACTURA = "F1";
    EXPECT_EQ(TCTAXPAG::UPDATE_STATUS_FISICO(bean, 2, *conn), 1);
    auto pending = TCTAXPAG::findUpdatedStatusToWeb(*conn);
    ASSERT_FALSE(pending->eof());
    EXPECT_EQ(pending->field("FACTURA").asString(), "F1");
    EXPECT_EQ(pending->field("STATUS_FISICO").asInt(), 2);
    EXPECT_EQ(TCTAXPAG::UPDATE_BANDERA_ENVIO_WEB(bean, 0, *conn), 1);
    EXPECT_TRUE(TCTAXPAG::findUpdatedStatusToWeb(*conn)->eof());
}

// Covers the whole round: collect the flagged purchases, write them as text, clear their flags. An
// empty list and a null record both give an empty text.
TEST_F(PurchaseTest, ThePurchasesWaitingForTheCentralServiceGoAsOneStatusList)
{
    EXPECT_TRUE(TCOMPRABUSSISNES::getComprasUpdatedToWeb(*conn).isEmpty());
    EXPECT_EQ(TCOMPRABUSSISNES::comprasToString({}), "");
    EXPECT_EQ(TCOMPRABUSSISNES::compraBeanToString(nullptr), "");

    payable("F1", 100, 0, RECEPCION, RECEPCION.date());
    payable("F2", 100, 0, RECEPCION, RECEPCION.date(), 0, "P2");
    payable("F3", 100, 0, RECEPCION, RECEPCION.date());
    // The fixture's consecutive folios, 101 and 102 here, are turned into TRX_WEB 3001 and 3002
    // and statuses 1 and 2. F3 keeps its flag down and must stay out of the list.
    execSql(*conn, "UPDATE DEUDAS SET UPDATED=1, TRX_WEB=2900+FOLIO_ENTRADA, STATUS_FISICO=FOLIO_ENTRADA-100 "
                   "WHERE FACTURA IN ('F1','F2')");
    const QList<TCOMPRABEAN> compras = TCOMPRABUSSISNES::getComprasUpdatedToWeb(*conn);
    ASSERT_EQ(compras.size(), 2);
    // Each purchase is written as "TRX_WEB,STATUS_FISICO" and purchases are separated by '|'. The
    // parts are sorted because their order is not being tested.
    QStringList items = TCOMPRABUSSISNES::comprasToString(compras).split('|');
    items.sort();
    EXPECT_EQ(items, (QStringList{"3001,1", "3002,2"}));

    TCOMPRABUSSISNES::updateBanderaEnvioWeb(compras, *conn);
    EXPECT_TRUE(TCOMPRABUSSISNES::getComprasUpdatedToWeb(*conn).isEmpty());
}

// Purchases arrive as maps of text. The case checks how headers and lines are converted, which
// missing keys stop the download, and which bad values are refused.
TEST_F(PurchaseTest, PurchasesFromTheCentralServiceBecomeRecordsAndTaxedLines)
{
    const TMapString head{{"FACTURA", "F-100"},  {"FECHA_FAC", "2024-03-06"}, {"FECHA_CAP", "2024-03-06 09:30"},
                          {"FECHA", "2024-03-06"}, {"FECHA_VEN", "2024-04-05"}, {"ALMACEN", "ALM1"},
                          {"ID_PROV", "P1"},       {"TRX_WEB", "3001"},         {"SERIE", "E"},
                          {"STATUS", "10"},        {"TOTAL", "1160.00"},        {"IDSOCIO", "0"}};
    // The two sides use opposite codes: 10 there is a live purchase, 0, here, and 0 there is a
    // partial capture, 10, here. Another value such as 5 becomes 0.
    for (const auto& [web, local] : {std::pair{"10", 0}, std::pair{"0", 10}, std::pair{"5", 0}}) {
        TMapString row = head;
        row["STATUS"] = web;
        const TCUENTABEAN b = TCOMPRABUSSISNES::GET_LIST_COMPRASBEAN_FROM_DICTIONARY({row}).first();
        EXPECT_EQ(b.VSTATUS, local) << web;
        EXPECT_EQ(b.VCIA, 1);
        // A date without a time is read as midnight, whereas FECHA_CAP keeps its 09:30.
        EXPECT_EQ(b.VFECHA_DOC, QDateTime(QDate(2024, 3, 6), QTime(0, 0)));
        EXPECT_EQ(b.VFECHA_CAP, QDateTime(QDate(2024, 3, 6), QTime(9, 30)));
        EXPECT_EQ(b.VTRX_WEB, 3001);
        EXPECT_DOUBLE_EQ(b.VIMPORTE_ORIGINAL, 1160);
    }
    TMapString noSerie = head;
    noSerie.remove("SERIE");
    EXPECT_EQ(errorOf([&] { TCOMPRABUSSISNES::GET_LIST_COMPRASBEAN_FROM_DICTIONARY({noSerie}); }),
              "NO SE ENCONTRO PARAMETRO DEL SISTEMA:SERIE");
    // The record reads a garbled total as 0; the download checks the row first and refuses it.
    TMapString garbled = head;
    garbled["TOTAL"] = "x";
    EXPECT_DOUBLE_EQ(TCOMPRABUSSISNES::GET_LIST_COMPRASBEAN_FROM_DICTIONARY({garbled}).first().VIMPORTE_ORIGINAL, 0);
    EXPECT_EQ(errorOf([&] { TCOMPRABUSSISNES::checkHeaderValues(garbled); }),
              "'x' no es un valor de punto flotante válido");
    EXPECT_EQ(errorOf([&] { TCOMPRABUSSISNES::checkHeaderValues(head); }), "(no error)");

    // Ten at 116.00 with VAT 16 % included and factor 0; a line of another purchase.
    execSql(*conn, "UPDATE MATERIA SET PORC_IVA=16 WHERE CB='222'");
    TListMapString items{
        {{"TRX_WEB", "3001"}, {"CTRL", "1"}, {"CANTIDAD", "10"}, {"FACTOR_CONV", "0"}, {"CB", "222"},
         {"PRECIO", "116.00"}},
        {{"TRX_WEB", "3002"}, {"CTRL", "1"}, {"CANTIDAD", "3"}, {"FACTOR_CONV", "1"}, {"CB", "222"}, {"PRECIO", "50"}}};
    const QList<TMATERIA> lines = TCOMPRABUSSISNES::GET_ITEMS_COMPRA(*conn, "P1", "F-100", "ALM1", 3001, items);
    // Only the line whose TRX_WEB is 3001 is taken; the 3002 line belongs to another purchase.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].MATERIAL, "P2");
    EXPECT_EQ(lines[0].CVE_ALM, "ALM1");
    // A factor of 0 is read as 1, since later steps multiply and divide by it.
    EXPECT_DOUBLE_EQ(lines[0].FAC_CONV, 1);
    // The price includes the tax, so it is split per unit: 116.00 / 1.16 = 100 net and 16 of VAT,
    // with the rate taken from the product.
    EXPECT_DOUBLE_EQ(lines[0].IMPORTE_SIN_IMIPUESTOS, 100);
    EXPECT_DOUBLE_EQ(lines[0].IMPORTE_IVA, 16);
    EXPECT_DOUBLE_EQ(lines[0].POR_IVA, 16);
    // Starting from -1 shows that the totals are assigned and not added to whatever the caller
    // passed. They multiply by the quantity: 10 x 100 = 1000 and 10 x 16 = 160.
    double importe = -1, iva = -1, ieps = -1;
    TCOMPRABUSSISNES::GET_TOTALES_FROM_ITEMSCOMPRABEAN(importe, iva, ieps, lines);
    EXPECT_DOUBLE_EQ(importe, 1000);
    EXPECT_DOUBLE_EQ(iva, 160);
    EXPECT_DOUBLE_EQ(ieps, 0);

    items[0].remove("CB");
    EXPECT_EQ(errorOf([&] { TCOMPRABUSSISNES::GET_ITEMS_COMPRA(*conn, "P1", "F-100", "ALM1", 3001, items); }),
              "NO SE ENCONTRO PARAMETRO DEL SISTEMA:CB");
    items[0]["CB"] = "999";
    // An unknown barcode is no error at this point: the line comes back with an empty MATERIAL and
    // no tax, and it is INS_ITEMS_COMPRA that refuses such a line.
    const TMATERIA unknown = TCOMPRABUSSISNES::GET_ITEMS_COMPRA(*conn, "P1", "F-100", "ALM1", 3001, items).first();
    EXPECT_TRUE(unknown.MATERIAL.isEmpty());
    EXPECT_DOUBLE_EQ(unknown.IMPORTE_IVA, 0);
    // The quantity ends in the letter O, not a zero; it must be refused rather than read as 1 or
    // 0.
    items[0]["CANTIDAD"] = "1O";
    EXPECT_EQ(errorOf([&] { TCOMPRABUSSISNES::GET_ITEMS_COMPRA(*conn, "P1", "F-100", "ALM1", 3001, items); }),
              "'1O' no es un valor de punto flotante válido");
}

// Follows a delivery status from the text chosen by the user to the stored number and on to the
// list for the central service.
TEST_F(PurchaseTest, AFixedDeliveryStatusIsStoredAndWaitsForTheCentralService)
{
    execSql(*conn, "INSERT INTO CATALOGOS_DET (IDCATALOGOSYS, IDCATALOGODET, VALOR_1) VALUES (3, 1, "
                   "'EN PROCESO ENTREGA')");
    execSql(*conn, "INSERT INTO CATALOGOS_DET (IDCATALOGOSYS, IDCATALOGODET, VALOR_1) VALUES (3, 2, 'ENTREGADO')");
    payable("F-100", 100, 0, RECEPCION, RECEPCION.date());
    execSql(*conn, "UPDATE DEUDAS SET TRX_WEB=3001 WHERE FACTURA='F-100'");
    // udpateStatus works on a connection made by the function passed in, which sees only committed
    // rows.
    TCON_DB::COMMIT(conn.get(), false);
    const PurchaseVerification verification(
        *conn, [this] { return std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE); });
    EXPECT_EQ(verification.LIST_D_STATUSCOMPRA().LIST_DATO, (QStringList{"EN PROCESO ENTREGA", "ENTREGADO"}));
    // statusIndex gives the zero-based place in the list, so status 2 is at 1; a number outside
    // the catalogue gives -1.
    EXPECT_EQ(verification.statusIndex(2), 1);
    EXPECT_EQ(verification.statusIndex(7), -1);
    EXPECT_FALSE(PurchaseVerification::canFix(5));
    EXPECT_TRUE(PurchaseVerification::canFix(2));

    // Invoice and supplier are matched despite their trailing blanks.
    EXPECT_EQ(verification.udpateStatus("F-100 ", "P1 ", "ENTREGADO"), "estatus actualizado ...");
    EXPECT_EQ(readCommitted(path, "SELECT STATUS_FISICO || ',' || UPDATED FROM DEUDAS WHERE FACTURA='F-100'"),
              "2,1");
    // Ends the transaction on conn so that the next query starts after the change committed by the
    // other connection.
    TCON_DB::COMMIT(conn.get(), false);
    EXPECT_EQ(TCOMPRABUSSISNES::comprasToString(TCOMPRABUSSISNES::getComprasUpdatedToWeb(*conn)), "3001,2");

    EXPECT_EQ(errorOf([&] { verification.udpateStatus("F-100", "P1", "PERDIDO"); }),
              "No existe STATUS seleccionado");
    // A status outside the catalogue throws, but a valid status for an invoice that does not exist
    // only returns a message. Neither touches F-100.
    EXPECT_EQ(verification.udpateStatus("F-OTRA", "P1", "EN PROCESO ENTREGA"), "No se actualizo registro");
    EXPECT_EQ(readCommitted(path, "SELECT STATUS_FISICO FROM DEUDAS WHERE FACTURA='F-100'").toInt(), 2);
}

TEST_F(PurchaseTest, PartnersAndDegreeClasses)
{
    execSql(*conn, "INSERT INTO SOCIO (IDSOCIO, RFC) VALUES (7, 'AAA010101AAA')");
    EXPECT_EQ(TSOCIODAO::GET_IDSOCIOFROMRFC(*conn, "AAA010101AAA"), 7);
    EXPECT_EQ(TSOCIODAO::GET_IDSOCIOFROMRFC(*conn, "ZZZ010101ZZZ"), -1);

    // The limit of 20 belongs to the lower class: 20 gives 002 and 20.5 gives 003. An empty text
    // gives 000, while 0 and 120 come back as they were typed.
    const QList<std::pair<QString, QString>> cases{{"20", "002"}, {"20.5", "003"}, {"0", "0"},
                                                   {"", "000"},   {"14", "001"},   {"120", "120"}};
    for (const auto& [grados, clase] : cases)
        EXPECT_EQ(TPROVEEDOR_DAO::claseGrados(grados), clase) << grados.toStdString();
}

// The last day counts in full: F1 at 23:59 on the 15th is inside a period ending that day, and F2
// one minute later is outside.
TEST_F(PurchaseTest, PurchaseEntriesOfADateRangeNewestFirst)
{
    TCOMPRA_DAO::INS_COMPRA_FROM_BEAN(header("P1", "F1", 50, 7, QDateTime(QDate(2026, 3, 15), QTime(23, 59))),
                                      QDateTime(), 3, *conn);
    TCOMPRA_DAO::INS_PROD_COMPRA(line("F1", 1, "P2", "222", 5, 10.00, 1, 1), *conn);
    TCOMPRA_DAO::INS_COMPRA_FROM_BEAN(header("P1", "F2", 24, 8, QDateTime(QDate(2026, 3, 16), QTime(0, 0))),
                                      QDateTime(), 3, *conn);
    TCOMPRA_DAO::INS_PROD_COMPRA(line("F2", 1, "P1", "111", 2, 12.00, 12, 2), *conn);

    TDATA_GEN datos;
    datos.FEC_INI = QDate(2026, 3, 10);
    datos.FEC_FIN = QDate(2026, 3, 15);
    db::Query q;
    conn->SET_PROPERTIES(q);
    TCTAXCOB::get_entrada_mat(q, datos);
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.field("FACTURA").asString(), "F1");
    EXPECT_DOUBLE_EQ(q.field("CANTIDAD").asDouble(), 5);
    EXPECT_EQ(q.field("CLI_NOMBRE").asString(), "LACTEOS DEL NORTE");
    EXPECT_EQ(q.field("PROD_NOMBRE").asString(), "AZUCAR KG");
    q.next();
    EXPECT_TRUE(q.eof());

    TMapString only{{"CVE_MAT", "P1"}};
    datos.FEC_FIN = QDate(2026, 3, 16);
    // PARAMS_R is a plain pointer to the local map, so the map must live as long as datos is used.
    // With both invoices now inside the period, the material filter alone leaves F2.
    datos.PARAMS_R = &only;
    TCTAXCOB::get_entrada_mat(q, datos);
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.field("FACTURA").asString(), "F2");
    q.next();
    EXPECT_TRUE(q.eof());

    // An invoice received at midnight of the first day is in the period.
    datos.FEC_INI = QDate(2026, 3, 16);
    TCTAXCOB::get_entrada_mat(q, datos);
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.field("FACTURA").asString(), "F2");
}

namespace {

// Runs the list queries and reduces each result to its invoice numbers.
class PayablesListTest : public PayablesFixture {
protected:
    // Keeps the order of the query, so callers can test sorting; with detail set, an invoice
    // appears once per movement.
    QStringList listed(const TMapString& options, bool detail = false)
    {
        db::Query q;
        if (detail)
            TCTAXPAG::GET_ALL_FAC_DETAIL_BY_PARAMS(*conn, q, options);
        else
            TCTAXPAG::GET_ALL_FAC_BY_PARAMS(*conn, q, options);
        QStringList facturas;
        for (; !q.eof(); q.next())
            facturas << q.field("FACTURA").asString();
        return facturas;
    }
    // Lists March 2026 for company 1 and sorts the invoices, because callers compare only which
    // ones are present.
    QStringList allFac(int status, const QString& text)
    {
        db::Query q;
        TCTAXPAG::GET_ALL_FAC(*conn, q, status, 1, QDate(2026, 3, 1), QDate(2026, 3, 31), text);
        QStringList facturas;
        for (; !q.eof(); q.next())
            facturas << q.field("FOLIO").asString();
        facturas.sort();
        return facturas;
    }
    const QDate today = QDate::currentDate();
};

}  // namespace

// Each invoice sits on one side of a limit, and each option must pick out exactly its own.
TEST_F(PayablesListTest, OptionTableOfThePayablesList)
{
    const QDateTime far(QDate(2026, 1, 5), QTime(8, 0));
    // Leaves a balance of 0.01, which must still count as paid.
    payable("PAID", 100.01, 100, far, today.addDays(10));
    payable("OPEN", 100, 0, far, today.addDays(10));
    payable("OTHER", 50, 0, far, today.addDays(10), 0, "P9");
    payable("D09", 10, 0, QDateTime(QDate(2026, 3, 9), QTime(23, 59)), today.addDays(10));
    payable("D10", 10, 0, QDateTime(QDate(2026, 3, 10), QTime(0, 0)), today.addDays(10));
    payable("D15", 10, 0, QDateTime(QDate(2026, 3, 15), QTime(23, 59)), today.addDays(10));
    payable("D16", 10, 0, QDateTime(QDate(2026, 3, 16), QTime(0, 0)), today.addDays(10));
    payable("LATE", 10, 0, far, today.addDays(-1));
    payable("SOON", 10, 0, far, today.addDays(3));
    payable("TODAY", 10, 0, far, today);

    const TMapString base{{"VCIA", "1"}, {"VSTATUS", "0"}};
    auto with = [&](const TMapString& more) {
        TMapString o = base;
        for (auto it = more.cbegin(); it != more.cend(); ++it)
            o.insert(it.key(), it.value());
        return o;
    };
    EXPECT_EQ(listed(with({{"VPAGADAS", "T"}})), QStringList{"PAID"});
    EXPECT_TRUE(listed(base).contains("OPEN"));
    EXPECT_FALSE(listed(base).contains("PAID"));
    EXPECT_EQ(listed(with({{"VPROV", "P9"}})), QStringList{"OTHER"});
    EXPECT_EQ(listed(with({{"VFECHAINI", "10/03/2026"}, {"VFECHAFIN", "15/03/2026"}, {"VORDERBY", "F"}})),
              (QStringList{"D10", "D15"}));
    EXPECT_EQ(listed(with({{"VVENCIDAS", "T"}, {"VPORVENCER", "T"}, {"VDIAS", "-4"}})), QStringList{"LATE"});
    // Days run negative before the due date. SOON is at -3 and is listed with -4; TODAY at 0 and
    // the invoices due in ten days, at -10, are not.
    EXPECT_EQ(listed(with({{"VPORVENCER", "T"}, {"VDIAS", "-4"}})), QStringList{"SOON"});

    const QStringList byInvoice = listed(with({{"VORDERBY", "T"}}));
    QStringList sorted = byInvoice;
    sorted.sort();
    EXPECT_EQ(byInvoice, sorted);
    // The letter may change only the order. An unknown one such as "?" must still return every
    // row.
    for (const char* order : {"F", "T", "I", "D", "R", "N", "?"})
        EXPECT_EQ(listed(with({{"VORDERBY", order}})).size(), byInvoice.size()) << order;

    TCOMPRA_DAO::INS_PAGO_PROV(1, 1, "OPEN", 20, 0, far, QDate(), "", 100, 0, 1, 0, "P1", "NUEVA FACTURA", *conn);
    TCOMPRA_DAO::INS_PAGO_PROV(1, 1, "OPEN", 1, 0, far, QDate(2026, 1, 6), "123", 30, 0, 2, 0, "P1", "", *conn);
    // The detail list has one row per movement, here the charge of 100 and the payment of 30.
    EXPECT_EQ(listed(with({{"VPROV", "P1"}, {"VORDERBY", "N"}}), true).count("OPEN"), 2);
}

TEST_F(PayablesListTest, InvoiceTextIsBoundAndCancelledOnesListWithStatusMinusOne)
{
    const QDateTime day(QDate(2026, 3, 10), QTime(9, 0));
    payable("A120", 10, 0, day, day.date());
    payable("B12", 10, 0, day, day.date(), 5);
    payable("C7", 10, 0, day, day.date());
    payable("Z1", 10, 0, QDateTime(QDate(2026, 3, 31), QTime(23, 59)), day.date());
    payable("Z2", 10, 0, QDateTime(QDate(2026, 4, 1), QTime(0, 0)), day.date());

    // The text is bound as a value and searched for literally. If it became part of the SQL, its
    // OR would list every invoice.
    EXPECT_TRUE(allFac(-1, "x' OR '1'='1").isEmpty());
    // The text may stand anywhere in the number, so "12" finds both A120 and B12. Status -1 also
    // admits the cancelled B12, which status 0 leaves out.
    EXPECT_EQ(allFac(-1, "12"), (QStringList{"A120", "B12"}));
    EXPECT_EQ(allFac(0, "12"), QStringList{"A120"});
    // An empty text filters nothing. Z1 at 23:59 on the last day stays in, and Z2 at midnight of
    // the next day is left out.
    EXPECT_EQ(allFac(-1, ""), (QStringList{"A120", "B12", "C7", "Z1"}));
}

TEST_F(PayablesListTest, PurchasesOfTheFirstAndLastDayWithTheirSupplier)
{
    for (const auto& [fac, day] : {std::pair{"F1", QDate(2026, 3, 10)}, std::pair{"F2", QDate(2026, 3, 15)},
                                   std::pair{"F3", QDate(2026, 3, 16)}, std::pair{"F4", QDate(2026, 3, 9)}}) {
        // Each purchase takes a new number from the fixture's counter, since a series cannot hold
        // the same entry folio twice.
        TCOMPRA_DAO::INS_COMPRA_FROM_BEAN(header("P1", fac, 50, ++folio_, QDateTime(day, QTime(12, 0))), QDateTime(), 3,
                                          *conn);
        TCOMPRA_DAO::INS_PROD_COMPRA(line(fac, 1, "P2", "222", 5, 10.00, 1, 1), *conn);
    }
    TPROVEEDOR_DAO dao(*conn);
    const TListMapString rows = dao.GET_COMPRAS(QDate(2026, 3, 10), QDate(2026, 3, 15), 0);
    QStringList facturas;
    for (const TMapString& row : rows) {
        facturas << row.value("FACTURA");
        EXPECT_EQ(row.value("NOMBRE_PROV"), "LACTEOS DEL NORTE");
        EXPECT_EQ(row.value("RFC_PROV"), "LNO010101AAA");
    }
    EXPECT_EQ(facturas, (QStringList{"F1", "F2"}));

    std::unique_ptr<db::Query> gral;
    TPROVEEDOR_DAO::GET_COMPRAS_GRAL(gral, QDate(2026, 3, 10), QDate(2026, 3, 15), 0, *conn);
    QStringList summed;
    for (; !gral->eof(); gral->next())
        summed << gral->field("FACTURA").asString();
    summed.sort();
    EXPECT_EQ(summed, (QStringList{"F1", "F2"}));
}
