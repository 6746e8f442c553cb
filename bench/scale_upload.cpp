// The sales upload's choice of what to send (GET_VENTAS_TO_SEND_CURRENTLY) on the five-year
// shop: a million sales of which the last 200 are unsent, with the last run's date one day
// back (the first key) and then 19 dates drawn from the last three months. The floor reads the
// same rows, the latest sales, by the sale date's index.
#include "support/ScaleBench.h"
#include "sync/rules/TWEB_PROCCES.h"
#include <QRandomGenerator>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        const QString path = bench::fiveYearCompany();
        TCON_DB conn(path, bench::kScaleUser, bench::kScalePassword);
        db::Query q;
        conn.SET_PROPERTIES(q);
        q.setSQL("SELECT MIN(FECHA), COUNT(*) FROM VENTA WHERE ID_TRANS_WEB IS NULL");
        q.open();
        const QDateTime since = q.field(0).asDateTime();
        std::printf("subida de ventas en la empresa de cinco anios: %d ventas sin enviar desde %s\n\n",
                    q.field(1).asInt(), qPrintable(since.toString("dd/MM/yyyy hh:mm")));
        q.close();
        const QDate end = QDate::currentDate().addDays(-1);
        QVariantList keys{QDateTime(end, QTime(0, 0))};
        QRandomGenerator rng(44);
        while (keys.size() < 20)
            keys << QDateTime(end.addDays(-rng.bounded(90)), QTime(0, 0));
        int found = 0;
        bench::ScaleRead upload{
            "ventas por enviar al servicio central (GET_VENTAS_TO_SEND_CURRENTLY)",
            [&](TCON_DB& c, const QVariant& key) {
                found = int(TWEB_PROCCES::GET_VENTAS_TO_SEND_CURRENTLY(c, key.toDateTime(), "ALM1").size());
            },
            [&](TCON_DB& c, const QVariant&) {
                bench::floorRead(c, "SELECT FECHA_MOD, TIPO_DOC, FOLIO, SERIE FROM VENTA WHERE FECHA >= :VDESDE",
                                 {{"VDESDE", since}}, 1000);
            }};
        bench::measure(conn, upload, keys);
        std::printf("  ventas elegidas en la ultima lectura: %d\n", found);
        TCON_DB::COMMIT(&conn, true);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
