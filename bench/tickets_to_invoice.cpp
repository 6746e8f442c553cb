// The ticket grids of the two ticket invoicing screens on the five-year shop: the first page of
// "TICKETS A FACTURAR" with "Mostrar todos" and of the search of "FACTURAS CON TICKETS", both
// over a range of 20,000 ticket folios of the main warehouse, against the floor of a plain
// indexed SELECT of the first page of those receivables. Target: under 200 ms each.
#include "einvoice_admin/data/TTICKETSFACDAO.h"
#include "support/ScaleBench.h"
#include <QCoreApplication>

namespace {

const QString kWarehouse = "ALM1";
constexpr int kRange = 20000;

int lastTicket(TCON_DB& conn)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT MAX(FOLIO) FROM CARTERA WHERE CIA=1 AND TIPO_DOC=2 AND SERIE='0'");
    q.open();
    return q.field(0).value().toInt();
}

TTIPO_SELECCION rangeOf(const QVariant& key)
{
    TTIPO_SELECCION range;
    range.typeSelec = selec_rango;
    range.TICK_INI = key.toInt();
    range.TICK_FIN = key.toInt() + kRange - 1;
    return range;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        const QString path = bench::fiveYearCompany();
        TCON_DB conn(path, bench::kScaleUser, bench::kScalePassword);
        const int last = lastTicket(conn);
        // The newest 20,000 folios, and 20,000 of the first year.
        const QVariantList keys{last - kRange + 1, last / 10};
        std::printf("tickets de %d folios en la empresa de cinco anios (ultimo folio %d)\n\n", kRange, last);

        const auto floor = [](TCON_DB& c, const QVariant& key) {
            const TTIPO_SELECCION range = rangeOf(key);
            bench::floorRead(c,
                             "SELECT * FROM CARTERA WHERE CIA=1 AND TIPO_DOC=2 AND SERIE='0' AND FOLIO BETWEEN :I AND "
                             ":F AND FAC_ALM=:A AND STATUS=0 ORDER BY FOLIO",
                             {{"I", range.TICK_INI}, {"F", range.TICK_FIN}, {"A", kWarehouse}});
        };
        db::Query rows;
        const auto automatic = [&](TCON_DB& c, const QVariant& key) {
            TTICKETSFACDAO::LOCATE_TIKETS_TO_FAC(true, kWarehouse, c, rows, "FOLIO", rangeOf(key));
            bench::readPage(rows);
            rows.close();
        };
        const auto search = [&](TCON_DB& c, const QVariant& key) {
            const TTIPO_SELECCION range = rangeOf(key);
            TTICKETSFACDAO::LOCATE_TIKETS(rows, c, 1, kWarehouse, range.TICK_INI, range.TICK_FIN, "FOLIO");
            bench::readPage(rows);
            rows.close();
        };
        bench::measure(conn, {"TICKETS A FACTURAR, mostrar todos: primera pagina", automatic, floor, 200, 1e9}, keys);
        bench::measure(conn, {"FACTURAS CON TICKETS, busqueda: primera pagina", search, floor, 200, 1e9}, keys);
        TCON_DB::COMMIT(&conn, true);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
