// The cash cut on the five-year shop: one till's last day is opened again (its rows without a
// cut, its cut row removed), then the generation screen's work on it is timed: the open day's
// breakdowns by payment type and its totals, the generation (number, stamp, amounts read back,
// cut row, petty cash) and the data of the cut's "IMPUESTOS" printout. The floor is one plain
// indexed SELECT of the same day's payment rows and one of their lines, best of five.
// It works on a copy of the shop, made first, as it writes.
#include "core/records/TDATA_GEN.h"
#include "reports/print/CashCutPrintouts.h"
#include "sales/data/TCOR_CAJADAO.h"
#include "sales/rules/CashCutGeneration.h"
#include "support/ScaleBench.h"
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

namespace {

const QString kTill = "CAJA1";
const QString kWarehouse = "ALM1";

double scalar(TCON_DB& conn, const QString& sql, const QVariantMap& params = {})
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bind(it.key(), it.value());
    q.open();
    return q.eof() ? 0 : q.field(0).asDouble();
}

void exec(TCON_DB& conn, const QString& sql, const QVariantMap& params)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bind(it.key(), it.value());
    q.exec();
}

int readAll(db::Query& q)
{
    int n = 0;
    for (; !q.eof(); q.next())
        ++n;
    return n;
}

double milliseconds(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    try {
        QTemporaryDir dir;
        const QString path = bench::fiveYearWorkingCopy(dir);
        TCON_DB conn(path, bench::kScaleUser, bench::kScalePassword);

        // The till's last day opened again, so every run starts alike.
        const int last = int(scalar(conn, "SELECT MAX(N_CORTE) FROM CORTE_CAJA WHERE PUNTO_VENTA=:PV", {{"PV", kTill}}));
        exec(conn, "UPDATE PAGOS SET N_CORTE=NULL WHERE N_CORTE=:N", {{"N", last}});
        exec(conn, "DELETE FROM CORTE_CAJA WHERE N_CORTE=:N", {{"N", last}});
        TCON_DB::COMMIT(&conn, false);
        const QString open = " FROM PAGOS P WHERE P.CIA=1 AND P.FAC_ALM=:A AND P.PUNTO_VENTA=:PV AND P.N_CORTE IS NULL";
        const QVariantMap till{{"A", kWarehouse}, {"PV", kTill}};
        std::printf("dia abierto de %s (corte %d): %.0f documentos, %.0f filas de pago, %.0f partidas\n",
                    qPrintable(kTill), last,
                    scalar(conn, "SELECT COUNT(DISTINCT P.TIPO_DOC||'-'||P.SERIE||'-'||P.FOLIO)" + open, till),
                    scalar(conn, "SELECT COUNT(*)" + open, till),
                    scalar(conn, "SELECT COUNT(*) FROM FAC_DET F JOIN PAGOS P ON F.CIA=P.CIA AND F.TIPO_DOC=P.TIPO_DOC "
                                 "AND F.SERIE=P.SERIE AND F.FOLIO=P.FOLIO WHERE P.CIA=1 AND P.FAC_ALM=:A "
                                 "AND P.PUNTO_VENTA=:PV AND P.N_CORTE IS NULL AND P.TIPO_MOV=1",
                           till));
        TCON_DB::COMMIT(&conn, false);

        TCON_DB work(path, bench::kScaleUser, bench::kScalePassword);
        TCON_DB generation(path, bench::kScaleUser, bench::kScalePassword);
        CashCutGeneration cuts(work, 1, kWarehouse);
        db::Query breakdown;
        work.SET_PROPERTIES(breakdown);
        CashCutGeneration::Amounts shown;
        const double totals = milliseconds([&] {
            for (int selection : {1, 2, 3}) {
                TCOR_CAJADAO::CREATE_CC_DETAIL(breakdown, 1, 0, selection, kWarehouse, kTill, QString());
                readAll(breakdown);
            }
            shown = cuts.amounts(kTill);
        });
        CashCutGeneration::Cut cut;
        const double generate = milliseconds([&] { cut = cuts.generate(kTill, generation); });
        TMapString report{{"NC", QString::number(cut.number)}, {"FECHA_CC", "0/0/0"}};
        TMapString settings;
        TDATA_GEN datos;
        datos.CONN = &work;
        datos.VCIA = 1;
        datos.NUM_CC = cut.number;
        datos.ALM = kWarehouse;
        datos.PARAMS_R = &report;
        datos.PARAMS_S = &settings;
        const double taxes = milliseconds([&] {
            TFCOR_CAJA_CONTA form;
            form.PRINT_RPT(datos);
        });

        const double floor = bench::bestMilliseconds(5, [&] {
            db::Query q;
            conn.SET_PROPERTIES(q);
            q.setSQL("SELECT P.* FROM PAGOS P WHERE P.N_CORTE=:N");
            q.bind("N", cut.number);
            q.open();
            readAll(q);
            q.close();
            q.setSQL("SELECT F.* FROM PAGOS P JOIN FAC_DET F ON F.CIA=P.CIA AND F.TIPO_DOC=P.TIPO_DOC "
                     "AND F.SERIE=P.SERIE AND F.FOLIO=P.FOLIO WHERE P.N_CORTE=:N AND P.TIPO_MOV=1");
            q.bind("N", cut.number);
            q.open();
            readAll(q);
        });
        const double all = totals + generate + taxes;
        std::printf("corte %d: CONTADO %.2f CREDITO %.2f IMPORTE %.2f (mostrado antes %.2f)\n", cut.number,
                    cut.amounts.CONTADO, cut.amounts.CREDITO, cut.amounts.IMPORTE(), shown.IMPORTE());
        std::printf("  desgloses y totales del dia abierto: %8.2f ms\n", totals);
        std::printf("  generacion:                          %8.2f ms\n", generate);
        std::printf("  datos de IMPUESTOS del corte:        %8.2f ms\n", taxes);
        std::printf("  en total:                            %8.2f ms\n", all);
        std::printf("  piso (pagos y partidas del dia):     %8.2f ms  razon %.2f\n", floor, all / std::max(floor, 0.1));
        std::printf("  meta: menos de 1000 ms en total: %s\n", all < 1000 ? "CUMPLE" : "NO CUMPLE");
        TCON_DB::COMMIT(&work, true);
        TCON_DB::COMMIT(&generation, true);
        TCON_DB::COMMIT(&conn, true);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
