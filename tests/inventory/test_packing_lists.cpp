/*
 * Tests packing lists from their creation to their closing: reading weights out of barcodes,
 * giving boxes a product and a quantity, comparing a list with the stock, importing downloaded
 * counts and saving codes from the capture screen. A box starts pending with status 0 and goes to
 * 10 once it is assigned, and most tests follow that change. They act through the business object,
 * the data object or the capture class on the fixture's connection, then read the stored columns
 * back by database path. The last test needs no database and covers the capture class's static
 * helpers.
 */
#include "StockFixture.h"
#include "core/base/TCON_DB.h"
#include "inventory/data/TROMANEODAO.h"
#include "inventory/rules/PackingListCapture.h"
#include "inventory/rules/TROM_BUSS.h"
#include "platform/base/AppError.h"
#include "support/TestSql.h"
#include <gtest/gtest.h>

namespace {

// A company with two weighed products, a producer layout of 18-character codes (weight at
// 10..15) and ledger counts taken at the start, so each test can show it moved no stock.
class PackingLists : public ::testing::Test {
protected:
    void SetUp() override
    {
        f = std::make_unique<StockFixture>(::testing::UnitTest::GetInstance()->current_test_info()->name());
        c = f->connect();
        addProduct("000123", "7500000001230", "QUESO FRESCO");
        addProduct("000124", "7500000001247", "QUESO AÑEJO");
        // The end position is exclusive: 10 to 15 covers the five characters at 10, 11, 12, 13 and
        // 14.
        exec("INSERT INTO ROMANEO_MARCA (ID_MARCA, DESC_MARCA, CB_SIZE, POS_INI_PESO, POS_FIN_PESO) VALUES "
             "(1, 'RANCHO', 18, 10, 15)");
        // Weight 0 here means that it is read from the code, with two decimals. Only product
        // 000123 gets a producer row.
        exec("INSERT INTO ROMANEO_PROD_MARCA (CB_PROD, ID_MARCA, DESC_PRODUCTO_PROD, PESO_FIJO, NUM_DEC) VALUES "
             "('7500000001230', 1, 'FRESCO RANCHO', 0, 2)");
        TCON_DB::COMMIT(c.get(), false);
        // Counted after the setup is committed, so that TearDown measures the test alone.
        movalm = f->scalar("SELECT COUNT(*) FROM MOVALM");
        layers = f->scalar("SELECT COUNT(*) FROM DET_INV_PEPS");
    }
    void TearDown() override
    {
        // Commits first, so that a movement the test left uncommitted on this connection is
        // counted as well.
        TCON_DB::COMMIT(c.get(), false);
        EXPECT_EQ(f->scalar("SELECT COUNT(*) FROM MOVALM"), movalm);
        EXPECT_EQ(f->scalar("SELECT COUNT(*) FROM DET_INV_PEPS"), layers);
    }

    void exec(const QString& sql, const QVariantMap& p = {}) { execSql(*c, sql, p); }
    // The product goes into both tables under the same number, but the barcode only into MATERIA,
    // which is where a scanned code can be matched to it. The caller commits.
    void addProduct(const QString& mat, const QString& cb, const QString& name)
    {
        exec("INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE) VALUES (1, :M, :N)", {{"M", mat}, {"N", name}});
        exec("INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, STATUS) VALUES (1, :M, :CB, :N, 1, 1)",
             {{"M", mat}, {"CB", cb}, {"N", name}});
    }
    // A list of a given number and kind, committed.
    TROMANEOBEAN list(int notrx, int kind, const QString& alm = StockFixture::ALM1)
    {
        TROMANEOBEAN b;
        b.NOTRX = notrx;
        // The search by dates relies on this fixed day and on an hour after midnight.
        b.FECHAINI = QDateTime(QDate(2026, 3, 10), QTime(9, 30));
        b.IDALMACEN = alm;
        b.TIPO_MOV = kind;
        dao.INSERT_ROMANEO(b, *c);
        TCON_DB::COMMIT(c.get(), false);
        return b;
    }
    // Adds a box that has only a code and, if given, a quantity. The call fills in ctrl, the box's
    // number within its list, and tests use it to read the box back. Nothing is committed here.
    int pending(const TROMANEOBEAN& b, const QString& code, double qty = 0)
    {
        int ctrl = 0;
        EXPECT_EQ(bus.INSERTAR_CAJA_ONLY_CB_BOX(ctrl, qty, b, code, *c), "OK");
        return ctrl;
    }
    QVariant box(int trx, int ctrl, const QString& column)
    {
        // A column name cannot be a bound parameter, so it is joined into the text; the list and
        // box numbers are bound.
        return readCommitted(f->path, "SELECT " + column + " FROM ROMANEO_DATA_DET WHERE NOTRX=:T AND CTRL=:C",
                             {{"T", trx}, {"C", ctrl}});
    }
    // The same layout as the one stored in SetUp, in the text form that the assigning methods
    // take. Tests change the fixed weight to show that it wins over the digits in the code.
    TMapString producerRow(const QString& pesoFijo = "0", const QString& numDec = "2")
    {
        return {{"CB_SIZE", "18"},       {"POS_INI_PESO", "10"},  {"POS_FIN_PESO", "15"},
                {"NUM_DEC", numDec},     {"PESO_FIJO", pesoFijo}, {"CB_PROD", "7500000001230"},
                {"MATERIAL", "000123"}};
    }

    std::unique_ptr<StockFixture> f;
    std::unique_ptr<TCON_DB> c;
    TROMANEODAO dao;
    TROM_BUSS bus;
    double movalm = 0, layers = 0;
};

TEST(PackingListWeight, DigitsOfTheCodeOverTheDecimalsDivisor)
{
    const QString code = "ABCDEFGHIJ01250XYZ";
    // The digits at 10 to 14 are 01250, that is 1250. One decimal divides by 10, two by 100 and
    // four by 1000; the values 3, 0 and 5 give the same result as two.
    const struct {
        int numDec;
        double weight;
    } cases[] = {{1, 125}, {2, 12.5}, {3, 12.5}, {4, 1.25}, {0, 12.5}, {5, 12.5}};
    for (const auto& k : cases)
        EXPECT_DOUBLE_EQ(TROM_BUSS::GET_PESO_BOX(code, 10, 15, k.numDec), k.weight) << k.numDec;
    // Fourteen characters end before position 15, so the weight is 0 instead of being read from
    // the part that is there.
    EXPECT_EQ(TROM_BUSS::GET_PESO_BOX(code.left(14), 10, 15, 2), 0);
    EXPECT_EQ(TROM_BUSS::GET_PESO_BOX("", 0, 0, 2), 0);
    // The digits may fill the whole code: 12345 over 100 is 123.45.
    EXPECT_DOUBLE_EQ(TROM_BUSS::GET_PESO_BOX("12345", 0, 5, 2), 123.45);
    // One character that is no digit makes the whole weight 0.
    EXPECT_EQ(TROM_BUSS::GET_PESO_BOX("ABCDEFGHIJ01X50XYZ", 10, 15, 2), 0);
    // The sample of the layout screen: 13 characters, weight digits at 7..12.
    EXPECT_DOUBLE_EQ(TROM_BUSS::GET_PESO_BOX("7501234012509", 7, 12, 2), 12.5);
}

// Follows two lists through creation, reading back and the header updates. The arguments of
// NUEVO_ROMANEO after the connection are the kind, the user and the warehouse.
TEST_F(PackingLists, NewListsAndTheirStatus)
{
    const TROMANEOBEAN a = bus.NUEVO_ROMANEO(*c, 98, 3, StockFixture::ALM1);
    const TROMANEOBEAN b = bus.NUEVO_ROMANEO(*c, 21, 3, "");
    TCON_DB::COMMIT(c.get(), false);
    EXPECT_GT(b.NOTRX, a.NOTRX);
    EXPECT_EQ(a.DESCSTATUS, "ABIERTO");
    const TROMANEOBEAN read = bus.GET_ROMANEO_BY_TRX(a.NOTRX, *c);
    EXPECT_EQ(read.NOTRX, a.NOTRX);
    EXPECT_EQ(read.IDALMACEN, StockFixture::ALM1);
    EXPECT_EQ(read.IDUSER, 3);
    // An unknown number gives a bean with NOTRX 0 and no exception, so callers must test that
    // field.
    EXPECT_EQ(bus.GET_ROMANEO_BY_TRX(999999, *c).NOTRX, 0);
    EXPECT_EQ(dao.GET_MAX_CTRL(a.NOTRX, *c), 0);
    // A code that is not in the list answers -1, since 0 is a real box number in downloaded lists.
    EXPECT_EQ(dao.GET_BOX_BY_CB(a.NOTRX, "NADA", *c), -1);

    bus.UPDATE_STATUS_CERRADO_ROMANEO(a.NOTRX, *c);
    bus.UDPATE_TIPOMOV_ROMANEO(a.NOTRX, 99, *c);
    // The gap between the two commas must be skipped. The folio is checked on b, which comes after
    // the gap, so stopping at the empty piece would show.
    bus.UDPATE_FOLIOMOV_ROMANEO_FROM_FOLIOS_STR(QString::number(a.NOTRX) + ",," + QString::number(b.NOTRX), 77, *c);
    TCON_DB::COMMIT(c.get(), false);
    EXPECT_EQ(readCommitted(f->path, "SELECT STATUS FROM ROMANEO_DATA_GRAL WHERE NOTRX=:T", {{"T", a.NOTRX}}), 10);
    EXPECT_EQ(readCommitted(f->path, "SELECT TIPO_MOV FROM ROMANEO_DATA_GRAL WHERE NOTRX=:T", {{"T", a.NOTRX}}), 99);
    EXPECT_EQ(readCommitted(f->path, "SELECT FOLIO_MOV FROM ROMANEO_DATA_GRAL WHERE NOTRX=:T", {{"T", b.NOTRX}}), 77);
    // Status 7 stands for the values without a name of their own, which read as DESCONOCIDO.
    const struct {
        int status;
        const char* name;
    } names[] = {{0, "ABIERTO"}, {5, "CANCELADO"}, {10, "CERRADO"}, {15, "INVENTARIADO"}, {7, "DESCONOCIDO"}};
    for (const auto& k : names)
        EXPECT_EQ(TROM_BUSS::GET_STATUSROM(k.status), k.name);
}

TEST_F(PackingLists, ListsOfNumbersTakeOnlyWholeNumbers)
{
    const TROMANEOBEAN a = list(41, 99);
    const TROMANEOBEAN b = list(42, 99);
    // A blank after the comma is accepted.
    dao.ROMANEO_UPDATE_STATUS_SOME_TRX("41, 42", 15, *c);
    TCON_DB::COMMIT(c.get(), false);
    EXPECT_EQ(readCommitted(f->path, "SELECT COUNT(*) FROM ROMANEO_DATA_GRAL WHERE STATUS=15"), 2);
    // Each piece must be a whole number: "41," leaves an empty last piece and "4.5" is not whole.
    // The text is refused as one, even where its first number is good, and the message repeats it
    // unchanged.
    for (const QString bad : {"41) OR (1=1", "", "41,", "4.5", "41;DELETE FROM ROMANEO_DATA_GRAL"}) {
        try {
            dao.ROMANEO_UPDATE_STATUS_SOME_TRX(bad, 0, *c);
            ADD_FAILURE() << bad.toStdString();
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), "LISTA DE ROMANEOS NO VALIDA: " + bad);
        }
        EXPECT_THROW(dao.obtenerDetalleRomaneoByTrx(bad, *c), AppError);
    }
    // One box in each list, so a count of 2 proves that both numbers were used.
    pending(a, "X1");
    pending(b, "X2");
    auto q = dao.obtenerDetalleRomaneoByTrx("41,42", *c);
    // Going to the last row first makes the count cover the whole result.
    q->last();
    EXPECT_EQ(q->recordCount(), 2);
    db::Query g;
    // The list in the last argument is held to the same rule, although list number 41 is valid.
    EXPECT_THROW(dao.GET_GLOBAL_ROMANEO_CONPESO(false, "ALM1", true, 41, g, *c, "1; DROP TABLE X"), AppError);
}

TEST_F(PackingLists, ProducerLayoutsFixedWeightsAndWrongLengths)
{
    const TROMANEOBEAN b = list(50, 97);
    // Four boxes for four outcomes: a readable weight, digits that a fixed weight must override,
    // digits that are all zero, and a code of 17 characters where the layout wants 18.
    const int read = pending(b, "ABCDEFGHIJ01250XYZ");
    const int fixed = pending(b, "ABCDEFGHIJ09999XYZ");
    const int zero = pending(b, "ABCDEFGHIJ00000XYZ");
    const int shorter = pending(b, "ABCDEFGHIJ01250XY");

    EXPECT_EQ(bus.ASIGNAR_PRODUCTOSYPESOACAJA(50, read, "ABCDEFGHIJ01250XYZ", producerRow(), *c), "OK");
    // The digits 09999 would give 99.99, but a fixed weight other than 0 is taken instead, so the
    // box gets 2.5.
    EXPECT_EQ(bus.ASIGNAR_PRODUCTOSYPESOACAJA(50, fixed, "ABCDEFGHIJ09999XYZ", producerRow("2.5"), *c), "OK");
    // A weight of 0 is no weight: the answer is SP and the box stays pending.
    EXPECT_EQ(bus.ASIGNAR_PRODUCTOSYPESOACAJA(50, zero, "ABCDEFGHIJ00000XYZ", producerRow(), *c), "SP");
    EXPECT_EQ(bus.ASIGNAR_PRODUCTOSYPESOACAJA(50, shorter, "ABCDEFGHIJ01250XY", producerRow(), *c),
              "ERROR: NO COINCIDEN EL TAMAÑO DEL CODIGO DE BARRAS, CON EL PRODUCTOR SELECCIONADO ...");

    EXPECT_EQ(box(50, read, "CANTIDAD").toDouble(), 12.5);
    EXPECT_EQ(box(50, read, "CANTIDAD_OR").toDouble(), 12.5);
    EXPECT_EQ(box(50, read, "IDPROD").toString().trimmed(), "000123");
    // The product and weight are stored, but the producer column of the box stays null.
    EXPECT_EQ(box(50, read, "IDMARCA"), QVariant());
    EXPECT_EQ(box(50, fixed, "CANTIDAD").toDouble(), 2.5);
    for (int pendingBox : {zero, shorter})
        EXPECT_EQ(box(50, pendingBox, "STATUSBOX").toInt(), 0);
}

TEST_F(PackingLists, ProcessingTakesEarlierBoxesOrTheOnlyProducer)
{
    // An earlier entry list (kind 1) already knows box "ENTRADA-1".
    const TROMANEOBEAN entry = list(60, 1);
    exec("INSERT INTO ROMANEO_DATA_DET (NOTRX, CTRL, CB_PROD, IDPROD, CBBOX, CANTIDAD, STATUSBOX) VALUES "
         "(60, 1, '7500000001247', '000124', 'ENTRADA-1', 7.25, 10)");
    const TROMANEOBEAN b = list(61, 99);
    // The first code is known from the entry list, the second matches the length of the single
    // stored layout, and the third, with eight characters, matches neither.
    const int fromEntry = pending(b, "ENTRADA-1");
    const int oneProducer = pending(b, "ABCDEFGHIJ01000XYZ");
    const int unknown = pending(b, "SINDATOS");

    db::Query q;
    dao.GET_CB_SIN_ASIGNAR_PROD(q, 61, *c);
    // Returns the numbers of the boxes it assigned, in list order. The second one has the digits
    // 01000, which over 100 give 10.
    EXPECT_EQ(bus.PROCESAR_ALL_CB(61, q, *c), (QList<int>{fromEntry, oneProducer}));
    EXPECT_EQ(box(61, fromEntry, "IDPROD").toString().trimmed(), "000124");
    EXPECT_EQ(box(61, fromEntry, "CANTIDAD").toDouble(), 7.25);
    EXPECT_EQ(box(61, oneProducer, "CANTIDAD").toDouble(), 10);
    EXPECT_EQ(box(61, unknown, "STATUSBOX").toInt(), 0);

    // A second producer of the same length leaves the code pending.
    exec("INSERT INTO ROMANEO_MARCA (ID_MARCA, DESC_MARCA, CB_SIZE, POS_INI_PESO, POS_FIN_PESO) VALUES "
         "(2, 'OTRO', 18, 0, 5)");
    TCON_DB::COMMIT(c.get(), false);
    // Two layouts now claim 18 characters, so nothing tells which positions hold the weight. The
    // query is opened again because the earlier one was already used by the previous run.
    const int twoProducers = pending(b, "ABCDEFGHIJ02000XYZ");
    dao.GET_CB_SIN_ASIGNAR_PROD(q, 61, *c);
    EXPECT_TRUE(bus.PROCESAR_ALL_CB(61, q, *c).isEmpty());
    EXPECT_EQ(box(61, twoProducers, "STATUSBOX").toInt(), 0);
}

TEST_F(PackingLists, CountedProductBarcodesAndEarlierListBoxes)
{
    const TROMANEOBEAN b = list(70, 99);
    // The quantity of 3 is a count typed with the code, not a weight, and has to survive the
    // assignment.
    const int counted = pending(b, "7500000001230", 3);
    const int notAProduct = pending(b, "XYZ", 2);
    db::Query q;
    dao.GET_CB_SIN_ASIGNAR_PROD(q, 70, *c);
    // The warehouse passed is ALM2 while the list belongs to ALM1, so the stock row checked below
    // shows that the argument decides.
    bus.PROCESAR_ALL_CB_CONTEO_CB(StockFixture::ALM2, 70, q, *c);
    EXPECT_EQ(box(70, counted, "STATUSBOX").toInt(), 10);
    EXPECT_EQ(box(70, counted, "IDPROD").toString().trimmed(), "000123");
    EXPECT_EQ(box(70, counted, "CANTIDAD").toDouble(), 3);
    EXPECT_EQ(box(70, notAProduct, "STATUSBOX").toInt(), 0);
    EXPECT_EQ(readCommitted(f->path, "SELECT COUNT(*) FROM EXISTENCIA WHERE ALMACEN='ALM2' AND MATERIAL='000123'"), 1);

    // A later list finds the box by its code in lists of kind 97, 98 or 99, the newest first.
    const TROMANEOBEAN later = list(71, 21);
    const int again = pending(later, "7500000001230");
    EXPECT_EQ(bus.ASIGNAR_PRODUCTOSYPESOACAJADESDEOTRACAJA(71, again, "7500000001230", *c), "OK");
    EXPECT_EQ(box(71, again, "CANTIDAD").toDouble(), 3);
    // The code is looked up as passed, whatever the box itself holds; one that no earlier list
    // knows answers BAD.
    EXPECT_EQ(bus.ASIGNAR_PRODUCTOSYPESOACAJADESDEOTRACAJA(71, again, "NUEVA", *c), "BAD");
}

TEST_F(PackingLists, ManualBoxesShareTheWeightAndCarryTheProduct)
{
    const TROMANEOBEAN b = list(57, 99);
    // Four boxes are there first, so the manual ones must go on from number 5.
    for (int i = 0; i < 4; ++i)
        pending(b, "C" + QString::number(i));
    try {
        // Zero boxes would leave the weight without anything to share it. The call throws before
        // it stores a box, as the highest number stays at 4.
        bus.INSERTAR_CAJAS_Y_PESOTOTAL(57, "7500000001230", "000123", 0, 10, *c);
        ADD_FAILURE();
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), "Error NUMERO DE CAJAS INCORRECTO");
    }
    EXPECT_EQ(dao.GET_MAX_CTRL(57, *c), 4);
    bus.INSERTAR_CAJAS_Y_PESOTOTAL(57, "7500000001230", "000123", 3, 10, *c);
    for (int ctrl = 5; ctrl <= 7; ++ctrl) {
        // A manual box has no scanned code, so one is built from the list, box and product
        // numbers, as in INSM_57_5_000123. The box number keeps it unique within the list.
        EXPECT_EQ(box(57, ctrl, "CBBOX").toString(), "INSM_57_" + QString::number(ctrl) + "_000123");
        // The total is shared evenly and not rounded: 10 over 3 boxes gives each one 10/3.
        EXPECT_EQ(box(57, ctrl, "CANTIDAD").toDouble(), 10.0 / 3);
        EXPECT_EQ(box(57, ctrl, "IDPROD").toString().trimmed(), "000123");
        EXPECT_EQ(box(57, ctrl, "STATUSBOX").toInt(), 10);
    }
    // Blanks around the code are removed before the search.
    auto found = bus.GET_ALL_DATA_BOX_BY_TRX_Y_CBBOX(57, " INSM_57_6_000123 ", *c);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->CTRL, 6);
    EXPECT_EQ(found->NOMBRE_PRODUCTO, "QUESO FRESCO");
    EXPECT_FALSE(bus.GET_ALL_DATA_BOX_BY_TRX_Y_CBBOX(57, "NO", *c).has_value());
}

TEST_F(PackingLists, ProductsAgainstStock)
{
    StockFixture::post(*c, {.material = "000123", .cantidad = 30});
    StockFixture::post(*c, {.material = "000124", .cantidad = 4});
    TCON_DB::COMMIT(c.get(), false);
    // Taken again because this test posts two movements of its own, which TearDown would otherwise
    // report.
    movalm = f->scalar("SELECT COUNT(*) FROM MOVALM");
    const TROMANEOBEAN b = list(80, 99);
    // The boxes of 000123 add up to 22.5 against a stock of 30, a difference of -7.5. The two
    // boxes of 000124 share 4, which equals its stock.
    bus.INSERTAR_CAJAS_Y_PESOTOTAL(80, "7500000001230", "000123", 1, 12.5, *c);
    bus.INSERTAR_CAJAS_Y_PESOTOTAL(80, "7500000001230", "000123", 1, 10, *c);
    bus.INSERTAR_CAJAS_Y_PESOTOTAL(80, "7500000001247", "000124", 2, 4, *c);

    const TListMapString all = bus.GET_PRODUCTOS_GRAL(false, StockFixture::ALM1, 80, *c, "DESCPROD");
    ASSERT_EQ(all.size(), 2);
    // Ordered by name, QUESO AÑEJO comes first, so index 1 is 000123.
    EXPECT_EQ(all[1].value("DESCPROD"), "QUESO FRESCO");
    EXPECT_EQ(all[1].value("CAJAS"), "2");
    EXPECT_EQ(all[1].value("EXISTENCIA").toDouble(), 30);
    EXPECT_EQ(all[1].value("DIFERENCIA").toDouble(), -7.5);
    // With differences only, 000124 drops out because its difference is 0.
    const TListMapString diff = bus.GET_PRODUCTOS_GRAL(true, StockFixture::ALM1, 80, *c, "DIFERENCIA");
    ASSERT_EQ(diff.size(), 1);
    EXPECT_EQ(diff[0].value("MATERIAL"), "000123");
    db::Query ticket;
    dao.ROMANEO_PRODUCTOS_TICKET(StockFixture::ALM1, 80, *c, ticket);
    EXPECT_EQ(ticket.recordCount(), 1);

    // A sale list without a warehouse shows no stock and, with differences only, nothing.
    EXPECT_TRUE(bus.GET_PRODUCTOS_GRAL(false, "", 80, *c, "DESCPROD")[0].value("EXISTENCIA").isEmpty());
    EXPECT_TRUE(bus.GET_PRODUCTOS_GRAL(true, "", 80, *c, "DESCPROD").isEmpty());
}

TEST_F(PackingLists, SearchByDatesTakesTheWholeEndDay)
{
    list(90, 99);  // 10/03/2026 09:30
    const TROMANEOBEAN closed = list(91, 99);
    bus.UPDATE_STATUS_CERRADO_ROMANEO(91, *c);
    list(92, 99, StockFixture::ALM2);
    db::Query q;
    // Status -1 takes any status, so the open list 90 and the closed list 91 both count, while
    // list 92 is in the other warehouse. Both dates are the same day, so the 09:30 lists are found
    // only if the end date runs to the end of that day.
    bus.OBTENER_ROMANEOS_BY_RANGE_FECHAS("ALM1", -1, {2026, 3, 10}, {2026, 3, 10}, *c, q);
    q.last();
    EXPECT_EQ(q.recordCount(), 2);
    bus.OBTENER_ROMANEOS_BY_RANGE_FECHAS("ALM1", 10, {2026, 3, 1}, {2026, 3, 10}, *c, q);
    q.last();
    EXPECT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.field("NOTRX").asInt(), closed.NOTRX);
    bus.OBTENER_ROMANEOS_BY_RANGE_FECHAS("ALM1", -1, {2026, 3, 11}, {2026, 3, 12}, *c, q);
    EXPECT_TRUE(q.isEmpty());
}

TEST_F(PackingLists, DownloadedCountsBecomeLists)
{
    const TListMapString headers = {{{"noTrx", "12"}, {"fechaIni", "2026-03-01"}, {"idAlmacen", "ALM1"}},
                                    {{"noTrx", "15"}, {"fechaIni", "2026-03-02"}, {"idAlmacen", "ALM1"}}};
    // The lines of the two counts are mixed on purpose: each must reach its own list through
    // noTrx.
    const TListMapString items = {
        {{"noTrx", "12"}, {"ctrl", "7"}, {"cb", "7500000001230"}, {"idMaterial", "000123"}, {"cantidadFisica", "4"}},
        {{"noTrx", "15"}, {"ctrl", "1"}, {"cb", "DESCONOCIDO"}, {"idMaterial", "000124"}, {"cantidadFisica", "0"}},
        {{"noTrx", "12"}, {"ctrl", "8"}, {"cb", "7500000001247"}, {"idMaterial", "000124"}, {"cantidadFisica", "2.5"}},
        {{"noTrx", "12"}, {"ctrl", "9"}, {"cb", "OTRA"}, {"idMaterial", "000124"}, {"cantidadFisica", "1"}},
        {{"noTrx", "15"}, {"ctrl", "2"}, {"cb", "7500000001230"}, {"idMaterial", "000123"}, {"cantidadFisica", "6"}}};

    // Does the import in its three steps: build the lists, build the boxes, then store both. The
    // answer names the web numbers that were stored, each followed by a comma.
    auto load = [&](bool duplicar) {
        const auto lists = bus.GET_LIST_BEAN_ROMANEO_FROM_LISTA(duplicar, *c, headers);
        const auto boxes = bus.GET_LIST_BEAN_ROMANEO_DET_FROM_LISTA(*c, items, "ALM1");
        TCON_DB::COMMIT(c.get(), false);
        return bus.SAVE_INVENTARIOS_FROM_DATADICTIONARY(lists, boxes, *c);
    };
    EXPECT_EQ(load(false), "12,15,");
    // The stored list gets a local number of its own; the downloaded one is kept as the web
    // number, which is what this search uses.
    const TROMANEOBEAN twelve = bus.GET_ROMANEO_BY_TRXWEB(12, *c);
    EXPECT_GT(twelve.NOTRX, 0);
    EXPECT_EQ(twelve.IDUSER, 99);
    EXPECT_EQ(twelve.FECHAINI, QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
    EXPECT_EQ(readCommitted(f->path, "SELECT TIPO_MOV FROM ROMANEO_DATA_GRAL WHERE NOTRX=:T", {{"T", twelve.NOTRX}}),
              0);
    // The downloaded line numbers 7, 8 and 9 become 0, 1 and 2. OTRA names product 000124 but is
    // not a product barcode, so it stays pending and still keeps its quantity of 1.
    const struct {
        int ctrl;
        const char* cb;
        int status;
        double qty;
    } boxes[] = {{0, "7500000001230", 10, 4}, {1, "7500000001247", 10, 2.5}, {2, "OTRA", 0, 1}};
    for (const auto& k : boxes) {
        EXPECT_EQ(box(twelve.NOTRX, k.ctrl, "CBBOX").toString(), k.cb);
        EXPECT_EQ(box(twelve.NOTRX, k.ctrl, "STATUSBOX").toInt(), k.status);
        EXPECT_EQ(box(twelve.NOTRX, k.ctrl, "CANTIDAD").toDouble(), k.qty);
    }
    const int fifteen = bus.GET_ROMANEO_BY_TRXWEB(15, *c).NOTRX;
    // A counted quantity of 0 is kept as a box and not dropped.
    EXPECT_EQ(box(fifteen, 0, "CANTIDAD").toDouble(), 0);
    EXPECT_EQ(box(fifteen, 1, "STATUSBOX").toInt(), 10);

    // Without duplicar, web numbers that are already stored are left out, so nothing is saved.
    // With it they are stored a second time, which gives two lists for number 12.
    EXPECT_EQ(load(false), "");
    EXPECT_EQ(load(true), "12,15,");
    EXPECT_EQ(readCommitted(f->path, "SELECT COUNT(*) FROM ROMANEO_DATA_GRAL WHERE NOTRXWEB=12"), 2);

    // A list the database refuses is rolled back; the next one is stored.
    TROMANEOBEAN bad;
    // The item below points to web number 12 and so belongs to this list; it must vanish with its
    // header. Number 15 is stored although it already exists, so leaving out known numbers is the
    // work of the list builder and not of the save.
    bad.NOTRX = 500;
    bad.TRXWEB = 12;
    bad.IDALMACEN = "UN ALMACEN DEMASIADO LARGO";
    TROMANEOBEAN good = bad;
    good.NOTRX = 501;
    good.TRXWEB = 15;
    good.IDALMACEN = "ALM1";
    TROMANEOCAJA item;
    item.NOTRXWEB = 12;
    item.CBBOX = "X";
    EXPECT_EQ(bus.SAVE_INVENTARIOS_FROM_DATADICTIONARY({bad, good}, {item}, *c), "15,");
    EXPECT_EQ(readCommitted(f->path, "SELECT COUNT(*) FROM ROMANEO_DATA_DET WHERE NOTRX=500"), 0);

    // A count line whose quantity, web number or line is no number, or a count without a date,
    // is refused rather than counted as 0.
    const struct {
        const char* column;
        const char* value;
        bool header;
        const char* message;
    } garbled[] = {{"cantidadFisica", "x", false, "'x' no es un valor de punto flotante válido"},
                   {"noTrx", "1 2", false, "'1 2' no es un valor entero válido"},
                   {"ctrl", "7.5", false, "'7.5' no es un valor entero válido"},
                   {"fechaIni", "01/03/2026", true, "Error CONVERSION FECHA 01/03/2026"},
                   {"noTrx", "12a", true, "'12a' no es un valor entero válido"}};
    // Each case damages one field in the first row of a fresh copy, so the message can come from
    // that field alone.
    for (const auto& g : garbled) {
        TListMapString rows = g.header ? headers : items;
        rows[0][g.column] = g.value;
        try {
            // duplicar is true here because 12 and 15 are already stored and would be left out
            // otherwise.
            if (g.header)
                bus.GET_LIST_BEAN_ROMANEO_FROM_LISTA(true, *c, rows);
            else
                bus.GET_LIST_BEAN_ROMANEO_DET_FROM_LISTA(*c, rows, "ALM1");
            ADD_FAILURE() << g.column;
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), g.message);
        }
    }

    try {
        // A header without a warehouse fails with a message that names the missing column. Number
        // 30 is new, so it is not left out as a duplicate.
        bus.GET_LIST_BEAN_ROMANEO_FROM_LISTA(false, *c, {{{"noTrx", "30"}, {"fechaIni", "2026-03-02"}}});
        ADD_FAILURE();
    } catch (const AppError& e) {
        EXPECT_TRUE(e.message().contains("idAlmacen"));
    }
}

TEST_F(PackingLists, SavingTheCodesRead)
{
    const TROMANEOBEAN b = list(100, 99);
    PackingListCapture screen(*c, 100);
    // Counting: equal codes become one box counted by their lines.
    EXPECT_EQ(screen.saveCodes({"A", " B", "A ", ""}, {.counting = true}), (QStringList{"A", "A", "B"}));
    // Codes are trimmed and empty lines dropped before they are grouped, so "A" and "A " make one
    // box with quantity 2.
    EXPECT_EQ(box(100, 1, "CBBOX").toString(), "A");
    EXPECT_EQ(box(100, 1, "CANTIDAD").toDouble(), 2);
    EXPECT_EQ(box(100, 2, "CANTIDAD").toDouble(), 1);
    // Grouping works within one call: a code that was saved before gets a new box, and box 1 is
    // not added to.
    screen.saveCodes({"A"}, {.counting = true});
    EXPECT_EQ(box(100, 3, "CBBOX").toString(), "A");

    // Read twice: one box, the second line stays; with duplicate, two boxes.
    EXPECT_EQ(screen.saveCodes({"C", "C"}, {}), QStringList{"C"});
    // Box 4 is the single C. The two D that follow become 5 and 6, which is why the purchased code
    // further down is box 7.
    EXPECT_EQ(dao.GET_MAX_CTRL(100, *c), 4);
    EXPECT_TRUE(screen.saveCodes({"D", "D"}, {.duplicate = true}).isEmpty());
    EXPECT_EQ(dao.GET_MAX_CTRL(100, *c), 6);
    // A code already in the list is handed back even when it comes in a later call, and adds no
    // box.
    EXPECT_EQ(screen.saveCodes({"C"}, {}), QStringList{"C"});

    // A code assigned in an earlier purchase list: taken at once in sale mode, pending in transfer mode.
    list(101, 97);
    exec("INSERT INTO ROMANEO_DATA_DET (NOTRX, CTRL, CB_PROD, IDPROD, CBBOX, CANTIDAD, STATUSBOX) VALUES "
         "(101, 1, '7500000001230', '000123', 'COMPRADA', 9.5, 10)");
    TCON_DB::COMMIT(c.get(), false);
    screen.saveCodes({"COMPRADA"}, {.saleMode = true});
    EXPECT_EQ(box(100, 7, "STATUSBOX").toInt(), 10);
    EXPECT_EQ(box(100, 7, "CANTIDAD").toDouble(), 9.5);
    EXPECT_EQ(box(100, 7, "IDPROD").toString().trimmed(), "000123");
    list(102, 98);
    PackingListCapture transfer(*c, 102);
    transfer.saveCodes({"COMPRADA"}, {.saleMode = false});
    EXPECT_EQ(box(102, 1, "STATUSBOX").toInt(), 0);
}

TEST_F(PackingLists, ProcessingWithASuggestionAndClosing)
{
    const TROMANEOBEAN b = list(110, 99);
    PackingListCapture screen(*c, 110);
    // Without counting, boxes are numbered in the order read: 1 has the digits 01250, 2 has only
    // zeros, 3 is too short and 4 has 00500.
    screen.saveCodes({"ABCDEFGHIJ01250XYZ", "ABCDEFGHIJ00000XYZ", "CORTO", "ABCDEFGHIJ00500XYZ"}, {.saleMode = false});
    // The query reads on the fixture's connection while process() is given a connection of its own
    // for its work.
    auto work = f->connect();
    db::Query q;
    TMapString suggestion = producerRow();
    dao.GET_CB_SIN_ASIGNAR_PROD(q, 110, *c);
    // Only the selected box.
    EXPECT_EQ(screen.process(q, {.suggestion = suggestion, .selectedCtrl = 3, .selectedCode = "CORTO"}, *work),
              TROM_BUSS::ERROR_TAMANO);
    // Opened again so that the second run starts from the boxes still pending.
    dao.GET_CB_SIN_ASIGNAR_PROD(q, 110, *c);
    // Only the last box's answer is shown; here it was assigned.
    EXPECT_EQ(screen.process(q, {.suggestion = suggestion, .suggestionForAll = true}, *work), "");
    TCON_DB::COMMIT(c.get(), false);
    // Box 2 has weight 0 and box 3 has 5 characters instead of 18, so both stay pending although
    // the answer shown was that of box 4.
    const int expected[] = {10, 0, 0, 10};
    for (int ctrl = 1; ctrl <= 4; ++ctrl)
        EXPECT_EQ(box(110, ctrl, "STATUSBOX").toInt(), expected[ctrl - 1]) << ctrl;
    EXPECT_EQ(box(110, 4, "CANTIDAD").toDouble(), 5);

    // Closing does not wait for pending boxes: boxes 2 and 3 still are, and the list goes to
    // status 10.
    screen.close(99);
    TCON_DB::COMMIT(c.get(), false);
    EXPECT_EQ(bus.GET_ROMANEO_BY_TRX(110, *c).STATUS, 10);
}

TEST(PackingListDialogs, TypedWeightsLayoutsAndSelections)
{
    // Thousands commas and outer blanks are accepted. Zero, a negative number, other text and an
    // empty field give no value at all, so a caller cannot take them for a weight.
    const struct {
        const char* text;
        std::optional<double> weight;
    } weights[] = {{"1,250.00", 1250}, {"12.5", 12.5}, {" 3 ", 3}, {"0", {}}, {"-2", {}}, {"abc", {}}, {"", {}}};
    for (const auto& k : weights)
        EXPECT_EQ(PackingListCapture::typedWeight(k.text), k.weight) << k.text;

    // Finds the typed digits inside the sample code. 01250 starts at 7 and has five characters, so
    // the end, again exclusive, is 12.
    const auto layout = PackingListCapture::deriveLayout("7501234012509", "01250");
    EXPECT_EQ(layout.size, 13);
    EXPECT_EQ(layout.first, 7);
    EXPECT_EQ(layout.past, 12);
    // When the digits occur more than once, the first place counts: 12 ends at 2, not at 4.
    EXPECT_EQ(PackingListCapture::deriveLayout("1212", "12").past, 2);
    // Digits that are not in the code leave the start at 0.
    EXPECT_EQ(PackingListCapture::deriveLayout("7501234", "999").first, 0);

    QStringList refused;
    const TListMapString rows = {{{"NOTRX", "4"}, {"STATUS", "10"}, {"FOLIO_MOV", ""}},
                                 {{"NOTRX", "5"}, {"STATUS", "0"}, {"FOLIO_MOV", ""}},
                                 {{"NOTRX", "7"}, {"STATUS", "10"}, {"FOLIO_MOV", ""}},
                                 {{"NOTRX", "8"}, {"STATUS", "10"}, {"FOLIO_MOV", "33"}},
                                 {{"NOTRX", "9"}, {"STATUS", "10"}, {"FOLIO_MOV", ""}}};
    // A list is taken only if it is closed and has no movement folio yet: 5 is open and 8 already
    // has folio 33. The numbers are joined without a trailing comma, the form that the updates by
    // list of numbers accept.
    EXPECT_EQ(PackingListCapture::selectLists(rows, refused), "4,7,9");
    ASSERT_EQ(refused.size(), 2);
    EXPECT_EQ(refused[0], "ES NECESARIO CERRAR EL INVENTARIO:5 PARA AGREGARLO O ELEGIR UN ROMNEO SIN ASIGNACION DE "
                          "MOVIMIENTO");
}

}  // namespace
