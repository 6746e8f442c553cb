// Times the search of the route picker (the sales of one day still to deliver, up to its first
// page of rows) on the five-year shop, for days spread over its five years, the first in the
// middle of them. The floor, measured in the same run, reads the same day's rows and columns by
// hand: the sales by date, each joined to its extra data, customer and route as it is read.
#include "core/base/TCON_DB.h"
#include "sales/data/SaleLoader.h"
#include "support/ScaleBench.h"
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        const QString path = bench::fiveYearCompany();
        TCON_DB conn(path, bench::kScaleUser, bench::kScalePassword);
        const QDate middle = QDate::currentDate().addDays(-1).addYears(-2).addMonths(-6);
        const QVariantList days{middle, middle.addMonths(-17), middle.addMonths(-29), middle.addMonths(11),
                                middle.addMonths(29)};
        db::Query q;
        bench::ScaleRead picker{
            "selector de ventas de ruta: ventas de un dia por entregar, primera pagina",
            [&](TCON_DB& c, const QVariant& key) {
                SaleLoader::LOAD_VENTAS_FOR_RUTA(q, key.toDate(), key.toDate().addDays(1), 0, 1, c);
                bench::readPage(q);
                q.close();
            },
            [](TCON_DB& c, const QVariant& key) {
                bench::floorRead(c,
                                 "SELECT V.TIPO_DOC,V.FOLIO,V.SERIE,V.FECHA,V.TOTAL,C.NOMBRE,V.ID_RUTA,R.STATUS_RUTA "
                                 "FROM VENTA V JOIN VENTA_EXTRADATA VE ON VE.CIA=V.CIA AND VE.TIPO_DOC=V.TIPO_DOC "
                                 "AND VE.FOLIO=V.FOLIO AND VE.SERIE=V.SERIE LEFT JOIN CLIENTES C ON C.CIA=V.CIA "
                                 "AND C.CLAVE=V.CLIENTE LEFT JOIN RUTA R ON R.ID_RUTA=V.ID_RUTA WHERE V.CIA=1 AND "
                                 "V.FECHA>=:A AND V.FECHA<=:B AND VE.TIPO_ENTREGA=1 AND V.STATUS<>5 AND "
                                 "((V.TIPO_DOC=1 AND V.ORIGEN='N') OR V.TIPO_DOC=2) AND V.ID_RUTA IS NULL "
                                 "ORDER BY V.FECHA,V.FOLIO",
                                 {{"A", key.toDate().startOfDay()}, {"B", key.toDate().addDays(1).startOfDay()}});
            },
            200, 3};
        bench::measure(conn, picker, days);
        TCON_DB::COMMIT(&conn, true);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
