/*
 * Checks suggested purchase orders from the calculation of their rows to storage, upload and
 * deletion. Rows travel as string maps: generation fills the product, demand, stock and
 * suggestion, fillCB chooses a package and the quantity to order, and the save functions turn them
 * into numbered lines. Most tests work on the fixture's database through one connection and look
 * at the result with separate reads, which also shows what has been committed. The last two run
 * against a Firebird server, end the attachments in the middle of the work and check that a later
 * try gives the full result.
 */
#include "SuggestedOrderFixture.h"
#include "core/base/TMANAGER_LIST.h"
#include "inventory/data/TPEDIDO_SUG_DAO.h"
#include "inventory/rules/PedSugUpload.h"
#include "inventory/rules/TPED_SUG_BUSINESS.h"
#include "inventory/rules/TPedSugAdmin.h"
#include "platform/db/DbError.h"
#include "platform/db/LostTransactions.h"
#include "support/TestDb.h"
#include "support/TestErrors.h"
#include "support/TestServer.h"
#include <QDir>
#include <QLocale>
#include <QTemporaryDir>
#include <tuple>

namespace {

using B = TPED_SUG_BUSINESS;
using DAO = TPEDIDO_SUG_DAO;

// Builds a row with the keys a detail insert reads. A cb of -1 marks a product without a package,
// which takes a line number but is not stored.
TMapString row(const QString& prod, const QString& cb, double ped = 1)
{
    return {{"PRODUCTO", prod},          {"CB", cb},
            {"cantidadSugerida", "2"},   {"cantidadVendida", "3"},
            {"cantidadInvParcial", "1"}, {"cantidadPedida", QString::number(ped)},
            {"importeCompra", "4.5"}};
}

// Rewinds before reading, so it can be called several times on one open query, and leaves the
// query at its end: call first() again before reading a field. Values come back as doubles, which
// is why the expected lists hold 5.0 and not 5.
QList<QVariant> column(db::Query& q, const QString& name)
{
    QList<QVariant> values;
    for (q.first(); !q.eof(); q.next())
        values << q.field(name).asDouble();
    return values;
}

TEST_F(SuggestedOrderFixture, OrderNumbersAndLineNumbers)
{
    EXPECT_EQ(DAO::getLastFolioActivo(*conn), 0);
    EXPECT_EQ(DAO::getLastCtrl(10, *conn), 0);
    order(10, 1);
    order(12, 2);
    // Order 12 has the higher number but status 2; the active order is looked for among those with
    // status 1, so the answer is 10.
    EXPECT_EQ(DAO::getLastFolioActivo(*conn), 10);

    // Numbering goes on from the given last number, 4: A1 gets 5, A2 uses up 6 without being
    // stored, and A3 gets 7. The trailing space in "-1 " checks that the mark is recognised with
    // padding.
    EXPECT_EQ(DAO::insertDetItemsPS(10, 4, {row("A1", "111"), row("A2", "-1 "), row("A3", "333")}, *conn), "OK");
    db::Query q;
    DAO::getPedidoSugDet(false, 10, "", *conn, q, true, false);
    EXPECT_EQ(column(q, "CTRL"), (QList<QVariant>{5.0, 7.0}));
    EXPECT_EQ(DAO::getLastCtrl(10, *conn), 7);

    TMapString sinVenta = row("A4", "444");
    sinVenta.remove("cantidadVendida");
    // A missing key is an error that names the key; it is not taken as zero.
    EXPECT_EQ(errorOf([&] { DAO::insertDetItemsPS(10, 7, {sinVenta}, *conn); }),
              "NO SE ENCONTRO PARAMETRO DEL SISTEMA:cantidadVendida");
}

TEST_F(SuggestedOrderFixture, LineQueryHidesAndFilters)
{
    product("P1");
    presentation("P1", "CB1", 6);
    order(3, 1);
    line(3, 1, "P1", "CB1", 2);
    line(3, 2, "P1", "CB1", 0);
    line(3, 3, "P1", "CB1", -1);
    db::Query q;
    // The next to last argument shows or hides the figures and the last one keeps only lines with
    // an ordered quantity above 0. Hidden figures come back as 0, with their columns still
    // present, so a reader of the query finds the same fields either way.
    DAO::getPedidoSugDet(false, 3, "CTRL", *conn, q, false, false);
    ASSERT_EQ(column(q, "CTRL").size(), 3);
    EXPECT_EQ(column(q, "CANTIDAD_VEN"), (QList<QVariant>{0.0, 0.0, 0.0}));
    EXPECT_EQ(column(q, "CS_X_U"), (QList<QVariant>{0.0, 0.0, 0.0}));
    EXPECT_EQ(column(q, "CANTIDAD_INV"), (QList<QVariant>{0.0, 0.0, 0.0}));
    q.first();
    EXPECT_EQ(q.field("NOMBRE").asString(), "PRES CB1");
    EXPECT_DOUBLE_EQ(q.field("IMPORTECOMPRATOT").asDouble(), 5);

    DAO::getPedidoSugDet(false, 3, "CANTIDAD_PED", *conn, q, true, true);
    // Of the ordered quantities 2, 0 and -1 only the first is above 0, so one line is left.
    EXPECT_EQ(column(q, "CTRL"), (QList<QVariant>{1.0}));
    EXPECT_EQ(column(q, "CANTIDAD_VEN"), (QList<QVariant>{5.0}));
    // The first argument selects another set of columns: CVE_UNIDAD is there and NOMBRE is not.
    DAO::getPedidoSugDet(true, 3, "", *conn, q, true, true);
    EXPECT_TRUE(q.hasField("CVE_UNIDAD"));
    EXPECT_FALSE(q.hasField("NOMBRE"));

    // The order column has to be a known plain name. A position such as 1, or a name with a prefix
    // and a direction, is refused as well, and the message repeats the text received.
    for (const QString bad : {"CTRL; DELETE FROM PEDIDO_SUG", "1", "PS.CTRL DESC"})
        EXPECT_EQ(errorOf([&] { DAO::getPedidoSugDet(false, 3, bad, *conn, q, true, false); }),
                  "COLUMNA DE ORDEN NO VALIDA: " + bad)
            << bad.toStdString();
}

TEST_F(SuggestedOrderFixture, SearchByDayAndStatusNames)
{
    // The four times lie around the limits of March 8: the last minute of the day before and
    // midnight of the day after must stay out, while one second after midnight and the last second
    // of the day must be found.
    order(1, 1, QDateTime(QDate(2026, 3, 7), QTime(23, 59)));
    order(2, 3, QDateTime(QDate(2026, 3, 8), QTime(0, 0, 1)));
    order(3, 6, QDateTime(QDate(2026, 3, 8), QTime(23, 59, 59)));
    order(4, 1, QDateTime(QDate(2026, 3, 9), QTime(0, 0)));
    db::Query q;
    B::getPedidosSugByFecha({2026, 3, 8}, {2026, 3, 8}, *conn, q);
    QStringList found;
    // No first() is needed here, as the search leaves the query on its first row. The later order,
    // 3, is expected before 2.
    for (; !q.eof(); q.next())
        found << q.field("ID_PEDIDO_SUG").asString() + ":" + q.field("STATUSDESCRIPCION").asString();
    EXPECT_EQ(found, (QStringList{"3:PEDIDO", "2:X AUTORIZAR"}));

    // The position in the list is the status number, so 0 is CANCELADO and 6 is PEDIDO. Index 7
    // and the -1 below stand for numbers outside the range, which get a text instead of an error.
    const QStringList names = {"CANCELADO",   "INICIADO",   "X SUBIR", "X AUTORIZAR",
                               "X MODIFICAR", "AUTORIZADO", "PEDIDO",  "Desconocido"};
    for (int s = 0; s < names.size(); ++s)
        EXPECT_EQ(B::getStatusDescripcion(s), names.at(s));
    EXPECT_EQ(B::getStatusDescripcion(-1), "Desconocido");
}

TEST_F(SuggestedOrderFixture, SaveDeleteAndStatusChangesCommit)
{
    product("P1");
    presentation("P1", "CB1", 1);
    commit();
    TPEDIDO_SUG_BEAN bean{7, QDateTime(FIRST, QTime(0, 0)), END, END, "2", 1, END.addDays(7), 7};
    // The second row has no package and uses up number 2, which leaves 1, 3 and 4. The first and
    // third rows are equal and both are stored: a new order does not merge repeated products.
    B::savePS({row("P1", "CB1"), row("P2", "-1"), row("P1", "CB1"), row("P3", "CB3")}, bean, *conn);
    EXPECT_EQ(scalar("SELECT LIST(CTRL) FROM PEDIDO_SUG_DET WHERE ID_PEDIDO_SUG=7").toString(), "1,3,4");
    const auto read = B::getPedidoSugBean(7, *conn);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->CATEGORIA, "2");
    EXPECT_EQ(read->FECHACUBIERTA, END.addDays(7));
    EXPECT_FALSE(B::getPedidoSugBean(8, *conn).has_value());

    // Lines are chosen by their CTRL, not by their position, and the remaining line keeps its
    // number 3.
    B::delItemsPS(7, {1, 4}, *conn);
    EXPECT_EQ(scalar("SELECT LIST(CTRL) FROM PEDIDO_SUG_DET WHERE ID_PEDIDO_SUG=7").toString(), "3");

    // Order 7 exists already, so saving it again fails. Only the 14 characters of the prefix are
    // compared, since the database's own text follows them. The count afterwards shows that the
    // failed save left no line behind.
    EXPECT_EQ(errorOf([&] { B::savePS({row("P1", "CB1")}, bean, *conn); }).left(14), "Error Save PS:");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PEDIDO_SUG_DET WHERE ID_PEDIDO_SUG=7").toInt(), 1);
}

// Stands for the synchronization launcher: checks the status the upload committed first,
// then answers as the central service would and applies the answer.
class AnsweringSend : public PedSugSend {
public:
    AnsweringSend(QString path, QStringList answer, bool fail = false)
            : path_(std::move(path)), answer_(std::move(answer)), fail_(fail)
    {
    }
    // Stays at -1 until the sender is called, which tells "never called" apart from a real status.
    int statusSeen = -1;
    std::optional<QStringList> LAUNCH_SRV_SEND_PRECOMPRA(int folioPS, TCON_DB& conn, const TMapString&,
                                                         const QString& almacen) override
    {
        // Reads by path and not through conn, so it sees the status only if the upload had
        // committed it before calling. This comes before the simulated failure, so the status is
        // recorded in that case too.
        statusSeen =
            readCommitted(path_, "SELECT STATUS FROM PEDIDO_SUG WHERE ID_PEDIDO_SUG=:I", {{"I", folioPS}}).toInt();
        if (fail_)
            throw AppError("SIN CONEXION CON " + almacen);
        QStringList lines{"INICIA PROCESO PRECOMPRA"};
        // The answer is "OK" followed by entries separated by |, each with order number, web
        // number and new status: "7,555,3" gives order 7 the web number 555 and status 3. Using
        // value() makes an empty answer fall through to the opening line alone.
        if (answer_.value(0) == "OK")
            for (const QString& entry : answer_.value(1).split('|')) {
                const QStringList parts = entry.split(',');
                // An entry without exactly three parts is skipped, and the rest are still applied.
                if (parts.size() != 3)
                    continue;
                TPED_SUG_BUSINESS::updateStatusPs(parts[0].toInt(), parts[2].toInt(), conn);
                TPED_SUG_BUSINESS::updatefolioWeb_PS(parts[0].toInt(), parts[1].toInt(), conn);
                // This update is given the web number, not the order number, so it comes after the
                // call that records that number on the order.
                TPED_SUG_BUSINESS::updateStatusPSWeb(parts[1].toInt(), 0, conn);
                // Commits entry by entry, so an entry already applied does not depend on the ones
                // after it.
                TCON_DB::COMMIT(&conn, false);
                lines << "OK " + entry;
            }
        return lines;
    }

private:
    QString path_;
    QStringList answer_;
    bool fail_;
};

TEST_F(SuggestedOrderFixture, UploadCommitsStatusFirstAndAppliesTheAnswer)
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    // The upload writes respuesta.txt into the current folder, so the test moves to a temporary
    // one and goes back at the end.
    QDir::setCurrent(dir.path());
    order(7, 1);
    order(8, 1);
    commit();

    // Without a sender the upload fails, but status 2 (X SUBIR) has been committed by then and
    // stays, and the same order can be sent again further down.
    EXPECT_EQ(errorOf([&] { B::uploadPS(8, {}, "ALM1", *conn); }),
              "Error Upload PS:Error: ENVIO DE PEDIDO SUGERIDO NO CONFIGURADO");
    EXPECT_EQ(scalar("SELECT STATUS FROM PEDIDO_SUG WHERE ID_PEDIDO_SUG=8").toInt(), 2);

    auto answering = std::make_unique<AnsweringSend>(f.path, QStringList{"OK", "7,555,3"});
    // Ownership passes to PedSugUpload below. This plain pointer is valid only until the next
    // setSender replaces the object, so statusSeen has to be read before that.
    AnsweringSend* send = answering.get();
    PedSugUpload::setSender(std::move(answering));
    B::uploadPS(7, {}, "ALM1", *conn);
    EXPECT_EQ(send->statusSeen, 2);
    EXPECT_EQ(scalar("SELECT STATUS FROM PEDIDO_SUG WHERE ID_PEDIDO_SUG=7").toInt(), 3);
    EXPECT_EQ(scalar("SELECT TRX_WEB FROM PEDIDO_SUG WHERE ID_PEDIDO_SUG=7").toInt(), 555);
    EXPECT_EQ(scalar("SELECT STATUS_WEB FROM PEDIDO_SUG WHERE ID_PEDIDO_SUG=7").toInt(), 0);
    QFile respuesta(dir.filePath("respuesta.txt"));
    ASSERT_TRUE(respuesta.open(QIODevice::ReadOnly));
    // The lines returned by the sender are written in order, each ended by CR and LF, the last one
    // included.
    EXPECT_EQ(respuesta.readAll(), "INICIA PROCESO PRECOMPRA\r\nOK 7,555,3\r\n");

    PedSugUpload::setSender(std::make_unique<AnsweringSend>(f.path, QStringList{}, true));
    EXPECT_EQ(errorOf([&] { B::uploadPS(8, {}, "ALM1", *conn); }), "Error Upload PS:SIN CONEXION CON ALM1");
    EXPECT_EQ(scalar("SELECT STATUS FROM PEDIDO_SUG WHERE ID_PEDIDO_SUG=8").toInt(), 2);
    // The sender is shared by the whole program, so it is removed to keep later tests from using
    // this one.
    PedSugUpload::setSender(nullptr);
    QDir::setCurrent(previous);
}

TEST(SuggestedOrderSlices, CategoriesOfTenRankedRows)
{
    // ini is the first index and fin is one past the last: for ten rows, 7 to 10 means the indexes
    // 7, 8 and 9.
    const struct {
        TCategoria cat;
        int ini, fin;
    } cases[] = {{TCategoria::clasifi_A, 0, 2}, {TCategoria::clasifi_B, 3, 7}, {TCategoria::clasifi_C, 7, 10}};
    for (const auto& c : cases) {
        int ini = -1, fin = -1;
        TPED_SUG_BUSINESS::get_pivotes(10, c.cat, ini, fin);
        EXPECT_EQ(ini, c.ini) << static_cast<int>(c.cat);
        EXPECT_EQ(fin, c.fin) << static_cast<int>(c.cat);
    }
}

// Shortens the calls with the values the tests share: warehouse ALM1 and the period from FIRST to
// END. By default there is no category cut, no transfers, no chosen products and no filter by
// line.
TListMapString generate(TCON_DB& conn, TCategoria cat = TCategoria::clasifi_All, bool traspasos = false,
                        const QList<TMATERIA>& chosen = {}, const QString& lineas = {})
{
    return TPED_SUG_BUSINESS::GENERATE_DETIAL_PED_SUG(traspasos, chosen, "ALM1",
                                                      QDateTime(SuggestedOrderFixture::FIRST, QTime(0, 0)),
                                                      SuggestedOrderFixture::END, cat, lineas, conn);
}

// Makes lookups independent of the ranking. If a product came in two rows the later one would
// replace the earlier, so the map's size counts products, not rows.
QMap<QString, TMapString> byProduct(const TListMapString& rows)
{
    QMap<QString, TMapString> map;
    for (const TMapString& r : rows)
        map.insert(r.value("PRODUCTO"), r);
    return map;
}

TEST_F(SuggestedOrderFixture, CategorySliceKeepsTheRanking)
{
    for (int i = 0; i < 10; ++i) {
        product(QString("R%1").arg(i));
        // Sales fall from 100 to 91, so the ranking is R0 to R9 and the slice 3 to 7 of category B
        // must give R3, R4, R5 and R6 in that order.
        sale(QString("R%1").arg(i), 100 - i);
    }
    const struct {
        TCategoria cat;
        QStringList products;
    } cases[] = {{TCategoria::clasifi_A, {"R0", "R1"}},
                 {TCategoria::clasifi_B, {"R3", "R4", "R5", "R6"}},
                 {TCategoria::clasifi_C, {"R7", "R8", "R9"}}};
    for (const auto& c : cases) {
        QStringList got;
        for (const TMapString& r : generate(*conn, c.cat))
            got << r.value("PRODUCTO");
        EXPECT_EQ(got, c.products) << static_cast<int>(c.cat);
    }
    EXPECT_EQ(generate(*conn).size(), 10);
}

TEST_F(SuggestedOrderFixture, DemandLessTheGroupsStock)
{
    groupOfBoth();
    const struct {
        QString mat;
        double sold, stock1, stock2;
        QString sugerida, inventario;
    } cases[] = {{"S1", 10, 4, -3, "9", "1"}, {"S2", 10, -5, 0, "10", "0"}, {"S3", 5, 8, 0, "0", "8"}};
    for (const auto& c : cases) {
        product(c.mat);
        sale(c.mat, c.sold);
        // Kind 2 brings goods in and kind 22 takes them out, so the quantity passed is positive
        // and the sign of the case picks the kind.
        if (c.stock1 != 0)
            move("ALM1", c.mat, c.stock1 > 0 ? 2 : 22, std::abs(c.stock1));
        if (c.stock2 != 0)
            move("ALM2", c.mat, c.stock2 > 0 ? 2 : 22, std::abs(c.stock2));
    }
    // Moved after the period: part of the stock at its end all the same.
    move("ALM1", "S3", 22, 100, END.addDays(2));
    const auto rows = byProduct(generate(*conn));
    for (const auto& c : cases) {
        const TMapString r = rows.value(c.mat);
        EXPECT_EQ(r.value("cantidadVendida"), QString::number(c.sold)) << c.mat.toStdString();
        EXPECT_EQ(r.value("cantidadSugerida"), c.sugerida) << c.mat.toStdString();
        EXPECT_EQ(r.value("cantidadInvParcial"), c.inventario) << c.mat.toStdString();
    }
}

// Past a couple of thousand products the stock and the packages are read in one pass over the
// company's rows instead of a lookup per product: the figures are those a short list gets.
TEST_F(SuggestedOrderFixture, ALongListGetsTheSameFigures)
{
    groupOfBoth();
    product("S1");
    presentation("S1", "S1X6", 6, 30);
    presentation("S1", "S1X1", 1);
    sale("S1", 10);
    move("ALM1", "S1", 2, 4);
    move("ALM2", "S1", 22, 3);
    move("ALM1", "S1", 22, 1, END.addDays(3));
    product("S2");
    sale("S2", 5);
    move("ALM1", "S2", 2, 8);
    db::Query block;
    conn->SET_PROPERTIES(block);
    block.setParamCheck(false);
    block.setSQL(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 2100) DO BEGIN "
        "INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE) VALUES (1, 'F' || :I, 'RELLENO'); "
        "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, TOTAL, FECHA, STATUS, ORIGEN, CLIENTE, USUARIO, FOLIO_SAL, "
        "FAC_ALM) VALUES (1, 2, 'A', 100000 + :I, 1, '2026-03-05', 0, 'N', 1, 'ADMIN', 100000 + :I, 'ALM1'); "
        "INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, NOMBRE, CANTIDAD, PRECIO, IVA, TOTALMIVA, "
        "FACTOR_CONV, CB, CVE_UNIDAD) VALUES (1, 2, 'A', 100000 + :I, 1, 'F' || :I, 'F', 1, 1, 0, 1, 1, 'X', 1); "
        "I = I + 1; END END");
    block.exec();
    TListMapString list = generate(*conn);
    // The 2100 filler products plus S1 and S2. Each filler has one sale of 1, no stock and no
    // package.
    ASSERT_EQ(list.size(), 2102);
    TPED_SUG_BUSINESS::fillCB(list, *conn);
    const auto rows = byProduct(list);
    // Sold 10 against a stock of 4 - 3 at the period's end (the later exit counts as stock).
    EXPECT_EQ(rows.value("S1").value("cantidadSugerida"), "9");
    EXPECT_EQ(rows.value("S1").value("cantidadInvParcial"), "1");
    EXPECT_EQ(rows.value("S1").value("CB"), "S1X6");
    // The 9 suggested pieces in packages of 6 are 9 / 6 = 1.5 packages.
    EXPECT_EQ(rows.value("S1").value("cantidadSugeridaXU"), "1.5");
    EXPECT_EQ(rows.value("S2").value("cantidadSugerida"), "0");
    EXPECT_EQ(rows.value("S2").value("cantidadInvParcial"), "8");
    EXPECT_EQ(rows.value("F7").value("cantidadSugerida"), "1");
    EXPECT_EQ(rows.value("F7").value("CB"), "-1");

    // A warehouse named twice in the group counts twice, as it does for a short list.
    exec("UPDATE PARAMS_SYSTEM SET VALOR = '\"ALM1\",\"ALM2\",\"ALM1\"' "
         "WHERE ID_PARAM = 'PARAM_IDS_ALMACENES_EXISTENCIAS'");
    const auto twice = byProduct(generate(*conn));
    // ALM1 is added twice: 4 - 3 + 4 = 5 for S1, which leaves 10 - 5 = 5 to suggest, and 8 + 8 =
    // 16 for S2.
    EXPECT_EQ(twice.value("S1").value("cantidadInvParcial"), "5");
    EXPECT_EQ(twice.value("S1").value("cantidadSugerida"), "5");
    EXPECT_EQ(twice.value("S2").value("cantidadInvParcial"), "16");
}

TEST_F(SuggestedOrderFixture, TransfersOutAndMinimumsAddDemand)
{
    product("T1");
    sale("T1", 4);
    move("ALM1", "T1", 2, 50, END.addDays(-5));
    move("ALM1", "T1", 23, 7);
    move("ALM1", "T1", 3, 2);
    product("T2");
    move("ALM1", "T2", 2, 50, END.addDays(-5));
    move("ALM1", "T2", 23, 3);
    product("T3");
    move("ALM1", "T3", 23, 2);
    move("ALM1", "T3", 3, 5);
    product("M1", 20);
    presentation("M1", "CBM1", 1);
    move("ALM1", "M1", 2, 5);
    product("M2", 20);
    presentation("M2", "CBM2", 1);
    sale("M2", 6);
    product("M3", 20);
    presentation("M3", "CBM3", 1, 10, 0);

    auto rows = byProduct(generate(*conn, TCategoria::clasifi_All, true));
    // With transfers included, demand is sales plus kind 23 less kind 3: 4 + 7 - 2 = 9. T2 has no
    // sale and gets its row from the 3 sent out alone, while T3 would come to 2 - 5 = -3 and gets
    // no row.
    EXPECT_EQ(rows.value("T1").value("cantidadVendida"), "9");
    EXPECT_EQ(rows.value("T2").value("cantidadVendida"), "3");
    EXPECT_FALSE(rows.contains("T3"));
    // M1 was not sold but has 5 against a minimum of 20, so the minimum stands in for its demand
    // and 20 - 5 = 15 is suggested. M2 has sales, and its demand stays at the 6 sold instead of
    // rising to the minimum.
    EXPECT_EQ(rows.value("M1").value("cantidadVendida"), "20");
    EXPECT_EQ(rows.value("M1").value("cantidadSugerida"), "15");
    EXPECT_EQ(rows.value("M2").value("cantidadVendida"), "6");
    EXPECT_FALSE(rows.contains("M3"));
    EXPECT_EQ(rows.size(), 4);

    rows = byProduct(generate(*conn));
    EXPECT_EQ(rows.value("T1").value("cantidadVendida"), "4");
    EXPECT_FALSE(rows.contains("T2"));
}

// A product below its minimum in some warehouse of the group, within the chosen lines, adds a
// row of its minimum; one with no stock row in the group adds none.
TEST_F(SuggestedOrderFixture, MinimumsFollowTheGroupAndTheLines)
{
    groupOfBoth();
    const struct {
        QString mat;
        int linea;
        double alm1, alm2;
        bool todas, linea1;
    } cases[] = {
        {"N1", 1, 20, 5, true, true},
        {"N2", 2, 3, 0, true, false},
        {"N3", 1, 20, 20, false, false},
        {"N4", 1, 0, 0, false, false},
    };
    for (const auto& c : cases) {
        product(c.mat, 10, c.linea);
        presentation(c.mat, "CB" + c.mat, 1);
        // A zero makes no movement at all, so N4 stands for a product without a stock row and not
        // for one whose stock is 0.
        if (c.alm1 != 0)
            move("ALM1", c.mat, 2, c.alm1);
        if (c.alm2 != 0)
            move("ALM2", c.mat, 2, c.alm2);
    }
    for (const QString lineas : {"", "1"}) {
        const auto rows = byProduct(generate(*conn, TCategoria::clasifi_All, false, {}, lineas));
        for (const auto& c : cases) {
            const bool added = lineas.isEmpty() ? c.todas : c.linea1;
            EXPECT_EQ(rows.contains(c.mat), added) << c.mat.toStdString() << " lineas " << lineas.toStdString();
            if (added) {
                EXPECT_EQ(rows.value(c.mat).value("cantidadVendida"), "10") << c.mat.toStdString();
            }
        }
    }
}

TEST_F(SuggestedOrderFixture, PackagesFitTheSuggestion)
{
    product("K1");
    for (const auto& [cb, factor] : {std::pair{"K24", 24}, {"K12", 12}, {"K06", 6}, {"K01", 1}})
        presentation("K1", cb, factor, factor * 2);
    product("K2");
    presentation("K2", "TICKET", 1);
    presentation("K2", "R3001", 1);
    product("K3");
    presentation("K3", "K3X4", 4);
    // German writes decimals with a comma. Setting it while fillCB runs checks that figures kept
    // as text still use a point, such as 1.25.
    QLocale::setDefault(QLocale(QLocale::German));
    const struct {
        QString mat;
        QString sugerida;
        // The largest package that fits is taken: 12 goes to K12, and 30 to K24 with 30 / 24 =
        // 1.25, ordered as 1. Halves round to the even number, so 10 / 4 = 2.5 becomes 2 and 14 /
        // 4 = 3.5 becomes 4. The purchase amount is the price of one package, not multiplied by
        // the quantity. K2 ends without a package and gets -1.
        QString cb, xu, pedida, compra;
    } cases[] = {
        {"K1", "12", "K12", "1", "1", "24"},    {"K1", "30", "K24", "1.25", "1", "48"},
        {"K3", "10", "K3X4", "2.5", "2", "10"}, {"K3", "14", "K3X4", "3.5", "4", "10"},
        {"K2", "50", "-1", "", "-1", ""},
    };
    TListMapString rows;
    for (const auto& c : cases)
        rows << TMapString{{"PRODUCTO", c.mat}, {"cantidadSugerida", c.sugerida}};
    TPED_SUG_BUSINESS::fillCB(rows, *conn);
    QLocale::setDefault(QLocale::c());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(rows[i].value("CB"), c.cb) << i;
        EXPECT_EQ(rows[i].value("cantidadSugeridaXU"), c.xu) << i;
        EXPECT_EQ(rows[i].value("cantidadPedida"), c.pedida) << i;
        EXPECT_EQ(rows[i].value("importeCompra"), c.compra) << i;
    }
    // fillCB does not add these two keys, and the insert of the lines fails when one is missing.
    for (TMapString& r : rows)
        r.insert({{"cantidadVendida", "1"}, {"cantidadInvParcial", "0"}});
    order(5, 1);
    TPED_SUG_BUSINESS::saveDetailPS(5, 0, rows, *conn);
    // The separate read finds nothing until the commit below, because saveDetailPS leaves the
    // commit to its caller. Afterwards both K3X4 rows of the same call are there, and the K2 row
    // without a package is not.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PEDIDO_SUG_DET WHERE ID_PEDIDO_SUG=5").toInt(), 0);
    commit();
    EXPECT_EQ(scalar("SELECT LIST(CTRL || ':' || TRIM(CB), ',') FROM PEDIDO_SUG_DET WHERE ID_PEDIDO_SUG=5").toString(),
              "1:K12,2:K24,3:K3X4,4:K3X4");
}

TEST_F(SuggestedOrderFixture, ChosenProductsAndProductsAlreadyInTheOrder)
{
    for (const QString mat : {"C1", "C2", "C3"}) {
        product(mat);
        presentation(mat, "CB" + mat, 1);
    }
    sale("C1", 5);
    sale("C3", 9);
    TMATERIA c1, c2;
    c1.MATERIAL = "C1";
    c1.COD_BAR = "CBC1";
    c2.MATERIAL = "C2";
    c2.NOMBRE = "PROD C2";
    c2.COD_BAR = "CBC2";
    // Chosen products replace the ranking: both come back in the order given despite category A,
    // C3 stays out although it sold the most, and C2 gets a row with 0 sold.
    TListMapString rows = generate(*conn, TCategoria::clasifi_A, false, {c1, c2});
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].value("PRODUCTO"), "C1");
    EXPECT_EQ(rows[0].value("cantidadSugerida"), "5");
    EXPECT_EQ(rows[1].value("PRODUCTO"), "C2");
    EXPECT_EQ(rows[1].value("cantidadVendida"), "0");
    EXPECT_EQ(rows[1].value("CB"), "CBC2");
    TPED_SUG_BUSINESS::fillCB(rows, *conn);
    EXPECT_EQ(rows[0].value("CB"), "CBC1");
    EXPECT_EQ(rows[1].value("cantidadPedida"), "0");

    order(9, 1);
    line(9, 1, "C1", "CBC1", 3);
    const TListMapString repetidos = TPED_SUG_BUSINESS::saveDetailPS(9, 1, rows, *conn);
    ASSERT_EQ(repetidos.size(), 1);
    EXPECT_EQ(repetidos[0], (TMapString{{"C1", "PRES CBC1"}}));
    EXPECT_EQ(DAO::getLastCtrl(9, *conn), 2);

    // The line filter is a list of numbers such as "1". Other text has to end in an error; its
    // wording is left open.
    EXPECT_NE(errorOf([&] { generate(*conn, TCategoria::clasifi_All, false, {}, "1) OR (1=1"); }), "(no error)");
}

}  // namespace

// The server ends the order screen's attachment while an order of three lines is shown; deleting
// two of them meets the loss and says so, the lines stay as stored, the lines are shown again at
// once and the next try deletes exactly the two.
TEST(SuggestedOrderOnServer, DeletingLinesWhenTheServerEndedTheScreensAttachmentDeletesThemWholeOnTheNextTry)
{
    if (!TestServer::installed())
        GTEST_SKIP() << "sin servidor Firebird";
    TestServer server;
    const QString path = server.freshCompany("pedido_sug_servidor");
    execCommitted(path, "INSERT INTO PEDIDO_SUG (ID_PEDIDO_SUG, FEC_INICIAL, FEC_FINAL, CATEGORIA, FEC_MOV, STATUS, "
                        "NUMDIASCUBIERTOS, FECHACUBIERTA) VALUES (7, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP, '0', "
                        "CURRENT_TIMESTAMP, 1, 7, CURRENT_TIMESTAMP)");
    for (int ctrl = 1; ctrl <= 3; ++ctrl)
        execCommitted(path,
                      "INSERT INTO PEDIDO_SUG_DET (ID_PEDIDO_SUG, CTRL, MATERIAL, CB, CANTIDAD_PED) VALUES "
                      "(7, :C, 'P1', 'CB1', 2)",
                      {{"C", ctrl}});
    // Reads what is committed, apart from the screen's connection, so it works while that
    // connection is lost. The inner query sorts the numbers because LIST alone promises no order.
    const auto stored = [&] {
        return readCommitted(path, "SELECT LIST(CTRL) FROM (SELECT CTRL FROM PEDIDO_SUG_DET ORDER BY CTRL)").toString();
    };
    TCON_DB condb(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    TPedSugAdmin admin(condb, {"ADMIN", "ALM1", {}});
    admin.abrir();
    ASSERT_EQ(admin.idPedido(), 7);
    db::Query lines;
    admin.showPedidoSug(lines, false, "CTRL");
    server.endAttachments(path);

    // Deleting reports its failure with the same prefix as saving, followed by the text for a lost
    // server.
    EXPECT_EQ(errorOf([&] { admin.borrarLineas({1, 2}); }), "Error Save PS:" + db::kNoServer);
    db::endLostTransactions();  // as the screen's failure helper does
    EXPECT_EQ(stored(), "1,2,3");
    EXPECT_EQ(errorOf([&] { admin.showPedidoSug(lines, false, "CTRL"); }), "(no error)");
    lines.last();
    EXPECT_EQ(lines.recordCount(), 3);
    EXPECT_EQ(errorOf([&] { admin.borrarLineas({1, 2}); }), "(no error)");
    EXPECT_EQ(stored(), "3");
}

// The keys a suggested order loads (CARGA_CLAVES into TMP_CLAVES) to read its products' stock and
// packages are read back in the same transaction, never the user's work. The server ends that
// attachment after a load: the next generation says at most once that the server was lost (the
// screens' failure helper ends the loss), and the one after gives the same rows.
TEST(SuggestedOrderOnServer, KeysLoadedBeforeTheServerEndedTheAttachmentAreNeverToldAsLostWork)
{
    if (!TestServer::installed())
        GTEST_SKIP() << "sin servidor Firebird";
    TestServer server;
    const QString path = server.freshCompany("pedido_sug_claves");
    execCommitted(path, "INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES "
                        "('PARAM_IDS_ALMACENES_EXISTENCIAS', 'WS', '\"ALM1\"')");
    // Everything is stored through committed statements of their own, so the data is there for
    // conn and survives the end of its attachment.
    for (const QString mat : {"K1", "K2"}) {
        execCommitted(path, "INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE) VALUES (1, :M, :M)", {{"M", mat}});
        execCommitted(path,
                      "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, STATUS, P_COMPRA, UNIDAD) "
                      "VALUES (1, :M, :CB, :M, 6, 1, 10, 1)",
                      {{"M", mat}, {"CB", mat + "X6"}});
    }
    for (const auto& [folio, mat, quantity] : {std::tuple{1, "K1", 30}, {2, "K2", 12}}) {
        execCommitted(path,
                      "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, TOTAL, FECHA, STATUS, ORIGEN, CLIENTE, USUARIO, "
                      "FOLIO_SAL, FAC_ALM) VALUES (1, 2, 'A', :F, 1, :D, 0, 'N', 1, 'ADMIN', :F, 'ALM1')",
                      {{"F", folio}, {"D", SuggestedOrderFixture::END.addDays(-1)}});
        execCommitted(path,
                      "INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, NOMBRE, CANTIDAD, PRECIO, IVA, "
                      "TOTALMIVA, FACTOR_CONV, CB, CVE_UNIDAD) VALUES (1, 2, 'A', :F, 1, :M, :M, :Q, 1, 0, 1, 1, "
                      "'X', 1)",
                      {{"F", folio}, {"M", mat}, {"Q", quantity}});
    }
    TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    // One full generation, stock first and then packages, so that a repeat goes through both uses
    // of the loaded keys.
    const auto order = [&] {
        TListMapString rows = generate(conn);
        TPED_SUG_BUSINESS::fillCB(rows, conn);
        return rows;
    };
    const TListMapString first = order();
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(first[0].value("CB"), "K1X6");
    // Ends every attachment to the database except the one running this statement, and with it the
    // one conn holds.
    execCommitted(path, "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION");

    QStringList said;
    TListMapString again;
    // Stops at the first success. Three tries leave room for repeated failures to show up in said,
    // where more than one fails the test.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QString failure = errorOf([&] { again = order(); });
        db::endLostTransactions();
        if (failure == "(no error)")
            break;
        said << failure;
    }
    EXPECT_LE(said.size(), 1) << said.join(" | ").toStdString();
    for (const QString& failure : said)
        EXPECT_EQ(failure, db::kNoServer);
    // Also fails if no try succeeded, since again would then be empty while first has two rows.
    EXPECT_EQ(again, first);
}
