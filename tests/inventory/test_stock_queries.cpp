/*
 * Checks that the stock queries agree with the movements behind them: stock at a date, the kardex,
 * the monthly history, the upload mark, the valuations, warehouse addresses and credit notes.
 * Tests open a StockFixture, write rows through its connection or post movements through it, then
 * call the DAO under test and compare with figures worked out by hand. Setup is committed before
 * another connection has to see it. The upload tests depend on a strict order: read the list, end
 * that transaction, let another change arrive, and only then clear the marks.
 */
#include "StockFixture.h"
#include "core/base/TCON_DB.h"
#include "inventory/data/TALMACENDAO.h"
#include "inventory/data/TINVENTARIO_DAO.h"
#include "inventory/data/TMOV_ALMDAO.h"
#include "platform/base/AppError.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include <QVariantMap>
#include <functional>
#include <tuple>
#include <vector>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Runs on the caller's connection and leaves the commit to the test, so several rows can go in as
// one batch.
void exec(TCON_DB& c, const QString& sql, const QVariantMap& params = {}) { execSql(c, sql, params); }

// A ledger row at a given day (entries below 20, exits above).
void moveAt(TCON_DB& c, const QString& alm, const QString& mat, int status, double qty, const QDate& day)
{
    // Noon keeps the row clear of midnight: it falls after the start of its day and before the
    // start of the next, which is what the date limits in the tests turn on.
    exec(c, "INSERT INTO MOVALM (CIA, ALMACEN, MATERIAL, FECHA, STATUS, CANTIDAD) VALUES (1, :A, :M, :F, :S, :C)",
         {{"A", alm}, {"M", mat}, {"F", QDateTime(day, QTime(12, 0))}, {"S", status}, {"C", qty}});
}

// Writes both rows a product needs: the general one, keyed by material, and one active
// presentation with factor 1, keyed by barcode. UNIDAD and the prices are left unset, so a test
// that needs them sets them itself.
void addProduct(TCON_DB& c, const QString& mat, const QString& cb, const QString& nombre)
{
    exec(c, "INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE) VALUES (1, :M, :N)", {{"M", mat}, {"N", nombre}});
    exec(c, "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, STATUS) VALUES (1, :M, :CB, :N, 1, 1)",
         {{"M", mat}, {"CB", cb}, {"N", nombre}});
}

TEST(StockQueries, StockAtADateAndTheKardex)
{
    StockFixture f("stock_at_date");
    auto c = f.connect();
    addProduct(*c, "KAR001", "4400001", "KARDEX");
    moveAt(*c, "ALM1", "KAR001", 2, 10, {2026, 1, 5});
    moveAt(*c, "ALM1", "KAR001", 22, 3, {2026, 1, 10});
    moveAt(*c, "ALM1", "KAR001", 2, 5, {2026, 2, 1});
    moveAt(*c, "ALM2", "KAR001", 2, 100, {2026, 1, 1});
    TCON_DB::COMMIT(c.get(), false);

    // The stock at a day counts what moved before that day began. On 10 January the exit of 3 at
    // noon is not yet in, so the answer is still 10; on the 11th it is 10 - 3 = 7, and after the
    // February entry 7 + 5 = 12. The 100 units of ALM2 must not show in any of them.
    const struct {
        QDate day;
        double stock;
    } cases[] = {{{2026, 1, 1}, 0}, {{2026, 1, 6}, 10}, {{2026, 1, 10}, 10}, {{2026, 1, 11}, 7}, {{2026, 2, 2}, 12}};
    for (const auto& k : cases)
        EXPECT_DOUBLE_EQ(TEXISTENCIAS::GET_EXISTENCIAS_PARCIAL(1, "ALM1", "KAR001", k.day, *c), k.stock)
            << k.day.toString().toStdString();

    // The kardex's opening stock, whatever lies before, inside and after its range.
    moveAt(*c, "ALM3", "KAR001", 2, 0.1, {2026, 1, 5});
    moveAt(*c, "ALM3", "KAR001", 2, 0.2, {2026, 1, 6});
    // Chosen for its rounding: in binary doubles 0.1 + 0.2 - 0.3 leaves about 5.6e-17, not zero.
    // The last range below expects an opening of exactly "0", so a plain sum of doubles would fail
    // it.
    moveAt(*c, "ALM3", "KAR001", 22, 0.3, {2026, 1, 7});
    TCON_DB::COMMIT(c.get(), false);
    // The start day is included and the end day is not. ALM1 from 6 January to 1 February opens at
    // 10 and has one movement, the exit of the 10th, because the entry at noon on 1 February is
    // outside. A reversed range, 11 back to 6 January, still gives the opening stock of its start
    // day, 7, with no movements.
    const struct {
        const char* warehouse;
        QDate from, to;
        const char* opening;
        int movements;
    } ranges[] = {{"ALM1", {2026, 1, 6}, {2026, 2, 1}, "10", 1},  {"ALM1", {2026, 1, 1}, {2026, 1, 10}, "0", 1},
                  {"ALM1", {2026, 1, 1}, {2026, 3, 1}, "0", 3},   {"ALM1", {2026, 2, 2}, {2026, 3, 1}, "12", 0},
                  {"ALM1", {2026, 1, 11}, {2026, 1, 6}, "7", 0},  {"ALM3", {2026, 1, 6}, {2026, 1, 7}, "0.1", 1},
                  {"ALM3", {2026, 1, 6}, {2026, 1, 8}, "0.1", 2}, {"ALM3", {2026, 1, 8}, {2026, 1, 9}, "0", 0}};
    for (const auto& r : ranges) {
        TMOV_ALMDAO kardex;
        kardex.GET_ALL_DATA_MOVALM_FROM_PROD(r.from, r.to, "KAR001", r.warehouse, *c);
        const std::string at = r.warehouse + r.from.toString(" dd/MM").toStdString();
        EXPECT_EQ(QString::number(kardex.INV_INI, 'g', 15), r.opening) << at;
        // A range without movements may leave the list unset, so that counts as 0 here. The
        // product data must be loaded even then, which the next check asks for.
        EXPECT_EQ(kardex.LIST_MOVALM ? kardex.LIST_MOVALM->size() : 0, r.movements) << at;
        EXPECT_TRUE(kardex.LIST_PROD.has_value()) << at;
    }

    TMOV_ALMDAO kardex;
    kardex.GET_ALL_DATA_MOVALM_FROM_PROD({2026, 1, 6}, {2026, 2, 1}, "KAR001", "ALM1", *c);
    ASSERT_TRUE(kardex.LIST_MOVALM.has_value());
    // The range starts after the entry of 5 January, so the first row is the exit of the 10th. Its
    // quantity goes in CAN_SAL while CAN_ENT stays blank, and both are text.
    const TMapString exit = kardex.LIST_MOVALM->first();
    for (const auto& [column, text] : {std::pair{"MOV", "SALIDAS"}, std::pair{"CAN_ENT", ""}, std::pair{"CAN_SAL", "3"},
                                       std::pair{"TMOV", "SALIDA DIRECTA"}, std::pair{"FECHA", "10/01/2026 12:00:00"}})
        EXPECT_EQ(exit.value(column), text) << column;
    // The same object is used again on purpose: each call must replace LIST_MOVALM, and the last
    // one, over a period with no movements, must leave it unset instead of keeping the rows of the
    // call before.
    kardex.GET_DET_MOVALM_FROM_PROD({2026, 1, 1}, {2026, 1, 6}, "KAR001", "ALM1", *c);
    EXPECT_EQ(kardex.LIST_MOVALM->first().value("MOV"), "ENTRADA");
    EXPECT_EQ(kardex.LIST_MOVALM->first().value("CAN_ENT"), "10");
    kardex.GET_DET_MOVALM_FROM_PROD({2026, 1, 1}, {2026, 1, 2}, "KAR001", "ALM2", *c);
    EXPECT_EQ(kardex.LIST_MOVALM->first().value("NOM_ALM"), "SUCURSAL");
    kardex.GET_DET_MOVALM_FROM_PROD({2025, 1, 1}, {2025, 2, 1}, "KAR001", "ALM1", *c);
    EXPECT_FALSE(kardex.LIST_MOVALM.has_value());

    // A one-day range covers that whole day.
    EXPECT_DOUBLE_EQ(
        TMOV_ALMDAO::getCantidadEntradaOSalidaByProd(22, {2026, 1, 10}, {2026, 1, 10}, "KAR001", "ALM1", *c), 3);
    // Starting one day later finds nothing, so the exit of the 10th is counted by its own day
    // alone.
    EXPECT_DOUBLE_EQ(
        TMOV_ALMDAO::getCantidadEntradaOSalidaByProd(22, {2026, 1, 11}, {2026, 1, 31}, "KAR001", "ALM1", *c), 0);
    // ALM3 also has an entry on 5 January, so the single row shows that the warehouse is applied.
    // An empty material argument is accepted, while one that carries SQL conditions raises
    // AppError.
    EXPECT_EQ(TMOV_ALMDAO::MovOfProdbetweenDate(2, {2026, 1, 5}, {2026, 1, 5}, "ALM1", "", *c)->size(), 1);
    EXPECT_THROW(TMOV_ALMDAO::MovOfProdbetweenDate(2, {2026, 1, 5}, {2026, 1, 5}, "ALM1", "1) OR (1=1", *c), AppError);

    // The monthly rows rebuilt from the ledger.
    TINVENTARIO_DAO::FIX_HITORY_MOVALM(*c, "4400001", {2026, 1, 15}, {2026, 2, 10});
    db::Query q;
    TINVENTARIO_DAO::FIND_INVENXMES(2, 2026, "-1", "-1", "ALM1", "", *c, q);
    ASSERT_FALSE(q.isEmpty());
    EXPECT_EQ(q.field("PRODUCTO").asString(), "KAR001");
    // The rebuild was asked from 15 January, yet the movements of the 5th and the 10th are in the
    // figures, so it works on whole months. January is 0 + 10 - 3 = 7, and February opens with
    // that 7 and closes at 7 + 5 = 12.
    EXPECT_DOUBLE_EQ(q.field("M_01_INICIO").asDouble(), 0);
    EXPECT_DOUBLE_EQ(q.field("M_01_ENTRADAS").asDouble(), 10);
    EXPECT_DOUBLE_EQ(q.field("M_01_SALIDAS").asDouble(), 3);
    EXPECT_DOUBLE_EQ(q.field("M_01_TOTAL").asDouble(), 7);
    EXPECT_DOUBLE_EQ(q.field("M_02_INICIO").asDouble(), 7);
    EXPECT_DOUBLE_EQ(q.field("M_02_TOTAL").asDouble(), 12);
    TINVENTARIO_DAO::FIND_INVENXMES(0, 2026, "-1", "-1", "ALM1", "", *c, q);
    EXPECT_TRUE(q.isEmpty());  // no inactive presentation
    // One month below ten and one above, so that both the padded column name (M_PC_03) and the
    // plain two-digit one (M_PC_11) are reached from a month number.
    exec(*c, "UPDATE EXISTENCIASXMES SET M_PC_03 = 4.5, M_PC_11 = 6 WHERE PRODUCTO = 'KAR001' AND ALMACEN = 'ALM1'");
    EXPECT_DOUBLE_EQ(TMOV_ALMDAO::GET_PRECIO_MES(2026, "ALM1", "KAR001", 3, *c), 4.5);
    EXPECT_DOUBLE_EQ(TMOV_ALMDAO::GET_PRECIO_MES(2026, "ALM1", "KAR001", 11, *c), 6);
    // There is no 2025 row for this product; the price then is 0, not an error.
    EXPECT_DOUBLE_EQ(TMOV_ALMDAO::GET_PRECIO_MES(2025, "ALM1", "KAR001", 11, *c), 0);

    TINVENTARIO_DAO::FIX_EXISTENCIAS(*c, "KAR001", {2026, 1, 1});
    // All the ALM1 movements since 1 January: 10 - 3 + 5 = 12.
    EXPECT_DOUBLE_EQ(StockFixture::stock(*c, "ALM1", "KAR001").final, 12);
    // The next calls get the database path and open their own connection, which can't see this
    // one's work until it is committed.
    TCON_DB::COMMIT(c.get(), false);

    // Current stock on a connection of its own.
    double units = 5;
    EXPECT_DOUBLE_EQ(
        TEXISTENCIAS::GET_EXISTENCIAS("ALM1", "KAR001", f.path, TestDb::USER_LINE, TestDb::PASSWORD_LINE, units), 12);
    // units went in as 5, so reading 0 shows that the call writes it. The unknown product below
    // does the same and returns 0 stock without raising.
    EXPECT_DOUBLE_EQ(units, 0);
    units = 5;
    EXPECT_DOUBLE_EQ(
        TEXISTENCIAS::GET_EXISTENCIAS("ALM1", "NADA", f.path, TestDb::USER_LINE, TestDb::PASSWORD_LINE, units), 0);
    EXPECT_DOUBLE_EQ(units, 0);
}

// Rebuilds one product's monthly rows over 28 months and two year ends, and checks the figures
// inside the dates, at their edges and outside them. Rows that exist beforehand hold wrong totals
// and real prices, to show which columns the rebuild may overwrite.
TEST(StockQueries, TheMonthlyHistoryIsRebuiltFromTheLedgerWithinItsDates)
{
    StockFixture f("monthly_history");
    auto c = f.connect();
    addProduct(*c, "H01", "4400002", "HISTORIA");
    addProduct(*c, "H02", "4400003", "OTRO");
    moveAt(*c, "ALM1", "H01", 2, 5, {2023, 6, 1});  // before the dates
    moveAt(*c, "ALM1", "H01", 2, 50, {2025, 11, 20});
    moveAt(*c, "ALM1", "H01", 2, 10, {2026, 1, 5});
    moveAt(*c, "ALM1", "H01", 22, 3, {2026, 1, 10});
    // Status 20 sits between the entries (below 20) and the exits (above 20). Counting it on
    // either side would throw January 2026 off by 99.
    moveAt(*c, "ALM1", "H01", 20, 99, {2026, 1, 15});  // neither entry nor exit
    moveAt(*c, "ALM1", "H01", 22, 4.25, {2026, 3, 2});
    moveAt(*c, "ALM1", "H01", 2, 7, {2026, 5, 1});  // after the dates
    moveAt(*c, "ALM2", "H01", 2, 8, {2025, 6, 1});
    // H02 has movements within the dates too, but the rebuild is asked for the barcode of H01
    // alone, so no row may appear for it.
    moveAt(*c, "ALM1", "H02", 2, 1, {2026, 1, 5});
    // 999 is a wrong January total that must be replaced by 62. The price 4.5 must survive, and so
    // must the 77 of May, which lies past the last month rebuilt.
    exec(*c, "INSERT INTO EXISTENCIASXMES (ANIO, ALMACEN, PRODUCTO, M_01_TOTAL, M_PC_01, M_05_TOTAL) "
             "VALUES (2026, 'ALM1', 'H01', 999, 4.5, 77)");
    exec(*c, "INSERT INTO EXISTENCIASXMES (ANIO, ALMACEN, PRODUCTO, M_PC_06) VALUES (2024, 'ALM1', 'H01', 3)");
    TCON_DB::COMMIT(c.get(), false);

    TINVENTARIO_DAO::FIX_HITORY_MOVALM(*c, "4400002", {2024, 1, 10}, {2026, 4, 10});
    TCON_DB::COMMIT(c.get(), false);

    // Reads one month's figure as another connection sees it, for example month 1 and INICIO
    // become M_01_INICIO. A missing row also reads as 0, so zeros alone don't prove that a row
    // exists; the list of years and warehouses at the end of the test settles that.
    const auto month = [&](const QString& alm, int year, int m, const QString& column) {
        return readCommitted(f.path,
                             QString("SELECT M_%1_%2 FROM EXISTENCIASXMES WHERE ANIO = :Y AND ALMACEN = :A "
                                     "AND PRODUCTO = 'H01'")
                                 .arg(m, 2, 10, QChar('0'))
                                 .arg(column),
                             {{"Y", year}, {"A", alm}})
            .toDouble();
    };
    // Each month opens with the total of the month before, across year ends as well: 5 units from
    // 2023 open January 2024, November 2025 makes 5 + 50 = 55, January 2026 makes 55 + 10 - 3 =
    // 62, and March 62 - 4.25 = 57.75. ALM2 runs on its own: nothing until its entry of 8 in June
    // 2025, then 8 carried forward.
    const struct {
        QString alm;
        int year, month;
        double inicio, entradas, salidas, total;
    } cases[] = {
        {"ALM1", 2023, 12, 0, 0, 0, 0},  // before the dates: not written
        {"ALM1", 2024, 1, 5, 0, 0, 5},          {"ALM1", 2024, 12, 5, 0, 0, 5},
        {"ALM1", 2025, 10, 5, 0, 0, 5},         {"ALM1", 2025, 11, 5, 50, 0, 55},
        {"ALM1", 2025, 12, 55, 0, 0, 55},       {"ALM1", 2026, 1, 55, 10, 3, 62},
        {"ALM1", 2026, 2, 62, 0, 0, 62},        {"ALM1", 2026, 3, 62, 0, 4.25, 57.75},
        {"ALM1", 2026, 4, 57.75, 0, 0, 57.75},  {"ALM1", 2026, 5, 0, 0, 0, 77},  // after the dates: as it was
        {"ALM2", 2024, 6, 0, 0, 0, 0},          {"ALM2", 2025, 6, 0, 8, 0, 8},
        {"ALM2", 2026, 4, 8, 0, 0, 8},
    };
    for (const auto& k : cases) {
        const std::string where = QString("%1 %2-%3").arg(k.alm).arg(k.year).arg(k.month).toStdString();
        EXPECT_DOUBLE_EQ(month(k.alm, k.year, k.month, "INICIO"), k.inicio) << where;
        EXPECT_DOUBLE_EQ(month(k.alm, k.year, k.month, "ENTRADAS"), k.entradas) << where;
        EXPECT_DOUBLE_EQ(month(k.alm, k.year, k.month, "SALIDAS"), k.salidas) << where;
        EXPECT_DOUBLE_EQ(month(k.alm, k.year, k.month, "TOTAL"), k.total) << where;
    }
    // The purchase prices stay.
    EXPECT_EQ(readCommitted(f.path, "SELECT LIST(CAST(M_PC_01 AS NUMERIC(9,1)) || '/' || CAST(M_PC_06 AS NUMERIC(9,1))) FROM (SELECT * FROM EXISTENCIASXMES "
                                    "WHERE ALMACEN = 'ALM1' ORDER BY ANIO)")
                  .toString(),
              "0.0/3.0,0.0/0.0,4.5/0.0");
    // The movement of H02 is in the ledger, so a rebuild that ignored the barcode would show up
    // here.
    EXPECT_EQ(readCommitted(f.path, "SELECT COUNT(*) FROM EXISTENCIASXMES WHERE PRODUCTO <> 'H01'").toInt(), 0);
    // A year without stock nor movement gets no row.
    EXPECT_EQ(readCommitted(f.path, "SELECT LIST(ANIO || ALMACEN) FROM (SELECT ANIO, ALMACEN FROM EXISTENCIASXMES "
                                    "ORDER BY 1, 2)")
                  .toString(),
              "2024ALM1,2025ALM1,2025ALM2,2026ALM1,2026ALM2");
}

// An upload reads the marked rows, sends them and then clears their marks. A row that changed in
// between has stock the upload didn't carry, so its mark must stay or the change would not be
// sent.
TEST(StockQueries, UploadFlagClearsOnlyUnchangedRows)
{
    StockFixture f("stock_upload_flag");
    for (const char* mat : {"UP1", "UP2", "UP3"})
        f.postCommitted({.material = mat, .cantidad = 5});
    f.postCommitted({.almacen = StockFixture::ALM2, .material = "UP1", .cantidad = 5});
    auto c = f.connect();

    // With no warehouse parameter stored yet, the list is made from the default warehouse passed
    // in, in double quotes. Further down, once the parameter exists, its list is returned instead
    // of the default.
    const QString ids = TINVENTARIO_DAO::GET_IDS_ALMACENES("ALM1", *c);
    EXPECT_EQ(ids, "\"ALM1\"");
    const TListMapString rows = TINVENTARIO_DAO::GET_CURRENTLY_CHANGES_INVEN(ids, QDate(), *c);
    ASSERT_EQ(rows.size(), 3);
    // Ends the transaction of the read, so that the clearing below runs in a later one and can
    // meet the change posted in the meantime.
    TCON_DB::COMMIT(c.get(), false);

    f.postCommitted({.material = "UP2", .cantidad = 1});  // changed after the read, within the same second
    TINVENTARIO_DAO::UPDATE_BANDERA_MODIFY(rows, *c);

    EXPECT_EQ(StockFixture::stock(*c, "ALM1", "UP1").modify, 0);
    EXPECT_EQ(StockFixture::stock(*c, "ALM1", "UP2").modify, 1);
    EXPECT_EQ(StockFixture::stock(*c, "ALM1", "UP3").modify, 0);
    EXPECT_EQ(StockFixture::stock(*c, "ALM2", "UP1").modify, 1);  // not in the uploaded list
    // Clearing marks must not touch the quantities: 5 + 1 = 6.
    EXPECT_DOUBLE_EQ(StockFixture::stock(*c, "ALM1", "UP2").final, 6);

    // The list from the parameters is checked against the warehouses.
    EXPECT_EQ(TINVENTARIO_DAO::GET_CURRENTLY_CHANGES_INVEN("\"ALM1\",'ALM2'", QDate(), *c).size(), 2);
    // The two rows just counted are the ones still marked, UP2 in ALM1 and UP1 in ALM2, and the
    // list may mix both kinds of quotes. An empty list raises instead of standing for every
    // warehouse.
    EXPECT_THROW(TINVENTARIO_DAO::GET_CURRENTLY_CHANGES_INVEN("", QDate(), *c), AppError);
    EXPECT_THROW(TINVENTARIO_DAO::GET_CURRENTLY_CHANGES_INVEN("ALM1') OR ('1'='1", QDate(), *c), AppError);
    exec(*c, "INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES ('PARAM_IDS_ALMACENES_EXISTENCIAS', 'WS', "
             "'\"ALM1\",\"ALM2\"')");
    EXPECT_EQ(TINVENTARIO_DAO::GET_IDS_ALMACENES("ALM1", *c), "\"ALM1\",\"ALM2\"");
    // A material without stock gives an empty result, not a row of zeros.
    TMapString missing{{"ID_ALMACEN", "ALM1"}, {"ID_MATERIAL", "NADA"}};
    EXPECT_FALSE(TINVENTARIO_DAO::GET_DATA_EXISTENCIAS(missing, *c).has_value());
}

// A movement stamped before another workstation's but committed after the upload read the
// stock: its change is in no upload yet, so the flag stays although the stamp still matches.
TEST(StockQueries, UploadFlagStaysForAChangeCommittedLateWithAnEarlierStamp)
{
    StockFixture f("stock_upload_late");
    f.postCommitted({.material = "UP1", .cantidad = 5});
    auto late = f.connect();
    // Posted but not committed: the movement already has its stamp, while other connections can't
    // see it yet.
    StockFixture::post(*late, {.material = "UP1", .cantidad = 2});
    // Sets the two stamps apart, so the movement committed first is clearly the later one.
    QThread::msleep(5);
    f.postCommitted({.material = "UP1", .cantidad = 3});

    auto c = f.connect();
    // This read sees 5 + 3 = 8 units, with the stamp of the movement of 3.
    const TListMapString rows = TINVENTARIO_DAO::GET_CURRENTLY_CHANGES_INVEN("\"ALM1\"", QDate(), *c);
    ASSERT_EQ(rows.size(), 1);
    TCON_DB::COMMIT(c.get(), false);
    // The stock becomes 10 now, but the newest stamp is still the one that was read. Only
    // comparing the stock, 8 against 10, reveals the change.
    TCON_DB::COMMIT(late.get(), true);

    TINVENTARIO_DAO::UPDATE_BANDERA_MODIFY(rows, *c);
    EXPECT_EQ(StockFixture::stock(*c, "ALM1", "UP1").modify, 1);
    EXPECT_DOUBLE_EQ(StockFixture::stock(*c, "ALM1", "UP1").final, 10);
}

// Rows whose changes are folded into their balance are cleared in the balance table itself, by
// the same stamp and stock check; rows with pending changes go through the view, which folds them.
TEST(StockQueries, UploadFlagOfFoldedAndPendingRows)
{
    StockFixture f("stock_upload_folded");
    for (const char* mat : {"F1", "F2", "F3", "P1"})
        f.postCommitted({.material = mat, .cantidad = 5});
    auto c = f.connect();
    // Folds the pending changes of one material of ALM1 into its balance row, and commits so that
    // other connections work on the folded state.
    const auto fold = [&](const QString& mat) {
        exec(*c, "EXECUTE PROCEDURE SP_CONSOLIDA_EXISTENCIA 1, 'ALM1', :M", {{"M", mat}});
        TCON_DB::COMMIT(c.get(), false);
    };
    for (const char* mat : {"F1", "F2", "F3"})
        fold(mat);
    const TListMapString rows = TINVENTARIO_DAO::GET_CURRENTLY_CHANGES_INVEN("\"ALM1\"", QDate(), *c);
    // Folded and pending rows must both be listed: F1, F2 and F3 from their balance, P1 from its
    // pending change.
    ASSERT_EQ(rows.size(), 4);
    TCON_DB::COMMIT(c.get(), false);

    // Gives the changes below a later stamp than the rows just read.
    QThread::msleep(5);
    f.postCommitted({.material = "F2", .cantidad = 1});  // pending after the read
    f.postCommitted({.material = "F3", .cantidad = 1});  // folded after the read
    // F3 has nothing pending again, so only the stamp and stock in its balance row can tell that
    // it changed after the read.
    fold("F3");
    TINVENTARIO_DAO::UPDATE_BANDERA_MODIFY(rows, *c);

    // F1 and P1 did not change and lose their mark, one by each path. F2 and F3 changed after the
    // read, so they keep it and show 5 + 1 = 6.
    const struct {
        const char* material;
        int modify;
        double final;
    } cases[] = {{"F1", 0, 5}, {"F2", 1, 6}, {"F3", 1, 6}, {"P1", 0, 5}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.material);
        EXPECT_EQ(StockFixture::stock(*c, "ALM1", k.material).modify, k.modify);
        EXPECT_DOUBLE_EQ(StockFixture::stock(*c, "ALM1", k.material).final, k.final);
    }
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM EXISTENCIA_MOV WHERE MATERIAL='P1'"), 0);  // folded by the view
}

TEST(StockQueries, UploadFlagsOfManyRowsAreJudgedRowByRow)
{
    // More rows than one clearing statement carries: each keeps or loses its mark on its own
    // stamp, whatever its place (first, either side of a statement's end, last), folded or not.
    StockFixture f("stock_upload_many");
    QStringList materials;
    for (int i = 0; i < 120; ++i) {
        materials << QString("M%1").arg(i, 3, 10, QChar('0'));
        f.postCommitted({.material = materials.last(), .cantidad = 5});
    }
    auto c = f.connect();
    // Folds the even positions and leaves the odd ones pending, so neighbours in the list are
    // cleared by different paths.
    for (int i = 0; i < materials.size(); i += 2)
        exec(*c, "EXECUTE PROCEDURE SP_CONSOLIDA_EXISTENCIA 1, 'ALM1', :M", {{"M", materials[i]}});
    TCON_DB::COMMIT(c.get(), false);
    const TListMapString rows = TINVENTARIO_DAO::GET_CURRENTLY_CHANGES_INVEN("\"ALM1\"", QDate(), *c);
    ASSERT_EQ(rows.size(), materials.size());
    TCON_DB::COMMIT(c.get(), false);

    QThread::msleep(5);
    // The changed rows are of both kinds: 0, 50 and 100 are folded before the read, 49, 51, 99 and
    // 119 are not. The other 113 must lose their mark, so one changed row may not hold back the
    // rest of its statement.
    const QList<int> changed{0, 49, 50, 51, 99, 100, 119};
    for (const int i : changed)
        f.postCommitted({.material = materials[i], .cantidad = 1});
    TINVENTARIO_DAO::UPDATE_BANDERA_MODIFY(rows, *c);
    for (int i = 0; i < materials.size(); ++i)
        EXPECT_EQ(StockFixture::stock(*c, "ALM1", materials[i]).modify, changed.contains(i) ? 1 : 0) << i;
}

TEST(StockQueries, StockPerWarehouseAndValue)
{
    StockFixture f("stock_per_warehouse");
    auto c = f.connect();
    addProduct(*c, "VAL001", "3300001", "VALOR UNO");
    exec(*c, "UPDATE MATERIA SET P_V_MOST = 20, P_COMPRA = 12 WHERE CB = '3300001'");
    // A second presentation of the same product, a box of 10. The lists by warehouse must not
    // repeat the product because of it, and the valuation must not take its price of 180.
    exec(*c, "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, STATUS, UNIDAD, P_V_MOST) "
             "VALUES (1, 'VAL001', '3300002', 'VALOR CAJA', 10, 1, 2, 180)");
    TCON_DB::COMMIT(c.get(), false);
    f.postCommitted({.material = "VAL001", .cantidad = 30});
    f.postCommitted({.almacen = StockFixture::ALM2, .material = "VAL001", .cantidad = 7});
    f.postCommitted({.material = "SINGRAL", .cantidad = 1});  // no general product: not listed

    db::Query q;
    TINVENTARIO_DAO::FIND_PROD_ALL_ALMACENES("-1", "-1", "-1", "", "", *c, q);
    q.last();
    // VAL001 once in each of its two warehouses.
    EXPECT_EQ(q.recordCount(), 2);
    TINVENTARIO_DAO::FIND_PROD_ALL_ALMACENES("-1", "-1", "-1", "VAL001", "\"ALM2\"", *c, q);
    ASSERT_FALSE(q.isEmpty());
    EXPECT_EQ(q.field("DESC_ALM").asString(), "SUCURSAL");
    EXPECT_DOUBLE_EQ(q.field("FINAL").asDouble(), 7);
    // A warehouse that doesn't exist raises AppError instead of giving an empty list.
    EXPECT_THROW(TINVENTARIO_DAO::FIND_PROD_ALL_ALMACENES("-1", "-1", "-1", "", "\"XX\"", *c, q), AppError);
    TINVENTARIO_DAO::FIND_PROD_ALL_ALMACENES_GROUPBY("-1", "-1", "-1", "", "\"ALM1\",\"ALM2\"", *c, q);
    // Both warehouses in one row: 30 + 7 = 37.
    EXPECT_DOUBLE_EQ(q.field("EXISTENCIAS").asDouble(), 37);

    // What is left of a layer is entries less exits: F-OLD has 5 - 5 = 0 and is closed, F-B has 8
    // - 1 = 7 and F-C has 4 - 0 = 4. They are inserted out of the expected order, so the result
    // depends on the sort by date.
    exec(*c, "INSERT INTO DET_INV_PEPS (CIA, ALMACEN, PRODUCTO, FECHA_FAC, FACTURA, PRECIO_COMPRA, CANTIDAD_ENT, "
             "CANTIDAD_SAL) VALUES (1, 'ALM1', 'VAL001', '2026-01-01', 'F-OLD', 10, 5, 5)");
    exec(*c, "INSERT INTO DET_INV_PEPS (CIA, ALMACEN, PRODUCTO, FECHA_FAC, FACTURA, PRECIO_COMPRA, CANTIDAD_ENT, "
             "CANTIDAD_SAL) VALUES (1, 'ALM2', 'VAL001', '2026-02-01', 'F-B', 11, 8, 1)");
    exec(*c, "INSERT INTO DET_INV_PEPS (CIA, ALMACEN, PRODUCTO, FECHA_FAC, FACTURA, PRECIO_COMPRA, CANTIDAD_ENT, "
             "CANTIDAD_SAL) VALUES (1, 'ALM1', 'VAL001', '2026-03-01', 'F-C', 12, 4, 0)");
    TINVENTARIO_DAO::GET_INVPEPS_FROM_MATERIAL("'ALM1',\"ALM2\"", "VAL001", *c, q);
    QStringList facturas;
    for (; !q.eof(); q.next())
        facturas << q.field("FACTURA").asString() + "=" + q.field("EXISTENCIA").asString();
    EXPECT_EQ(facturas, (QStringList{"F-C=4", "F-B=7"}));  // open layers, newest first

    TINVENTARIO_DAO::TOTAL_VENTA_INVENTARIO(5, "\"ALM1\"", *c, q);
    ASSERT_FALSE(q.isEmpty());
    // The 30 units of ALM1 at 20 make 600, and at the purchase price of 12 they make 360. The
    // presentation used has no unit, which comes before the box's unit 2, so the unit name is
    // blank.
    EXPECT_DOUBLE_EQ(q.field("TOTAL").asDouble(), 600);  // the presentation of the lowest unit
    EXPECT_DOUBLE_EQ(q.field("TOTAL_COMPRA").asDouble(), 360);
    EXPECT_EQ(q.field("DESC_UNIDAD").asString(), "");
    TINVENTARIO_DAO::INVEN_DET_FIRST_MATERIA(1, "-1", "-2", "ALM1", *c, q);
    EXPECT_FALSE(q.isEmpty());
    TINVENTARIO_DAO::INVEN_DET_FIRST_MATERIA(1, "-1", "3", "ALM1", *c, q);
    EXPECT_TRUE(q.isEmpty());
    TINVENTARIO_DAO::FIND_INVEN("-1", "-1", "ALM1", *c, q, 1);
    q.last();
    EXPECT_EQ(q.recordCount(), 2);  // one row per active presentation
    TINVENTARIO_DAO::FIND_INVEN_DET(1, "-1", "-1", "ALM1", *c, q);
    EXPECT_FALSE(q.isEmpty());
}

TEST(StockQueries, StockIsValuedAtItsFirstActivePresentationOnce)
{
    StockFixture f("first_presentation");
    auto c = f.connect();
    // Each product: its presentations (barcode, factor, unit, status, price), the price each
    // valuation takes (the stock ticket's, factor 1 only, and the value list's, any factor) and
    // the unit both name: the lowest among the active presentations whose unit is in UNIDAD.
    const struct {
        const char* product;
        // The lowest unit wins, and no unit comes before any other (NOUNIT takes C2 at 6). In
        // LOWUN the value list takes A3, unit 1, at 120, but the ticket skips it for its factor of
        // 12 and takes A2 at 11. INACT passes over the inactive B1. In TIE the units are equal and
        // the lower barcode, E1 at 9, wins although it is inserted second.
        std::vector<std::tuple<const char*, double, QVariant, int, double>> presentations;
        // An invalid QVariant stands for no price: NOFAC1 has only a presentation of factor 6, so
        // the ticket finds none while the value list takes its 30.
        QVariant ticketPrice, valuePrice;
        // The name may come from another presentation than the price. GHOST is priced by F1, whose
        // unit 0 is not in UNIDAD, and named by F2, KILOGRAMO. BLANK has no unit at all, so its
        // name is empty.
        QString unit;
    } cases[] = {
        {"LOWUN", {{"A1", 1, 3, 1, 10}, {"A2", 1, 2, 1, 11}, {"A3", 12, 1, 1, 120}}, 11.0, 120.0, "PIEZA"},
        {"INACT", {{"B1", 1, 1, 0, 99}, {"B2", 1, 2, 1, 7}}, 7.0, 7.0, "CAJA"},
        {"NOUNIT", {{"C1", 1, 1, 1, 5}, {"C2", 1, QVariant(), 1, 6}}, 6.0, 6.0, "PIEZA"},
        {"NOFAC1", {{"D1", 6, 1, 1, 30}}, QVariant(), 30.0, "PIEZA"},
        {"TIE", {{"E2", 1, 1, 1, 8}, {"E1", 1, 1, 1, 9}}, 9.0, 9.0, "PIEZA"},
        {"GHOST", {{"F1", 1, 0, 1, 4}, {"F2", 1, 3, 1, 5}}, 4.0, 4.0, "KILOGRAMO"},
        {"BLANK", {{"G1", 1, QVariant(), 1, 3}}, 3.0, 3.0, ""},
    };
    for (const auto& [key, name] : {std::pair{1, "PIEZA"}, {2, "CAJA"}, {3, "KILOGRAMO"}})
        exec(*c, "UPDATE OR INSERT INTO UNIDAD (CVE_UNIDAD, DESCRIPCION) VALUES (:K, :N) MATCHING (CVE_UNIDAD)",
             {{"K", key}, {"N", name}});
    for (const auto& k : cases) {
        exec(*c, "INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE) VALUES (1, :M, :M)", {{"M", k.product}});
        for (const auto& [cb, factor, unit, status, price] : k.presentations)
            exec(*c, "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD, STATUS, P_V_MOST) VALUES "
                     "(1, :M, :CB, :M, :F, :U, :S, :P)",
                 {{"M", k.product}, {"CB", cb}, {"F", factor}, {"U", unit}, {"S", status}, {"P", price}});
        // 3 consolidated and 4 still pending.
        exec(*c, "INSERT INTO EXISTENCIA_SALDO (CIA, ALMACEN, MATERIAL, FINAL) VALUES (1, 'ALM1', :M, 3)",
             {{"M", k.product}});
        // Both valuations must add the pending change to the balance: 3 + 4 = 7, the FINAL
        // expected of each row below.
        moveAt(*c, "ALM1", k.product, 2, 4, {2026, 1, 5});
    }
    TCON_DB::COMMIT(c.get(), false);

    // Price and unit name by product.
    const auto prices = [&](const std::function<void(db::Query&)>& open) {
        db::Query q;
        open(q);
        QMap<QString, std::pair<QVariant, QString>> byProduct;
        for (; !q.eof(); q.next()) {
            const QString product = q.field("MATERIAL").asString().trimmed();
            // Several presentations must not list the product twice, since its stock would then be
            // valued twice.
            EXPECT_FALSE(byProduct.contains(product)) << product.toStdString();
            EXPECT_DOUBLE_EQ(q.field("FINAL").asDouble(), 7) << product.toStdString();
            byProduct.insert(product, {q.field("PRECIO").value(), q.field("DESC_UNIDAD").asString().trimmed()});
        }
        return byProduct;
    };
    const auto ticket =
        prices([&](db::Query& q) { TINVENTARIO_DAO::INVEN_DET_FIRST_MATERIA(0, "-1", "-1", "\"ALM1\"", *c, q); });
    const auto values = prices([&](db::Query& q) { TINVENTARIO_DAO::TOTAL_VENTA_INVENTARIO(1, "\"ALM1\"", *c, q); });
    // A product missing from a list would give an invalid price and an empty name here. No case
    // expects the two together, so a missing row fails.
    for (const auto& k : cases) {
        EXPECT_EQ(ticket.value(k.product).first, k.ticketPrice) << k.product;
        EXPECT_EQ(values.value(k.product).first, k.valuePrice) << k.product;
        EXPECT_EQ(ticket.value(k.product).second, k.unit) << k.product;
        EXPECT_EQ(values.value(k.product).second, k.unit) << k.product;
    }
}

TEST(StockQueries, WarehousesAndTheAddressLine)
{
    StockFixture f("warehouses");
    auto c = f.connect();
    TALMACENDAO alm(*c);
    // No warehouse is of type L yet, and that gives an empty result instead of an empty list.
    EXPECT_FALSE(alm.GET_ALMACENES_LOCALES(1).has_value());
    exec(*c, "UPDATE ALMACEN SET TIPO = 'L' WHERE CLAVE = 'ALM2'");
    ASSERT_TRUE(alm.GET_ALMACENES_LOCALES(1).has_value());
    EXPECT_EQ(alm.GET_ALMACENES_LOCALES(1)->first().value("CLAVE"), "ALM2");
    EXPECT_EQ(alm.GET_ALL_ALMACENES(1)->size(), 2);
    alm.GET_ALMACEN_LOCAL();
    EXPECT_EQ(alm.ALMACEN_ID, "ALM1");
    ASSERT_TRUE(alm.GET_ALMCEN_BY_ID("ALM2", 1).has_value());
    EXPECT_EQ(alm.ALMACEN_DESCRIPCION, "SUCURSAL");

    // Each part appears with its label only when it has a value. Without a street the whole line
    // is empty, even with a number and a state, and the reference is left out although it is
    // filled in.
    const struct {
        QVariantMap address;
        QString line;
    } cases[] = {
        {{{"D", "HIDALGO 5"}, {"E", "12"}, {"EDO", "NUEVO LEON"}},
         " CALLE: HIDALGO 5 NUM. EXTERIOR: 12 EDO: NUEVO LEON"},
        {{{"D", "JUAREZ"},
          {"I", "B"},
          {"COL", "CENTRO"},
          {"L", "APODACA"},
          {"MUN", "APODACA"},
          {"CP", "66600"},
          {"REF", "ESQUINA"}},
         " CALLE: JUAREZ NUM INT: B COL: CENTRO LOCALIDAD: APODACA MUNICIPIO: APODACA CP: 66600"},
        {{{"E", "12"}, {"EDO", "NUEVO LEON"}}, ""},
    };
    for (const auto& k : cases) {
        // Starts with all nine columns null, so nothing of the previous case stays in the row.
        QVariantMap p = {{"D", QVariant()},   {"E", QVariant()},   {"I", QVariant()},
                         {"COL", QVariant()}, {"L", QVariant()},   {"MUN", QVariant()},
                         {"CP", QVariant()},  {"EDO", QVariant()}, {"REF", QVariant()}};
        p.insert(k.address);
        exec(*c,
             "UPDATE ALMACEN SET DIRECCION=:D, NO_EXTERIOR=:E, NO_INTERIOR=:I, COLONIA=:COL, LOCALIDAD=:L, "
             "MUNICIPIO=:MUN, CP=:CP, ESTADO=:EDO, REFERENCIA=:REF WHERE CLAVE='ALM1'",
             p);
        // alm last loaded ALM2, yet the line is that of ALM1. Once UBICACION is 0 in all
        // warehouses, as set below, there is no address to give and the line is empty.
        EXPECT_EQ(alm.CAD_DIRECCION(1), k.line);
    }
    exec(*c, "UPDATE ALMACEN SET UBICACION = 0");
    EXPECT_EQ(alm.CAD_DIRECCION(1), "");
}

TEST(StockQueries, CreditNoteLowersThePurchasePrice)
{
    StockFixture f("credit_note");
    auto c = f.connect();
    exec(*c, "INSERT INTO MOVALM (CIA, ALMACEN, MATERIAL, FECHA, STATUS, CANTIDAD, VALE, PROVEEDOR, CTRL, P_COMPRA) "
             "VALUES (1, 'ALM1', 'NC1', CURRENT_TIMESTAMP, 6, 10, 'F-1', 'PR1', 3, 20)");
    // A credit of 200 over 10 units is 20 each, the entire purchase price, and is refused. So is
    // the next one, whose invoice F-2 has no movement.
    EXPECT_THROW(TMOVALM_BUS::UPDATE_PC_IN_MOVALM_X_NOTACREDITO_COMPRA("77", 200, "ALM1", "F-1", "PR1", "NC1", *c),
                 AppError);
    EXPECT_THROW(TMOVALM_BUS::UPDATE_PC_IN_MOVALM_X_NOTACREDITO_COMPRA("77", 5, "ALM1", "F-2", "PR1", "NC1", *c),
                 AppError);
    // The credit is spread over the units bought: 50 / 10 = 5 each, so the price goes from 20 to
    // 15. That result also shows that the refused calls left the price alone.
    TMOVALM_BUS::UPDATE_PC_IN_MOVALM_X_NOTACREDITO_COMPRA("77", 50, "ALM1", "F-1", "PR1", "NC1", *c);
    const TMapString row = TMOV_ALMDAO::GET_CTRL_FROM_MOLVALM("ALM1", "F-1", "PR1", "NC1", *c);
    EXPECT_EQ(row.value("P_COMPRA"), "15");
    EXPECT_EQ(row.value("CTRL"), "3");
    db::Query q;
    c->SET_PROPERTIES(q);
    q.setSQL("SELECT OBSERV FROM MOVALM WHERE VALE = 'F-1'");
    q.open();
    // The number of the credit note is kept on the movement it lowered.
    EXPECT_EQ(q.field("OBSERV").asString(), "NC:77");
}

}  // namespace
