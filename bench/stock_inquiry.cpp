// The stock inquiry and the movement report on the five-year shop: the first page of the
// warehouses and of one warehouse's products of the stock inquiry, of one month of movements of
// every product, and of one product's kardex, each against a plain indexed SELECT of the same
// rows and columns, joined as the screen joins them (target under 200 ms); and the valuation of every product at layer
// cost against one plain query reading all open layers (target: ratio up to 3). An optional argument names another
// company database to run on.
#include "inventory/data/StockMovementQuery.h"
#include "inventory/data/TINVENTARIO_DAO.h"
#include "inventory/data/TMOV_ALMDAO.h"
#include "inventory/rules/TINV_BUSS.h"
#include "support/ScaleBench.h"
#include <QRandomGenerator>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : bench::fiveYearCompany();
        const QString busiest = bench::ScaleCompany::busiestProduct(path);
        TCON_DB conn(path, bench::kScaleUser, bench::kScalePassword);
        db::Query q;
        conn.SET_PROPERTIES(q);
        q.setSQL("SELECT MAX(FECHA) FROM MOVALM");
        q.open();
        const QDate last = q.field(0).asDateTime().date();
        q.close();
        q.setSQL("SELECT COUNT(*) FROM PRODUCTO_GRAL");
        q.open();
        const int products = q.field(0).asInt();
        q.close();
        std::printf("consulta de existencias y movimientos en %s (%d productos; ultimo movimiento %s)\n\n",
                    qPrintable(path), products, qPrintable(last.toString("dd/MM/yyyy")));

        db::Query page;
        bench::ScaleRead warehouses{
            "TFinventario: primera pagina de los almacenes",
            [&](TCON_DB& c, const QVariant&) {
                TINVENTARIO_DAO::EXISTENCIA_X_ALMACEN(1, c, page);
                bench::readPage(page);
            },
            [](TCON_DB& c, const QVariant&) {
                bench::floorRead(c,
                                 "SELECT T.ALMACEN,T.FINAL,T.UNIDADES,A.DESCRIPCION FROM (SELECT U.ALMACEN,SUM(U.FINAL) "
                                 "FINAL,SUM(U.UNIDADES) UNIDADES FROM (SELECT S.ALMACEN,S.FINAL,S.UNIDADES FROM "
                                 "EXISTENCIA_SALDO S WHERE S.CIA=1 UNION ALL SELECT D.ALMACEN,D.CANTIDAD,D.UNIDADES "
                                 "FROM EXISTENCIA_MOV D WHERE D.CIA=1) U GROUP BY U.ALMACEN) T LEFT JOIN ALMACEN A "
                                 "ON A.CIA=1 AND A.CLAVE=T.ALMACEN",
                                 {});
            },
            200, 1e9};
        bench::measure(conn, warehouses, {1});

        bench::ScaleRead warehouseProducts{
            "TFinventario: primera pagina de los productos de un almacen (BUSCAR)",
            [&](TCON_DB& c, const QVariant& key) {
                TINVENTARIO_DAO::FIND_INVEN("-1", "-1", key.toString(), c, page, 1);
                bench::readPage(page);
            },
            [](TCON_DB& c, const QVariant& key) {
                bench::floorRead(c,
                                 "SELECT E.ALMACEN,E.MATERIAL,E.FINAL/MA.FACTOR_CONV,E.UNIDADES,M.NOMBRE,U.DESCRIPCION "
                                 "FROM PRODUCTO_GRAL M LEFT JOIN MATERIA MA ON MA.CIA=M.CIA AND "
                                 "MA.MATERIAL=M.MATERIAL AND MA.STATUS=1 LEFT JOIN EXISTENCIA_SALDO E ON "
                                 "E.CIA=M.CIA AND E.ALMACEN=:A AND E.MATERIAL=M.MATERIAL LEFT JOIN UNIDAD U ON "
                                 "U.CVE_UNIDAD=MA.UNIDAD WHERE M.CIA=1 AND MA.MATERIAL IS NOT NULL AND E.MATERIAL IS "
                                 "NOT NULL ORDER BY M.NOMBRE",
                                 {{"A", key}});
            },
            200, 1e9};
        bench::measure(conn, warehouseProducts, {"ALM1", "ALM2"});

        // Months drawn from the five years, the last one first.
        QVariantList months{QDate(last.year(), last.month(), 1)};
        QRandomGenerator rng(54);
        while (months.size() < 10)
            months << QDate(last.year(), last.month(), 1).addMonths(-1 - int(rng.bounded(59)));
        StockMovementQuery movements;
        bench::ScaleRead month{
            "TFmov_gen: primera pagina de un mes, todos los productos y tipos",
            [&](TCON_DB& c, const QVariant& key) {
                movements.inicio = key.toDate();
                movements.fin = key.toDate().addMonths(1).addDays(-1);
                movements.open(page, c);
                bench::readPage(page);
            },
            [](TCON_DB& c, const QVariant& key) {
                bench::floorRead(c,
                                 "SELECT M.*,A.DESCRIPCION,D.DESCRIPCION,P.NOMBRE FROM MOVALM M LEFT JOIN ALMACEN A "
                                 "ON A.CIA=M.CIA AND A.CLAVE=M.ALMACEN LEFT JOIN DESC_MOV D ON D.ID_DES=M.STATUS "
                                 "LEFT JOIN PRODUCTO_GRAL P ON P.CIA=M.CIA AND P.MATERIAL=M.MATERIAL "
                                 "WHERE M.FECHA>=:A AND M.FECHA<:B ORDER BY M.FECHA",
                                 {{"A", QDateTime(key.toDate(), QTime(0, 0))},
                                  {"B", QDateTime(key.toDate().addMonths(1), QTime(0, 0))}});
            },
            200, 1e9};
        bench::measure(conn, month, months);

        bench::ScaleRead monthTotals{"TFmov_gen: totales de entradas y salidas de un mes",
                                     [&](TCON_DB& c, const QVariant& key) {
                                         movements.inicio = key.toDate();
                                         movements.fin = key.toDate().addMonths(1).addDays(-1);
                                         movements.totales(c);
                                     },
                                     [](TCON_DB& c, const QVariant& key) {
                                         bench::floorRead(
                                             c, "SELECT SUM(M.CANTIDAD) FROM MOVALM M WHERE M.FECHA>=:A AND M.FECHA<:B",
                                             {{"A", QDateTime(key.toDate(), QTime(0, 0))},
                                              {"B", QDateTime(key.toDate().addMonths(1), QTime(0, 0))}});
                                     },
                                     200, 1e9};
        bench::measure(conn, monthTotals, months);

        // One product's kardex of the last month: the busiest product, then others at random.
        QVariantList keys{busiest};
        while (keys.size() < 10)
            keys << QString("%1").arg(1 + rng.bounded(products), 6, 10, QChar('0'));
        const QDate from(last.year(), last.month(), 1);
        const QDate to = from.addMonths(1);
        bench::ScaleRead kardex{
            "kardex de un producto en un mes (TFQRMOV_ALM3: GET_ALL_DATA_MOVALM_FROM_PROD)",
            [&](TCON_DB& c, const QVariant& key) {
                TMOV_ALMDAO dao;
                dao.GET_ALL_DATA_MOVALM_FROM_PROD(from, to, key.toString(), "ALM1", c);
            },
            [&](TCON_DB& c, const QVariant& key) {
                // The month's movements, the stock at its end (the stock less what moved after)
                // and the product's presentations.
                bench::floorRead(c,
                                 "SELECT M.FECHA,M.STATUS,M.CANTIDAD,M.ORDEN,M.VALE,M.UNIDADES FROM MOVALM M "
                                 "WHERE M.CIA=1 AND M.MATERIAL=:P AND M.ALMACEN='ALM1' AND M.FECHA>=:A AND "
                                 "M.FECHA<:B ORDER BY M.FECHA",
                                 {{"P", key}, {"A", QDateTime(from, QTime(0, 0))}, {"B", QDateTime(to, QTime(0, 0))}},
                                 1000000);
                bench::floorRead(c,
                                 "SELECT E.FINAL-COALESCE((SELECT SUM(IIF(M.STATUS<20,M.CANTIDAD,-M.CANTIDAD)) "
                                 "FROM MOVALM M WHERE M.CIA=1 AND M.MATERIAL=E.MATERIAL AND M.ALMACEN=E.ALMACEN "
                                 "AND M.FECHA>=:B),0) FROM EXISTENCIA_SALDO E WHERE E.CIA=1 AND E.ALMACEN='ALM1' "
                                 "AND E.MATERIAL=:P",
                                 {{"P", key}, {"B", QDateTime(to, QTime(0, 0))}});
                bench::floorRead(c, "SELECT * FROM MATERIA M WHERE M.MATERIAL=:P AND M.CIA=1", {{"P", key}});
            },
            200, 1e9};
        bench::measure(conn, kardex, keys);

        int valued = 0;
        bench::ScaleRead valuation{
            "valuacion PEPS de todos los productos (PROCESAR_INVENTARIO)",
            [&](TCON_DB& c, const QVariant& key) { valued = TINV_BUSS::PROCESAR_INVENTARIO(c, key.toString()).size(); },
            [](TCON_DB& c, const QVariant& key) {
                bench::floorRead(
                    c,
                    "SELECT DI.PRODUCTO,DI.CANTIDAD_ENT-DI.CANTIDAD_SAL,DI.PRECIO_COMPRA,DI.FECHA_FAC FROM "
                    "DET_INV_PEPS DI WHERE DI.CIA=1 AND DI.ALMACEN=:A AND DI.CANTIDAD_ENT>DI.CANTIDAD_SAL",
                    {{"A", key}}, 100000000);
            },
            10000, 3};
        bench::measure(conn, valuation, {"ALM1"});
        std::printf("  productos valuados: %d\n", valued);
        TCON_DB::COMMIT(&conn, true);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
