/*
 * Checks the query that lists sales documents with their CFDI data, and the sum that goes with it,
 * against a small database filled by plain SQL. The rows are written and committed once for the
 * whole suite; each test then opens its own connection, builds a filter with mayo() and compares
 * what the list returns. The tests only read, so they can share the one database and run in any
 * order.
 */
#include "core/base/TCON_DB.h"
#include "einvoice_admin/data/TCOMPROBANTE.h"
#include "platform/db/Query.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include <gtest/gtest.h>

namespace {

// Invoices around 10/05/2024 of two companies: A-11 stamped (cancellation requested, with its
// log) and on credit, 500 paid, with one payment a payment CFDI covers and one it does not, A-12 a cancelled note,
// A-9 before the first CFDI date.
class ComprobanteList : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        path_ = new QString(TestDb::freshCopy("comprobante"));
        TCON_DB conn(*path_, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        // Only customer 8 gets a row here. Sales A-10 and A-12 belong to customer 9, which has
        // none, and are still expected in the lists.
        for (int cia : {1, 2})
            execSql(conn,
                    "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE, ALIAS_CLIENTE) VALUES (:C, 8, 'FERRETERIA', 'FER')",
                    {{"C", cia}});
        struct Sale {
            int cia, folio, cliente, formaPago, status;
            QDateTime fecha;
            double total;
        };
        // A-10 at 23:00 on the 9th and A-12 at 01:00 on the 11th lie an hour outside 10 May on
        // either side, so a day limit that is off shows up at once. A-13 falls within that day but
        // in company 2.
        const QList<Sale> sales{
            {1, 9, 8, 0, 0, QDateTime(QDate(2023, 12, 20), QTime(9, 0)), 50},
            {1, 10, 9, 0, 0, QDateTime(QDate(2024, 5, 9), QTime(23, 0)), 100},
            {1, 11, 8, 1, 0, QDateTime(QDate(2024, 5, 10), QTime(10, 0)), 1160},
            {1, 12, 9, 0, 5, QDateTime(QDate(2024, 5, 11), QTime(1, 0)), 70},
            {2, 13, 8, 0, 0, QDateTime(QDate(2024, 5, 10), QTime(11, 0)), 90},
        };
        for (const Sale& s : sales)
            execSql(conn,
                    "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, CLIENTE, FORMA_PAGO, STATUS, FECHA, TOTAL) "
                    "VALUES (:C, 1, 'A', :F, :K, :P, :S, :D, :T)",
                    {{"C", s.cia},
                     {"F", s.folio},
                     {"K", s.cliente},
                     {"P", s.formaPago},
                     {"S", s.status},
                     {"D", s.fecha},
                     {"T", s.total}});
        execSql(conn,
                "INSERT INTO FAC_ELEC_DATOS (ID_TRAN, TIPO_CFDI, SERIE_FOLIO_REMISION, FOLIO_REMISION, SERIE_CFDI, "
                "FOLIO_CFDI, UUID, STATUS, TOTAL, LOG_CANCELACION) VALUES (1, 1, 'A', 11, 'A', 11, 'UUID-11', 1, 1160, "
                "'PEDIDA: ERROR EN LOS DATOS')");
        // The 500 paid is the sum of the two payments below, 300 and 200.
        execSql(conn, "INSERT INTO CARTERA (CIA, TIPO_DOC, SERIE, FOLIO, CLIENTE, IMPORTE, PAGADO) "
                      "VALUES (1, 1, 'A', 11, 8, 1160, 500)");
        // FOLIO_PAGO is what sets this payment apart from the next one: PAGOSCFDI is expected to
        // be 300, not 500.
        execSql(conn, "INSERT INTO PAGOS (CIA, TIPO_DOC, SERIE, FOLIO, IMPORTE, TIPO_MOV, FOLIO_PAGO) "
                      "VALUES (1, 1, 'A', 11, 300, 2, 7)");
        execSql(conn,
                "INSERT INTO PAGOS (CIA, TIPO_DOC, SERIE, FOLIO, IMPORTE, TIPO_MOV) VALUES (1, 1, 'A', 11, 200, 2)");
        // The tests read through other connections, which see these rows only once they are
        // committed.
        TCON_DB::COMMIT(&conn, false);
    }
    static void TearDownTestSuite() { delete path_; }

    // Reads from the current row to the end and leaves the query there, so fields of a row must be
    // checked before calling it.
    static QStringList folios(db::Query& q)
    {
        QStringList out;
        for (; !q.eof(); q.next())
            out << q.field("SERIE").asString() + "-" + q.field("FOLIO").asString();
        return out;
    }

    // The dates come from the caller; what is fixed is document type 1 and a first CFDI date of 1
    // January 2024, which shuts out A-9 of 20 December 2023.
    static TCOMPROBANTE::Filtro mayo(int cia, int cliente, QDate desde, QDate hasta)
    {
        TCOMPROBANTE::Filtro f;
        f.cia = cia;
        f.tipoDoc = 1;
        f.cliente = cliente;
        f.desde = desde;
        f.hasta = hasta;
        f.inicioCfdi = TCOMPROBANTE::inicioCfdi("01/01/2024");
        return f;
    }

    // Static because the suite's set-up and tear-down are static; valid between the two.
    static inline QString* path_ = nullptr;
};

// Serves as both ends of a range, so the closing date has to take in its whole day: A-11 is at
// 10:00.
const QDate kDia(2024, 5, 10);

}  // namespace

TEST_F(ComprobanteList, OneDayListsThatDayWholeWithItsCfdiAndCoveredPayments)
{
    TCON_DB conn(*path_, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    TCOMPROBANTE list(conn);
    const auto filtro = mayo(1, TCOMPROBANTE::kTODAS, kDia, kDia);
    db::Query& q = list.CONSULTA_NOTASREMXCLI(filtro);
    EXPECT_EQ(q.field("FOLIO").asInt(), 11);
    EXPECT_DOUBLE_EQ(q.field("PAGOSCFDI").asDouble(), 300);
    EXPECT_EQ(q.field("STAT_CFDI").asString(), "X CANCELAR");
    EXPECT_EQ(q.field("STAT_NOT_REM").asString(), "ACTIVA");
    EXPECT_EQ(q.field("TIPOVENTA").asString(), "CREDITO");
    EXPECT_EQ(q.field("UUID").asString(), "UUID-11");
    EXPECT_EQ(q.field("ALIAS_CLIENTE").asString(), "FER");
    EXPECT_EQ(q.field("LOG_CANCELACION").asString(), "PEDIDA: ERROR EN LOS DATOS");
    EXPECT_DOUBLE_EQ(q.field("PAGADO").asDouble(), 500);
    EXPECT_EQ(folios(q), QStringList{"A-11"});
    // The documents of the hours just outside the day count neither in the list nor in the sum.
    EXPECT_DOUBLE_EQ(list.getImporteToFac(filtro), 1160);
}

TEST_F(ComprobanteList, CustomerClausesCompanyAndFirstCfdiDate)
{
    TCON_DB conn(*path_, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    TCOMPROBANTE list(conn);
    // The range opens before A-9's date, so only the first CFDI date can keep that sale out.
    const QDate desde(2023, 1, 1), hasta(2024, 5, 31);
    // The cliente field carries either a customer number or one of the special constants. Row
    // order counts too: the highest folio, here also the latest sale, comes first.
    const struct {
        int cia, cliente;
        QStringList expected;
    } cases[] = {
        {1, TCOMPROBANTE::kTODAS, {"A-12", "A-11", "A-10"}},  // A-9 before the first CFDI date
        {1, TCOMPROBANTE::kSIN_TIMBRAR, {"A-10"}},            // A-11 stamped, A-12 cancelled
        {1, 8, {"A-11"}},
        {1, 9, {"A-12", "A-10"}},
        {2, TCOMPROBANTE::kTODAS, {"A-13"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(folios(list.CONSULTA_NOTASREMXCLI(mayo(c.cia, c.cliente, desde, hasta))), c.expected)
            << c.cia << " " << c.cliente;

    // Without a readable first CFDI date there is no lower bound.
    for (const QString setting : {"", "no es fecha"}) {
        // Same customer and range as the third case above, which gives A-11 alone; with just the
        // first CFDI date replaced, A-9 joins it.
        auto f = mayo(1, 8, desde, hasta);
        f.inicioCfdi = TCOMPROBANTE::inicioCfdi(setting);
        EXPECT_EQ(folios(list.CONSULTA_NOTASREMXCLI(f)), (QStringList{"A-11", "A-9"})) << setting.toStdString();
    }
}
