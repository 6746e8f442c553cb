// The received-payments query on the five-year shop: the time to its first page with the total
// (LIMPORTE), credit payments of every document kind by collection date, for the last month and
// for the five years, against its floor: a plain indexed SELECT of the same first page plus a
// plain SUM of the same rows.
#include "finance/rules/ReceivedPayments.h"
#include "support/ScaleBench.h"
#include <QCoreApplication>

namespace {

QDate lastCollection(TCON_DB& conn)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT MAX(FECHA_COB) FROM PAGOS WHERE CIA = 1 AND FAC_ALM = 'ALM1'");
    q.open();
    return q.field(0).value().toDateTime().date();
}

ReceivedPayments::Filter filterOf(const QVariant& key)
{
    const QStringList days = key.toString().split('|');
    ReceivedPayments::Filter f;
    f.from = QDate::fromString(days[0], Qt::ISODate);
    f.to = QDate::fromString(days[1], Qt::ISODate);
    f.documents = ReceivedPayments::TODOS;
    f.credit = true;
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        const QString path = bench::fiveYearCompany();
        TCON_DB conn(path, bench::kScaleUser, bench::kScalePassword);
        const QDate end = lastCollection(conn);
        std::printf("consulta de pagos recibidos en la empresa de cinco anios (hasta %s)\n\n",
                    qPrintable(end.toString("dd/MM/yyyy")));
        ReceivedPayments query(conn, 1, "ALM1");
        db::Query rows;
        const auto program = [&](TCON_DB&, const QVariant& key) {
            query.BBCONSULTARClick(filterOf(key), rows);
            bench::readPage(rows);
            rows.close();
        };
        const auto floor = [](TCON_DB& c, const QVariant& key) {
            const ReceivedPayments::Filter f = filterOf(key);
            const QVariantMap params{{"VF1", QDateTime(f.from, QTime(0, 0))},
                                     {"VF2", QDateTime(f.to.addDays(1), QTime(0, 0))}};
            bench::floorRead(c,
                             "SELECT P.IMPORTE, P.FECHA_COB, P.FOLIO, C.CLIENTE FROM PAGOS P JOIN CARTERA C "
                             "ON C.CIA = P.CIA AND C.TIPO_DOC = P.TIPO_DOC AND C.SERIE = P.SERIE AND C.FOLIO = P.FOLIO "
                             "WHERE P.CIA = 1 AND P.FAC_ALM = 'ALM1' AND P.FECHA_COB >= :VF1 AND P.FECHA_COB < :VF2 "
                             "AND P.TIPO_MOV = 2 AND C.TIPO_PAGO = 1",
                             params);
            bench::floorRead(c,
                             "SELECT SUM(P.IMPORTE) FROM PAGOS P JOIN CARTERA C ON C.CIA = P.CIA "
                             "AND C.TIPO_DOC = P.TIPO_DOC AND C.SERIE = P.SERIE AND C.FOLIO = P.FOLIO "
                             "WHERE P.CIA = 1 AND P.FAC_ALM = 'ALM1' AND P.FECHA_COB >= :VF1 AND P.FECHA_COB < :VF2 "
                             "AND P.TIPO_MOV = 2 AND C.TIPO_PAGO = 1",
                             params, 1);
        };
        const QString last = end.toString(Qt::ISODate);
        bench::measure(conn, {"pagos recibidos de un mes: primera pagina e importe", program, floor, 200, 2},
                       {end.addMonths(-1).addDays(1).toString(Qt::ISODate) + "|" + last});
        bench::measure(conn, {"pagos recibidos de cinco anios: primera pagina e importe", program, floor, 200, 2},
                       {end.addYears(-5).toString(Qt::ISODate) + "|" + last});
        TCON_DB::COMMIT(&conn, true);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
