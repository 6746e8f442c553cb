#include "ReceivablesFixture.h"
#include "finance/rules/CreditNoteRoom.h"
#include "finance/rules/CreditWays.h"
#include "finance/rules/ManualDocuments.h"
#include "finance/rules/PaymentReception.h"
#include "finance/rules/TCTAXCOB.h"

namespace {

const QDateTime T0(QDate(2026, 3, 2), QTime(10, 15, 30));
constexpr int GENERAL_PUBLIC = 1;
constexpr int CUSTOMER = 8;

// Invoices of 5 kg of sugar at 33.00 (165.00) credited by CFDI notes as their saves credit them, and
// the office's notes and the cashier's payments tried on what they leave.
class CreditWaysTest : public ReceivablesFixture {
protected:
    void SetUp() override
    {
        ReceivablesFixture::SetUp();
        execSql(*conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE) VALUES (1, 1, 'PUBLICO EN GENERAL')");
        execSql(*conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE) VALUES (1, 8, 'ABARROTES LUNA')");
        TCON_DB::COMMIT(conn.get(), false);
    }
    std::unique_ptr<TCON_DB> connect() const
    {
        return std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    }

    // Invoice A-folio of 165.00 of the customer, stored as a sale stores it and stamped, on credit
    // with paid of it paid or at the counter paid whole.
    void invoice(int folio, int customer, bool onCredit, double paid)
    {
        execSql(*conn,
                "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, TOTAL, CLIENTE, STATUS, ID_MONEDA, ORIGEN, FAC_ALM) "
                "VALUES (1, 1, 'A', :F, 165, :C, 0, 0, 'N', 'ALM1')",
                {{"F", folio}, {"C", customer}});
        receivable(1, "A", folio, 165, onCredit ? paid : 165, 0, onCredit ? 1 : 0, customer);
        execSql(*conn, "UPDATE CARTERA SET ORIGEN='N' WHERE FOLIO=:F", {{"F", folio}});
        execSql(*conn,
                "INSERT INTO FAC_ELEC_DATOS (ID_TRAN, TIPO_CFDI, SERIE_CFDI, FOLIO_CFDI, STATUS, UUID, TOTAL) "
                "VALUES (:F, 1, 'A', :F, 0, :U, 165)",
                {{"F", folio}, {"U", "UUID-A-" + QString::number(folio)}});
    }
    // CFDI note NC-note of the amount on invoice A-folio of the customer, as its save credits it;
    // what it was refused.
    QString credit(int note, double amount, int folio, int customer)
    {
        TPAGOS p;
        p.VCIA = 1;
        p.VTD_OR = 1;
        p.VSERIE_OR = "A";
        p.VFOLIO_OR = folio;
        p.VMONTO_ABONO = amount;
        p.VCLIENTE = customer;
        p.VALMACEN = "ALM1";
        p.VFECHA_MOV = p.VFECHA_PAGO = T0;
        p.VTIPO_PAGO = 3;
        p.VREF = "NOTA DE CREDITO";
        p.VTIPO_MOV = 2;
        p.VPV = "CAJA1";
        p.vTD_PAGO = 3;
        p.VFOLIO_PAGO = note;
        p.VSERIE_FOLIO_PAGO = "NC";
        p.VUUID = "UUID-A-" + QString::number(folio);
        return failureOf([&] { TCTAXCOB::applyCreditNote(p, *conn); });
    }
    CreditWays waysOf(int folio, double amount, double taken)
    {
        const CreditNoteRoom room = CreditNoteRoom::of({1, 1, "A", folio, {}}, *conn);
        return CreditWays::of(room, amount, taken, *conn);
    }

    // Whether the office takes its note of the amount on A-folio: the customer listed, the note
    // applied.
    bool officeTakes(int folio, int customer, double amount)
    {
        const ManualDocuments office([this] { return connect(); }, 1);
        bool listed = false;
        for (const TMapString& row : office.customers(*conn))
            listed = listed || row.value("CLAVE").toInt() == customer;
        TCON_DB::COMMIT(conn.get(), false);
        return listed && failureOf([&] {
                             office.applyCreditNote({1, 1, "A", folio, "ALM1"}, amount, customer, "CAJA1");
                         }).isEmpty();
    }
    // Whether the cashier takes a payment of the amount on A-folio: the document listed, the
    // amount read against its balance, the payment saved.
    bool paymentTakes(int folio, int customer, double amount)
    {
        PaymentReception reception([this] { return connect(); },
                                   {1, "ALM1", "CAJERO", "S", {{"CN", "CAJA1"}, {"TRECPAG", "N"}}}, {});
        const TListMapString listed = reception.documents(*conn, customer, "N");
        TCON_DB::COMMIT(conn.get(), false);
        for (const TMapString& row : listed)
            if (row.value("FOLIO").toInt() == folio)
                return failureOf([&] {
                           PaymentReception::Payment p;
                           p.document = row;
                           p.date = T0.date();
                           p.amount = PaymentReception::readAmount(QString::number(amount, 'f', 2),
                                                                   row.value("DIF").toDouble());
                           reception.save(p, {});
                       })
                    .isEmpty();
        return false;
    }
};

}  // namespace

// What the discounted notes leave of a line, 3.30 (a note of 1 kg at 10 % "% DESC", 29.70, then the
// rest, 132.00), is sent only to the ways that take it: on A-104 of the general public, paid at the
// counter, a typed line alone; on an invoice of its customer on credit owing it, a typed line, an
// office note or a payment; owing less, a typed line; the general public's on credit, a typed line
// or a payment (the office lists no documents of it). Told before the rest note is saved, the ways
// take it once that note credited the invoice; none when that note leaves less than it. Each way
// named is then taken, each one not named refused, tried on an invoice of its own.
TEST_F(CreditWaysTest, MoneyLeftToCreditIsSentOnlyToTheWaysThatTakeIt)
{
    const struct {
        const char* name;
        int customer;
        bool onCredit;
        double paid;
        double rest;   // the rest note, saved before the ways are tried
        double taken;  // the rest note as the ways are told, before it is saved
        bool typed, office, payment;
        QString said;
    } cases[] = {
        {"A-104 del publico en general, pagada de contado", GENERAL_PUBLIC, false, 0, 132, 0, true, false, false,
         "CON UNA PARTIDA TECLEADA EN OTRA NOTA"},
        {"a credito de su cliente, con saldo", CUSTOMER, true, 0, 132, 0, true, true, true,
         "CON UNA PARTIDA TECLEADA EN OTRA NOTA, CON UNA NOTA DE CREDITO EN \"DOCUMENTO\" (C. X COBRAR) O CON UN PAGO "
         "EN \"RECEPCION PAGO\" (C. X COBRAR)"},
        {"a credito de su cliente, pagada en parte", CUSTOMER, true, 2, 132, 0, true, false, false,
         "CON UNA PARTIDA TECLEADA EN OTRA NOTA"},
        {"a credito del publico en general", GENERAL_PUBLIC, true, 0, 132, 0, true, false, true,
         "CON UNA PARTIDA TECLEADA EN OTRA NOTA O CON UN PAGO EN \"RECEPCION PAGO\" (C. X COBRAR)"},
        {"dicho antes de guardar la nota del resto", CUSTOMER, true, 0, 132, 132, true, true, true,
         "CON UNA PARTIDA TECLEADA EN OTRA NOTA, CON UNA NOTA DE CREDITO EN \"DOCUMENTO\" (C. X COBRAR) O CON UN PAGO "
         "EN \"RECEPCION PAGO\" (C. X COBRAR)"},
        {"la nota del resto deja menos", CUSTOMER, true, 0, 135, 135, false, false, false, ""},
    };
    int folio = 100, note = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto discounted = [&] {
            invoice(++folio, c.customer, c.onCredit, c.paid);
            EXPECT_EQ(credit(++note, 29.70, folio, c.customer), "");
            if (c.taken == 0) {
                EXPECT_EQ(credit(++note, c.rest, folio, c.customer), "");
            }
            return folio;
        };
        const CreditWays ways = waysOf(discounted(), 3.30, c.taken);
        EXPECT_EQ(ways.said("OTRA NOTA"), c.said);
        const auto restSaved = [&] {
            const int invoice = discounted();
            if (c.taken > 0) {
                EXPECT_EQ(credit(++note, c.rest, invoice, c.customer), "");
            }
            TCON_DB::COMMIT(conn.get(), false);
            return invoice;
        };
        const int typed = restSaved();
        EXPECT_EQ(credit(++note, 3.30, typed, c.customer).isEmpty(), c.typed) << "partida tecleada";
        EXPECT_EQ(officeTakes(restSaved(), c.customer, 3.30), c.office) << "nota en DOCUMENTO";
        EXPECT_EQ(paymentTakes(restSaved(), c.customer, 3.30), c.payment) << "pago";
    }
}
