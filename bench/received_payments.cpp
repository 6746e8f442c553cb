// The received-payments query on the five-year shop: the time to its first page with the total
// (LIMPORTE), credit payments of every document kind by collection date, for the last month and
// for the five years, against its floor: the same first page with the columns the grid shows,
// and the same total, each read by hand through the best plan.
#include "core/base/SummaryPeriod.h"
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
        // The floor reads the same page and total by hand: over a year or more the warehouse's
        // collections walked in folio order by their index, each with its receivable, and the
        // page's names; the total from the monthly summaries and the days around them.
        const auto floor = [](TCON_DB& c, const QVariant& key) {
            const ReceivedPayments::Filter f = filterOf(key);
            const SummaryPeriod period = SummaryPeriod::of(f.from, f.to);
            const QString order =
                period.firstMonth.addMonths(12) <= period.endMonth
                    ? "PLAN JOIN (P ORDER IDX_PAGOS_COBRO_FOLIO, C INDEX (IDX_CARTERA_DOC_FOLIO)) ORDER BY P.FOLIO"
                    : "ORDER BY P.FOLIO";
            bench::floorRead(
                c,
                "SELECT X.IMPORTE, X.FECHA_COB, X.TIPO_DOC, X.SERIE, X.FOLIO, X.CLIENTE, CL.NOMBRE, "
                "V.TOTAL, V.FACTURA, F.UUID, B.DESCRIPCION FROM (SELECT P.*, C.CLIENTE FROM PAGOS P "
                "JOIN CARTERA C ON C.CIA = P.CIA AND C.TIPO_DOC = P.TIPO_DOC AND C.SERIE = P.SERIE "
                "AND C.FOLIO = P.FOLIO AND C.FAC_ALM = P.FAC_ALM WHERE P.CIA = 1 AND P.FAC_ALM = 'ALM1' "
                "AND P.TIPO_MOV = 2 AND P.TIPO_DOC IN (1, 2) AND P.FECHA_COB >= :VF1 "
                "AND P.FECHA_COB < :VF2 AND C.TIPO_PAGO = 1 "
                    + order
                    + ") X "
                      "LEFT JOIN VENTA V ON V.CIA = X.CIA AND V.TIPO_DOC = X.TIPO_DOC AND V.SERIE = X.SERIE "
                      "AND V.FOLIO = X.FOLIO LEFT JOIN FAC_ELEC_DATOS F ON F.TIPO_CFDI = X.TIPO_DOC "
                      "AND F.SERIE_CFDI = X.SERIE AND F.FOLIO_CFDI = X.FOLIO LEFT JOIN CLIENTES CL "
                      "ON CL.CIA = X.CIA AND CL.CLAVE = X.CLIENTE LEFT JOIN BANCOS B ON B.ID_BANCO = X.ID_BANCO",
                {{"VF1", period.from}, {"VF2", period.to}});
            bench::floorRead(c,
                             "SELECT SUM(X.IMPORTE) FROM (SELECT P.IMPORTE FROM PAGOS P JOIN CARTERA C "
                             "ON C.CIA = P.CIA AND C.TIPO_DOC = P.TIPO_DOC AND C.SERIE = P.SERIE AND C.FOLIO = P.FOLIO "
                             "AND C.FAC_ALM = P.FAC_ALM WHERE P.CIA = 1 AND P.FAC_ALM = 'ALM1' AND P.TIPO_MOV = 2 "
                             "AND P.TIPO_DOC IN (1, 2) AND C.TIPO_PAGO = 1 AND ((P.FECHA_COB >= :VF1 "
                             "AND P.FECHA_COB < :VM1) OR (P.FECHA_COB >= :VM2 AND P.FECHA_COB < :VF2)) "
                             "UNION ALL SELECT S.IMPORTE FROM RESUMEN_COBRO S WHERE S.CIA = 1 AND S.FAC_ALM = 'ALM1' "
                             "AND S.MES >= :VMES1 AND S.MES < :VMES2 AND S.TIPO_DOC IN (1, 2) AND S.TIPO_PAGO = 1) X",
                             {{"VF1", period.from},
                              {"VF2", period.to},
                              {"VM1", period.monthsFrom()},
                              {"VM2", period.monthsTo()},
                              {"VMES1", period.firstMonth},
                              {"VMES2", period.endMonth}},
                             1);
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
