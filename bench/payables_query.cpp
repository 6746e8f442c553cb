// The payables query on the five-year shop: the time to the first page of its second tab
// ("TODAS" and "POR VENCER" within 3 days, with the balances per currency) and of its third tab
// for one month, each against its floor: a plain indexed SELECT of the same first page, and for
// the second tab of the same balances per currency (the currency and the third tab's reception
// state are kept on the purchase, so those floors join it).
#include "finance/rules/PayablesQuery.h"
#include "support/ScaleBench.h"
#include <QCoreApplication>

namespace {

QDate lastPurchase(TCON_DB& conn)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT MAX(FECHA) FROM CARTERA_PROV WHERE CIA = 1");
    q.open();
    return q.field(0).value().toDateTime().date();
}

const QString kOpen = "SELECT d.FOLIO, d.CVE_PROV, d.IMPORTE, d.PAGADO, d.FECHA, d.FECHA_VCTO FROM CARTERA_PROV d "
                      "WHERE d.CIA = 1 AND d.STATUS = 0 AND ROUND(d.IMPORTE - d.PAGADO, 2) > 0.01";
const QString kOpenBalances = "SELECT DE.MONEDA, SUM(d.IMPORTE - d.PAGADO) FROM CARTERA_PROV d JOIN DEUDAS DE "
                              "ON DE.CIA = d.CIA AND DE.ID_PROV = d.CVE_PROV AND DE.FACTURA = d.FOLIO "
                              "WHERE d.CIA = 1 AND d.STATUS = 0 AND ROUND(d.IMPORTE - d.PAGADO, 2) > 0.01";

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        const QString path = bench::fiveYearCompany();
        TCON_DB conn(path, bench::kScaleUser, bench::kScalePassword);
        const QDate end = lastPurchase(conn);
        std::printf("consulta de cuentas por pagar en la empresa de cinco anios (hasta %s)\n\n",
                    qPrintable(end.toString("dd/MM/yyyy")));
        PayablesQuery query(conn, 1);
        db::Query rows;

        const auto second = [&](TCON_DB&, const QVariant& key) {
            PayablesQuery::Search search;
            if (key.toString() == "POR VENCER") {
                search.due = PayablesQuery::Due::POR_VENCER;
                search.days = 3;
            }
            query.buscar_facturas(search, "D", rows);
            bench::readPage(rows);
            rows.close();
        };
        const auto secondFloor = [](TCON_DB& c, const QVariant& key) {
            const bool porVencer = key.toString() == "POR VENCER";
            const QString due =
                porVencer ? " AND CAST('NOW' AS DATE) - CAST(d.FECHA_VCTO AS DATE) BETWEEN -4 AND -1" : QString();
            bench::floorRead(c, kOpen + due + (porVencer ? " ORDER BY d.FECHA_VCTO" : ""), {});
            bench::floorRead(c, kOpenBalances + due + " GROUP BY DE.MONEDA", {});
        };
        bench::measure(conn, {"segunda pestania, TODAS: primera pagina y saldos", second, secondFloor, 200, 2},
                       {"TODAS"});
        bench::measure(conn,
                       {"segunda pestania, POR VENCER 3 dias: primera pagina y saldos", second, secondFloor, 200, 2},
                       {"POR VENCER"});

        const auto third = [&](TCON_DB&, const QVariant& key) {
            const QDate first = key.toDate();
            query.facturas(PayablesQuery::Status::TODAS, first, first.addMonths(1).addDays(-1), {}, rows);
            bench::readPage(rows);
            rows.close();
        };
        const auto thirdFloor = [](TCON_DB& c, const QVariant& key) {
            const QDate first = key.toDate();
            bench::floorRead(
                c,
                "SELECT d.FOLIO, d.CVE_PROV, d.IMPORTE, d.PAGADO, d.FECHA, DE.STATUS_FISICO FROM CARTERA_PROV d "
                "JOIN DEUDAS DE ON DE.CIA = d.CIA AND DE.ID_PROV = d.CVE_PROV AND DE.FACTURA = d.FOLIO "
                "WHERE d.CIA = 1 AND d.FECHA >= :VF1 AND d.FECHA < :VF2 ORDER BY d.FECHA_DOCTO DESC",
                {{"VF1", QDateTime(first, QTime(0, 0))}, {"VF2", QDateTime(first.addMonths(1), QTime(0, 0))}});
        };
        bench::measure(conn, {"tercera pestania, un mes: primera pagina", third, thirdFloor, 200, 2},
                       {QDate(end.year(), end.month(), 1)});
        TCON_DB::COMMIT(&conn, true);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
