/*
 * Drives the document entry screen through simulated typing and clicks, then checks what reached
 * the database and which messages appeared. An invoice ends up as a sale, a charge and a
 * receivable; a credit note becomes a payment row and raises the paid amount on the receivable.
 * SetUp makes a fresh database copy for each test, so counts start from the rows seeded there.
 * Tests that expect messages capture them before the screen opens, and the handler in force also
 * answers the confirmation question.
 */
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/TGridModel.h"
#include "finance/ui/TFDOCTO.h"
#include "platform/ui/UiMessages.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include "support/TestUi.h"
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A time other than midnight lets the invoice test tell two rules apart: the sale keeps the full
// date and time, while the due date of the receivable is cut to the start of its day.
const QDateTime BOUGHT(QDate(2026, 5, 4), QTime(13, 30, 15));

class TFDOCTOTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = TestDb::freshCopy("tfdocto");
        dmod = std::make_unique<TDMod>(TestDb::runDir());
        dmod->DBZUVA.databaseName = path;
        dmod->DBZUVA.params = {TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        dmod->PARAMS.insert("CN", "CAJA1");
        dmod->ALMACEN.valm = "ALM1";
        run("INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE) VALUES (1, 8, 'ABARROTES LUNA')");
        run("INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE) VALUES (1, 9, 'BODEGA SOL')");
    }

    void run(const QString& sql) const { execCommitted(path, sql); }
    int committed(const QString& sql) const { return readCommitted(path, sql).toInt(); }

    std::unique_ptr<TFDOCTO> open()
    {
        auto screen = std::make_unique<TFDOCTO>();
        // The unique_ptr owns the screen, so Qt must not delete it on close as well.
        screen->setAttribute(Qt::WA_DeleteOnClose, false);
        screen->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        return screen;
    }

    // Types the folio and total and presses AGREGAR.
    static void add(TFDOCTO& s, const QString& folio, const QString& total)
    {
        // In credit note mode the folio is read-only and comes from the selected invoice, so a
        // folio passed then is ignored. In invoice mode an empty string leaves the field cleared.
        if (!s.EDFOL->isReadOnly()) {
            s.EDFOL->clear();
            QTest::keyClicks(s.EDFOL, folio);
        }
        s.EdTOT->clear();
        QTest::keyClicks(s.EdTOT, total);
        QTest::mouseClick(s.BitBtn1, Qt::LeftButton);
    }

    // Joins two fields per row so that a whole grid compares with one list. A field with no value
    // leaves only the separating space, as in "602 ".
    static QStringList listed(const TGridModel& m, const QString& a, const QString& b)
    {
        QStringList out;
        for (int i = 0; i < m.rowCount(); ++i)
            out << m.value(i, a) + " " + m.value(i, b);
        return out;
    }

    QString path;
    std::unique_ptr<TDMod> dmod;
};

}  // namespace

TEST_F(TFDOCTOTest, AManualInvoiceIsCommittedWithItsChargeAndReceivable)
{
    QStringList messages;
    CapturedUi captured(messages);
    auto s = open();
    EXPECT_EQ(s->windowTitle(), "DOCUMENTOS");
    EXPECT_EQ(listed(*s->customers(), "CLAVE", "NOMBRE"), (QStringList{"8 ABARROTES LUNA", "9 BODEGA SOL"}));
    EXPECT_EQ(s->DBText1->text(), "ABARROTES LUNA");
    EXPECT_EQ(s->edalm->text(), "ALM1");
    EXPECT_FALSE(s->LNC->isVisible());
    s->DateTimePicker1->setDateTime(BOUGHT);
    s->DateTimePicker2->setDateTime(BOUGHT.addDays(30));

    add(*s, "501", "500");
    EXPECT_EQ(messages, QStringList());
    const QString venta = "FROM VENTA WHERE CIA=1 AND TIPO_DOC=1 AND SERIE='A' AND FOLIO=501 AND CLIENTE=8 ";
    EXPECT_EQ(committed("SELECT COUNT(*) " + venta
                        + "AND FOLIO_SAL=0 AND IVA=0 AND DESCUENTO=0 AND SUBTOTAL=500 AND TOTAL=500 AND STATUS=0 "
                          "AND ORIGEN='' AND FAC_ALM='ALM1'"),
              1);
    EXPECT_EQ(readCommitted(path, "SELECT FECHA " + venta).toDateTime(), BOUGHT);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM PAGOS WHERE TIPO_DOC=1 AND SERIE='A' AND FOLIO=501 AND TIPO_PAGO=-1 "
                        "AND TIPO_MOV=1 AND IMPORTE=500 AND N_CORTE IS NULL AND FECHA_COB IS NULL AND ID_BANCO=0 "
                        "AND FAC_ALM='ALM1'"),
              1);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM CARTERA WHERE TIPO_DOC=1 AND SERIE='A' AND FOLIO=501 AND CLIENTE=8 "
                        "AND TIPO_PAGO=1 AND ORIGEN='N' AND PAGADO=0 AND IMPORTE=500 AND HABILI=1 AND FAC_ALM='ALM1'"),
              1);
    EXPECT_EQ(readCommitted(path, "SELECT FECHA_VCTO FROM CARTERA").toDateTime(),
              BOUGHT.addDays(30).date().startOfDay());
    EXPECT_EQ(listed(*s->documents(), "DOCTO", "FOLIO"), (QStringList{"FACTURA 501"}));

    add(*s, "501", "20");
    EXPECT_EQ(messages, (QStringList{"ERROR: YA EXISTE UNA FACTURA CON ESTE FOLIO"}));
    EXPECT_EQ(committed("SELECT COUNT(*) FROM PAGOS"), 1);

    // The other customer's invoice.
    s->DBGrid1->setCurrentIndex(s->customers()->index(1, 0));
    EXPECT_EQ(s->DBText1->text(), "BODEGA SOL");
    EXPECT_EQ(s->documents()->rowCount(), 0);
    add(*s, "502", "80.5");
    EXPECT_EQ(committed("SELECT COUNT(*) FROM CARTERA WHERE FOLIO=502 AND CLIENTE=9 AND IMPORTE=80.5"), 1);
}

TEST_F(TFDOCTOTest, AnInvoiceThatFailsWritesNothing)
{
    // A receivable for folio 503 exists without its sale, so saving invoice 503 must fail. Neither
    // the sale nor the charge may stay behind, and the one receivable counted below is this seeded
    // row.
    run("INSERT INTO CARTERA (CIA, TIPO_DOC, SERIE, FOLIO) VALUES (1, 1, 'A', 503)");
    QStringList messages;
    CapturedUi captured(messages);
    auto s = open();
    add(*s, "503", "500");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM VENTA"), 0);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM PAGOS"), 0);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM CARTERA"), 1);

    messages.clear();
    // An empty folio, a total that isn't a number and a total of zero each get their own message,
    // in that order, and none of them leaves a sale.
    add(*s, "", "500");
    add(*s, "503", "cinco");
    add(*s, "503", "0");
    EXPECT_EQ(messages, (QStringList{"ERROR: FALTA EL FOLIO O EL IMPORTE FAVOR DE VERIFICARLO",
                                     "'cinco' no es un valor de punto flotante válido",
                                     "Error: EL IMPORTE DEBE SER MAYOR A CERO"}));
    EXPECT_EQ(committed("SELECT COUNT(*) FROM VENTA"), 0);
}

TEST_F(TFDOCTOTest, ACreditNoteTakesItsNumberAndPaysTheSelectedInvoice)
{
    // Invoice 601 has 100 - 30 = 70 left to pay. Invoice 602 belongs to another warehouse and has
    // no receivable, which is why its paid amount is listed as blank.
    run("INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, TOTAL, FAC_ALM, CLIENTE) VALUES (1, 1, 'A', 601, 100, "
        "'ALM1', 8)");
    run("INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, TOTAL, FAC_ALM, CLIENTE) VALUES (1, 1, 'A', 602, 50, "
        "'ALM2', 8)");
    run("INSERT INTO CARTERA (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, CLIENTE, IMPORTE, PAGADO, TIPO_PAGO) VALUES "
        "(1, 1, 'A', 601, 'ALM1', 8, 100, 30, 1)");
    QStringList messages;
    CapturedUi captured(messages);
    auto s = open();
    EXPECT_EQ(listed(*s->documents(), "FOLIO", "PAGADO"), (QStringList{"601 30", "602 "}));

    s->CBDOCTO->setCurrentIndex(1);
    EXPECT_TRUE(s->LNC->isVisible());
    EXPECT_EQ(s->LNC->text(), "1");
    EXPECT_TRUE(s->EDFOL->isReadOnly());
    EXPECT_EQ(s->EDFOL->text(), "601");
    // Moving to another row has to carry both the folio and the warehouse along, because the
    // payment row of the note is stored under both.
    s->DBGrid2->setCurrentIndex(s->documents()->index(1, 0));
    EXPECT_EQ(s->EDFOL->text() + " " + s->edalm->text(), "602 ALM2");
    s->DBGrid2->setCurrentIndex(s->documents()->index(0, 0));
    EXPECT_EQ(s->EDFOL->text() + " " + s->edalm->text(), "601 ALM1");

    // One cent above the balance is refused without a confirmation question. Exactly 70 is
    // accepted further down, so a note may settle the invoice in full.
    add(*s, "", "70.01");
    EXPECT_EQ(messages, (QStringList{"Error: La nota de credito rebasa el saldo de esta factura"}));
    EXPECT_EQ(committed("SELECT COUNT(*) FROM PAGOS"), 0);

    // Answered no, nothing happens.
    messages.clear();
    ui::setMessageHandler([&](ui::Kind, const QString& text) {
        messages << text;
        return false;
    });
    add(*s, "", "70");
    EXPECT_EQ(messages, (QStringList{"¿Estas seguro de aplicar esta nota de credito a la factura 601"}));
    EXPECT_EQ(committed("SELECT COUNT(*) FROM PAGOS"), 0);

    // Installs a handler that answers yes and still writes to the same list. The list is cleared
    // so that only the question from this round is compared.
    CapturedUi yes(messages);
    messages.clear();
    add(*s, "", "70");
    EXPECT_EQ(messages, (QStringList{"¿Estas seguro de aplicar esta nota de credito a la factura 601"}));
    EXPECT_EQ(s->LNC->text(), "1");
    EXPECT_EQ(committed("SELECT COUNT(*) FROM PAGOS WHERE TIPO_DOC=1 AND SERIE='A' AND FOLIO=601 AND TIPO_PAGO=3 "
                        "AND TIPO_MOV=2 AND N_CORTE=0 AND IMPORTE=70 AND REFERENCIA='NOTA CREDITO 1' "
                        "AND PUNTO_VENTA='CAJA1' AND FAC_ALM='ALM1'"),
              1);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM PAGOS"), 1);
    // The 30 already paid plus the 70 of the note bring the invoice to 100, both in the table and
    // in the refreshed grid.
    EXPECT_DOUBLE_EQ(readCommitted(path, "SELECT PAGADO FROM CARTERA WHERE FOLIO=601").toDouble(), 100);
    EXPECT_EQ(listed(*s->documents(), "FOLIO", "PAGADO"), (QStringList{"601 100", "602 "}));

    s->CBDOCTO->setCurrentIndex(0);
    EXPECT_FALSE(s->LNC->isVisible());
    EXPECT_FALSE(s->EDFOL->isReadOnly());
}

TEST_F(TFDOCTOTest, FitsTheMainWindowOfTheSmallestDisplay)
{
    auto s = open();
    // The hint bounds how small the layout can be made, while the actual size is what opens. Both
    // are checked because either one could overflow a small display.
    EXPECT_LE(s->minimumSizeHint().width(), 1000);
    EXPECT_LE(s->minimumSizeHint().height(), 620);
    EXPECT_LE(s->width(), 1000);
    EXPECT_LE(s->height(), 620);
}
