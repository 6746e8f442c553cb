// Times the search of the route picker (the sales of one day still to deliver, up to its first
// page of rows) on five years of one shop: 1,000,000 sale documents over 1,826 days with their
// extra data. The floor, measured in the same run, is a plain read of the same day's rows of
// VENTA by date. The data set is generated once from a fixed seed and kept in the build tree
// (route_picker.fdb in the working folder).
#include "core/base/TCON_DB.h"
#include "sales/data/SaleLoader.h"
#include "support/BenchSupport.h"
#include <QCoreApplication>
#include <QDir>
#include <cstdio>

namespace {

const char* kUser = "user_name=SYSDBA";
const char* kPassword = "password=masterkey";
constexpr int kDocuments = 1000000;
constexpr int kDays = 1826;
const QDate kFirstDay(2021, 1, 1);

void generate(const QString& path)
{
    TCON_DB conn(path, kUser, kPassword);
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setParamCheck(false);
    q.setSQL("INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE) VALUES (1, 1, 'PUBLICO EN GENERAL')");
    q.exec();
    // Documents spread evenly over the days, every tenth an invoice, one in three delivered by
    // route, one in fifty cancelled; the seed is the document number itself.
    q.setSQL(QString("EXECUTE BLOCK AS DECLARE I INTEGER = 1; DECLARE K SMALLINT; DECLARE S VARCHAR(2); "
                     "BEGIN WHILE (I <= %1) DO BEGIN "
                     "K = IIF(MOD(I, 10) = 0, 1, 2); S = IIF(K = 1, 'F', 'T'); "
                     "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, FECHA, TOTAL, CLIENTE, STATUS, ORIGEN, FOLIO_SAL) "
                     "VALUES (1, :K, :S, :I, DATEADD(CAST(:I AS BIGINT) * %2 * 86400000 / %1 MILLISECOND TO "
                     "TIMESTAMP '%3 00:00:00'), MOD(:I, 997) + 10.5, 1, IIF(MOD(:I, 50) = 0, 5, 1), 'N', :I); "
                     "INSERT INTO VENTA_EXTRADATA (CIA, FOL_SAL, TIPO_DOC, FOLIO, SERIE, TIPO_ENTREGA) "
                     "VALUES (1, :I, :K, :I, :S, IIF(MOD(:I, 3) = 0, 1, 0)); "
                     "I = I + 1; END END")
                     .arg(kDocuments)
                     .arg(kDays)
                     .arg(kFirstDay.toString("yyyy-MM-dd")));
    q.exec();
    TCON_DB::COMMIT(&conn, true);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString path = QDir::current().absoluteFilePath("route_picker.fdb");
    if (!QFile::exists(path)) {
        std::printf("generando %d documentos en %s ...\n", kDocuments, qPrintable(path));
        const bench::Stopwatch watch;
        DbSchema::createCompanyDatabase(path, "masterkey", false, false);
        generate(path);
        std::printf("generado en %.0f s\n", watch.read().wall / 1000);
    }
    TCON_DB conn(path, kUser, kPassword);
    const QDate day = kFirstDay.addDays(kDays / 2);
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
    std::printf("busqueda del selector de ventas de ruta (un dia, primera pagina de %d filas): %.1f ms\n", rows, picker);
    std::printf("lectura simple de las ventas del dia (%d filas): %.1f ms, razon %.2f\n", plainRows, floor,
                floor > 0 ? picker / floor : 0);
    std::printf("meta: menos de 200 ms\n");
    return 0;
}
