// The warehouse printouts on the five-year shop: filling the movement card of the busiest product
// over the whole five years, and the stock-count ticket of one warehouse, each against a plain
// indexed SELECT reading the same rows (the columns the printout shows) into memory (target:
// ratio up to 2). The ticket's floor reads price and unit through plain index joins of the
// product's active presentations of factor 1, without choosing the first of them.
// An optional argument names another company database to run on.
#include "core/records/TDATA_GEN.h"
#include "platform/report/ReportBands.h"
#include "reports/print/LogisticsPrintouts.h"
#include "reports/print/StockPrintouts.h"
#include "support/ScaleBench.h"
#include <QGuiApplication>

namespace {

// Every row of the form's detail band, as the printout reads them.
int readDetail(ReportForm& form, const QString& band)
{
    auto* detail = dynamic_cast<rpt::DetailBand*>(form.component()->findBand(band));
    int n = 0;
    for (detail->source->first(); !detail->source->eof(); detail->source->next())
        ++n;
    return n;
}

}  // namespace

int main(int argc, char** argv)
{
    // The printouts measure their text, which needs the fonts of a GUI application.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    try {
        const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : bench::fiveYearCompany();
        const QString busiest = bench::ScaleCompany::busiestProduct(path);
        TCON_DB conn(path, bench::kScaleUser, bench::kScalePassword);
        db::Query q;
        conn.SET_PROPERTIES(q);
        q.setSQL("SELECT MIN(FECHA), MAX(FECHA) FROM MOVALM");
        q.open();
        const QDate first = q.field(0).asDateTime().date();
        const QDate last = q.field(1).asDateTime().date();
        q.close();
        std::printf("impresos de almacen en %s (producto %s; movimientos del %s al %s)\n\n", qPrintable(path),
                    qPrintable(busiest), qPrintable(first.toString("dd/MM/yyyy")),
                    qPrintable(last.toString("dd/MM/yyyy")));

        TDATA_GEN datos;
        datos.CONN = &conn;
        datos.FEC_INI = first;
        datos.FEC_FIN = last;
        int movements = 0;
        bench::ScaleRead card{
            "TFQRMOV_ALM3: tarjeta de movimientos del producto de mas movimiento en cinco anios",
            [&](TCON_DB&, const QVariant& key) {
                datos.PRODUCTO = key.toString();
                datos.ALM = "ALM1";
                TFQRMOV_ALM3 form;
                form.PRINT_RPT(datos);
                movements = int(dynamic_cast<rpt::StringsBand*>(form.component()->findBand("QRSBMOV"))->items.size());
            },
            [&](TCON_DB& c, const QVariant& key) {
                bench::floorRead(c,
                                 "SELECT M.FECHA,M.STATUS,M.CANTIDAD,M.ORDEN,M.VALE,M.UNIDADES FROM MOVALM M WHERE "
                                 "M.CIA=1 AND M.MATERIAL=:P AND M.ALMACEN='ALM1' AND M.FECHA>=:A AND M.FECHA<:B ORDER BY "
                                 "M.FECHA",
                                 {{"P", key}, {"A", first.startOfDay()}, {"B", last.addDays(1).startOfDay()}},
                                 100000000);
            },
            1e9, 2};
        bench::measure(conn, card, {busiest});
        std::printf("  movimientos de la tarjeta: %d\n", movements);

        int rows = 0;
        bench::ScaleRead ticket{
            "TFQRINVENTICKET: ticket de existencias de un almacen",
            [&](TCON_DB&, const QVariant& key) {
                datos.ALM = key.toString();
                datos.INDICE_CLAS = -1;
                datos.VARGEN = 0;
                TFQRINVENTICKET form;
                form.PRINT_RPT(datos);
                rows = readDetail(form, "QRBDETAIL");
            },
            [](TCON_DB& c, const QVariant& key) {
                bench::floorRead(c,
                                 "SELECT E.MATERIAL,PG.NOMBRE,U.DESCRIPCION,MA.P_V_MOST,E.FINAL/MA.FACTOR_CONV FROM "
                                 "EXISTENCIA E JOIN PRODUCTO_GRAL PG ON PG.CIA=E.CIA AND PG.MATERIAL=E.MATERIAL LEFT "
                                 "JOIN MATERIA MA ON MA.CIA=E.CIA AND MA.MATERIAL=E.MATERIAL AND MA.STATUS=1 AND "
                                 "MA.FACTOR_CONV=1 LEFT JOIN UNIDAD U ON U.CVE_UNIDAD=MA.UNIDAD WHERE E.CIA=1 AND "
                                 "E.ALMACEN=:A ORDER BY PG.NOMBRE",
                                 {{"A", key}}, 100000000);
            },
            1e9, 2};
        bench::measure(conn, ticket, {"ALM1"});
        std::printf("  renglones del ticket: %d\n", rows);
        TCON_DB::COMMIT(&conn, true);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
