// The e-invoicing administration list on the five-year shop: the time to the first page of the
// invoices with their stored CFDI and payments, for "TODAS LAS NOTAS ..." over one month and for
// "NOTAS SIN TIMBRAR ..." over the five years, against its floor: the same page's documents with
// their CFDI, receivable and customer read by hand. Then the total of the listed invoices the
// invoice tab shows, against a SUM by hand of the same documents.
#include "einvoice_admin/data/TCOMPROBANTE.h"
#include "support/ScaleBench.h"
#include <QCoreApplication>

namespace {

QDate lastInvoice(TCON_DB& conn)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT MAX(FECHA) FROM VENTA WHERE CIA = 1 AND TIPO_DOC = 1");
    q.open();
    return q.field(0).value().toDateTime().date();
}

// A key: the customer filter and the two days, "cliente|yyyy-mm-dd|yyyy-mm-dd".
TCOMPROBANTE::Filtro filterOf(const QVariant& key)
{
    const QStringList parts = key.toString().split('|');
    TCOMPROBANTE::Filtro f;
    f.cia = 1;
    f.tipoDoc = 1;
    f.cliente = parts[0].toInt();
    f.desde = QDate::fromString(parts[1], Qt::ISODate);
    f.hasta = QDate::fromString(parts[2], Qt::ISODate);
    return f;
}

QVariant keyOf(int cliente, const QDate& from, const QDate& to)
{
    return QString::number(cliente) + "|" + from.toString(Qt::ISODate) + "|" + to.toString(Qt::ISODate);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        const QString path = bench::fiveYearCompany();
        TCON_DB conn(path, bench::kScaleUser, bench::kScalePassword);
        const QDate end = lastInvoice(conn);
        std::printf("lista de administracion de CFDI en la empresa de cinco anios (hasta %s)\n\n",
                    qPrintable(end.toString("dd/MM/yyyy")));
        TCOMPROBANTE list(conn);
        const auto page = [&](TCON_DB&, const QVariant& key) {
            bench::readPage(list.CONSULTA_NOTASREMXCLI(filterOf(key)));
        };
        const auto total = [&](TCON_DB&, const QVariant& key) { list.getImporteToFac(filterOf(key)); };
        // The same rows read by hand: the page's documents with their stored CFDI, and for the
        // page's rows their receivable and customer; the total over the documents and their CFDI.
        const auto plain = [](const QString& columns, const QString& joins, const QString& order) {
            return [columns, joins, order](TCON_DB& c, const QVariant& key) {
                const TCOMPROBANTE::Filtro f = filterOf(key);
                QString sql = "SELECT " + columns
                              + " FROM VENTA C LEFT JOIN FAC_ELEC_DATOS F "
                                "ON F.TIPO_CFDI = C.TIPO_DOC AND F.SERIE_FOLIO_REMISION = C.SERIE "
                                "AND F.FOLIO_REMISION = C.FOLIO "
                              + joins
                              + "WHERE C.CIA = 1 AND C.TIPO_DOC = 1 "
                                "AND C.FECHA >= :VF1 AND C.FECHA < :VF2 ";
                if (f.cliente == TCOMPROBANTE::kSIN_TIMBRAR)
                    sql += "AND C.STATUS = 0 AND F.UUID IS NULL ";
                bench::floorRead(
                    c, sql + order,
                    {{"VF1", QDateTime(f.desde, QTime(0, 0))}, {"VF2", QDateTime(f.hasta.addDays(1), QTime(0, 0))}});
            };
        };
        const auto pageFloor = plain("C.SERIE, C.FOLIO, C.FECHA, C.CLIENTE, C.TOTAL, C.STATUS, F.UUID, F.STATUS, "
                                     "CA.PAGADO, CL.NOMBRE",
                                     "LEFT JOIN CARTERA CA ON CA.CIA = C.CIA AND CA.TIPO_DOC = C.TIPO_DOC "
                                     "AND CA.SERIE = C.SERIE AND CA.FOLIO = C.FOLIO LEFT JOIN CLIENTES CL "
                                     "ON CL.CIA = C.CIA AND CL.CLAVE = C.CLIENTE ",
                                     "ORDER BY C.FOLIO DESC");
        const auto totalFloor = plain("SUM(C.TOTAL)", QString(), QString());
        // The last month first, then one month of each earlier year.
        QVariantList months;
        for (int year = 0; year < 5; ++year) {
            const QDate last = end.addYears(-year);
            months << keyOf(TCOMPROBANTE::kTODAS, last.addMonths(-1).addDays(1), last);
        }
        const QVariantList fiveYears{keyOf(TCOMPROBANTE::kSIN_TIMBRAR, end.addYears(-5), end)};
        bench::measure(conn, {"todas las notas de un mes: primera pagina", page, pageFloor, 200, 1e9}, months);
        bench::measure(conn, {"notas sin timbrar de cinco anios: primera pagina", page, pageFloor, 200, 1e9},
                       fiveYears);
        // The invoice tab also shows the total of the listed invoices.
        bench::measure(conn, {"todas las notas de un mes: importe de las facturas", total, totalFloor, 200, 1e9},
                       months);
        bench::measure(conn, {"notas sin timbrar de cinco anios: importe de las facturas", total, totalFloor, 200, 1e9},
                       fiveYears);
        TCON_DB::COMMIT(&conn, true);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
