// Times the search of the route picker (the sales of one day still to deliver, up to its first
// page of rows) on the five-year shop, for a day in the middle of its five years. The floor,
// measured in the same run, is a plain read of the same day's rows of VENTA by date.
#include "core/base/TCON_DB.h"
#include "sales/data/SaleLoader.h"
#include "support/ScaleBench.h"
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString path = bench::fiveYearCompany();
    TCON_DB conn(path, bench::kScaleUser, bench::kScalePassword);
    const QDate day = QDate::currentDate().addDays(-1).addYears(-2).addMonths(-6);
    int rows = 0;
    const double picker = bench::bestMilliseconds(5, [&] {
        db::Query q;
        SaleLoader::LOAD_VENTAS_FOR_RUTA(q, day, day.addDays(1), 0, 1, conn);
        for (rows = 0; !q.eof() && rows < 100; q.next())
            ++rows;
    });
    int plainRows = 0;
    const double floor = bench::bestMilliseconds(5, [&] {
        db::Query q;
        conn.SET_PROPERTIES(q);
        q.setSQL("SELECT V.TIPO_DOC, V.FOLIO, V.SERIE, V.FECHA, V.TOTAL, V.CLIENTE, V.ID_RUTA FROM VENTA V "
                 "WHERE V.FECHA >= :A AND V.FECHA <= :B ORDER BY V.FECHA");
        q.bind("A", QDateTime(day, QTime(0, 0))).bind("B", QDateTime(day.addDays(1), QTime(0, 0)));
        q.open();
        for (plainRows = 0; !q.eof() && plainRows < 100; q.next())
            ++plainRows;
    });
    std::printf("busqueda del selector de ventas de ruta (un dia, primera pagina de %d filas): %.1f ms\n", rows,
                picker);
    std::printf("lectura simple de las ventas del dia (%d filas): %.1f ms, razon %.2f\n", plainRows, floor,
                floor > 0 ? picker / floor : 0);
    std::printf("meta: menos de 200 ms\n");
    return 0;
}
