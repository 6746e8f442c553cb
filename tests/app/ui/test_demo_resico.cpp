#include "DemoCfdiDocuments.h"
#include "einvoice_admin/ui/TFNOTA_CREDITO_CFDI.h"
#include "support/CfdiChecker.h"
#include <QCheckBox>
#include <QLabel>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QUuid>

using demo_cfdi::DemoCfdiDocuments;
using demo_road::screen;

namespace {

// The demo company under the simplified trust regime (626): its invoices and charge notes to a
// legal person retain ISR at 1.25 %.
class DemoResico : public DemoCfdiDocuments {
protected:
    void SetUp() override
    {
        DemoCfdiDocuments::SetUp();
        exec("UPDATE EMPRESA SET ID_REG_FISCAL_SAT = '626', REGIMEN_FISCAL = 'Simplificado de Confianza' "
             "WHERE CIA = 1");
        demo.dmod->PARAMS["IDREGIMEN_FISCAL"] = "626";
    }
    // The price mode of the screens opened from now on.
    void priceMode(int mode)
    {
        exec("UPDATE EMPRESA SET TIPO_VENTA_PRECIOS = :M WHERE CIA = 1", {{"M", mode}});
        demo.dmod->PARAMS["TIPO_VENTA_PRECIOS"] = QString::number(mode);
    }
    static void scan(TFVENTASGRAL& s, const QStringList& barcodes)
    {
        for (const QString& cb : barcodes) {
            QTest::keyClicks(s.ED_COD_BAR, cb);
            QTest::keyClick(s.ED_COD_BAR, Qt::Key_Return);
        }
    }
    double stored(const QString& sql, int tipoDoc, const QString& serie, int folio)
    {
        return demo.number(sql, {{"TD", tipoDoc}, {"S", serie}, {"F", folio}});
    }
};

}  // namespace

// Under regime 626, in both price modes, an invoice (a credit sale) and a charge note to
// customer 2 of ACEITE (VAT 0 %) and REFRESCO (VAT 16 %), each stamped as CFDI 4.0 and 3.3:
// each line stores its ISR on its own amount without taxes, the lines adding up to what the
// screen showed retained, and the stored total is the screen's; the CFDI carries each line's
// retention and the document's, its Total is the stored one, and the SAT takes it.
TEST_F(DemoResico, TheRetainedIsrTheScreenShowsIsStoredAndStamped)
{
    const QString line = "SELECT %1 FROM IMPUESTOS I JOIN FAC_DET D ON D.TIPO_DOC=I.TIPO_DOC AND D.SERIE=I.SERIE AND "
                         "D.FOLIO=I.FOLIO AND D.CTRL=I.CTRL WHERE I.TIPO_DOC=:TD AND I.SERIE=:S AND I.FOLIO=:F AND "
                         "I.TIPO_IMP=2 AND I.ID_IMP='ISR'";
    const QString header = "SELECT %1 FROM VENTA WHERE TIPO_DOC=:TD AND SERIE=:S AND FOLIO=:F";
    for (const int mode : {1, 2}) {
        priceMode(mode);
        for (const char* menuItem : {"TFVENTADIRECTA", "TFNOTA_CARGO_CFDI"}) {
            auto* s = screen<TFVENTASGRAL>(*demo.main, menuItem);
            ASSERT_NE(s, nullptr) << said().toStdString();
            const bool invoice = QString(menuItem) == "TFVENTADIRECTA";
            const int tipoDoc = invoice ? 1 : 7;
            for (const QString version : {"4.0", "3.3"}) {
                SCOPED_TRACE(QString("%1, modo %2, CFDI %3").arg(menuItem).arg(mode).arg(version).toStdString());
                if (invoice) {
                    auto* sale = static_cast<TFVENTADIRECTA*>(s);
                    demo_road::toCustomer2OnCredit(*sale);
                    s->RB_FACTURA->setChecked(true);
                    demo_road::sell(*sale, {"7501000000043", "7501000000067"});
                } else {
                    start(*s);
                    scan(*s, {"7501000000043", "7501000000067"});
                }
                ASSERT_EQ(s->detailLines()->recordCount(), 2) << said().toStdString();
                ASSERT_TRUE(s->CHBIMPUESTOSRET->isChecked() && s->CHBISR->isChecked());
                const double shown = s->totals.isrAmount;
                const double total = s->totals.total;
                ASSERT_GT(shown, 0);
                const QString count = "SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=:TD";
                const double before = demo.number(count, {{"TD", tipoDoc}});
                QTest::keyClick(s->ED_COD_BAR, Qt::Key_F12);
                ASSERT_EQ(demo.number(count, {{"TD", tipoDoc}}), before + 1) << said().toStdString();
                const auto [serie, folio] = last(tipoDoc);

                const auto at = [&](const QString& sql) { return stored(sql, tipoDoc, serie, folio); };
                EXPECT_DOUBLE_EQ(at(header.arg("TOTAL")), total);
                EXPECT_DOUBLE_EQ(at(header.arg("TOTAL")), at(header.arg("SUBTOTAL + IVA")) - shown);
                EXPECT_EQ(at(line.arg("COUNT(*)")), 2);
                EXPECT_NEAR(at(line.arg("SUM(I.IMPORTE)")), shown, 1e-9);
                // Each line's base is its amount without taxes; its amount, that base at the rate.
                EXPECT_EQ(at(line.arg("COUNT(*)")
                             + " AND ABS(I.BASE - ROUND(D.CANTIDAD * (D.PRECIO - D.IEPS), 2)) "
                               "< 0.000001 AND I.BASE > 0"),
                          2);
                EXPECT_EQ(at(line.arg("COUNT(*)") + " AND ABS(I.IMPORTE - I.BASE * 0.0125) < 0.01"), 2);

                const QByteArray sent = stamped(tipoDoc, serie, folio, version);
                const QString xml = QString::fromUtf8(sent).remove("cfdi:");
                EXPECT_TRUE(xml.contains(QString(" Version=\"%1\"").arg(version))) << xml.toStdString();
                EXPECT_EQ(xml.count(QRegularExpression("<Retencion Base=\"[0-9.]+\" Impuesto=\"001\" "
                                                       "TipoFactor=\"Tasa\" TasaOCuota=\"0.012500\" Importe=")),
                          2)
                    << xml.toStdString();
                const QString retained = QString::number(shown, 'f', 2);
                EXPECT_TRUE(xml.contains(QString("TotalImpuestosRetenidos=\"%1\"").arg(retained))) << xml.toStdString();
                EXPECT_TRUE(xml.contains(QString("<Retencion Impuesto=\"001\" Importe=\"%1\"/>").arg(retained)))
                    << xml.toStdString();
                EXPECT_TRUE(xml.contains(QString(" Total=\"%1\"").arg(QString::number(total, 'f', 2))))
                    << xml.toStdString();
                EXPECT_TRUE(cfdichecker::passes(sent));
            }
            s->parentWidget()->close();
        }
    }
}

// Under regime 626 one charge note window saves a note to customer 2, which retains, and then
// a note left at the customer the screen starts the next one with (1, the general public),
// which retains nothing.
TEST_F(DemoResico, TheNextDocumentOfAWindowRetainsForItsOwnCustomer)
{
    auto* s = screen<TFVENTASGRAL>(*demo.main, "TFNOTA_CARGO_CFDI");
    ASSERT_NE(s, nullptr) << said().toStdString();
    const QString retained =
        "SELECT COUNT(*) FROM IMPUESTOS WHERE TIPO_DOC=:TD AND SERIE=:S AND FOLIO=:F AND TIPO_IMP=2";
    const QString total = "SELECT TOTAL FROM VENTA WHERE TIPO_DOC=:TD AND SERIE=:S AND FOLIO=:F";

    const int before = last(7).second;
    start(*s);
    scan(*s, {"7501000000043"});
    EXPECT_TRUE(s->CHBIMPUESTOSRET->isChecked());
    EXPECT_EQ(s->STTOTISR->text(), ".53");
    QTest::keyClick(s->ED_COD_BAR, Qt::Key_F12);
    const auto [serie, first] = last(7);
    ASSERT_EQ(first, before + 1) << said().toStdString();
    EXPECT_EQ(stored(retained, 7, serie, first), 1);
    EXPECT_DOUBLE_EQ(stored(total, 7, serie, first), 41.47);

    EXPECT_EQ(s->selectedCustomer(), 1);
    EXPECT_FALSE(s->CHBIMPUESTOSRET->isChecked());
    EXPECT_FALSE(s->CHBISR->isChecked());
    EXPECT_EQ(s->PCTOTALES->currentIndex(), 0);
    QTest::keyClick(s->EDFOLSAL, Qt::Key_F6);
    scan(*s, {"7501000000043"});
    EXPECT_EQ(s->STTOTISR->text(), "");
    demo_road::answerGlobalInformation();
    QTest::keyClick(s->ED_COD_BAR, Qt::Key_F12);
    const int second = last(7).second;
    ASSERT_EQ(second, first + 1) << said().toStdString();
    EXPECT_EQ(demo.number("SELECT CLIENTE FROM VENTA WHERE TIPO_DOC=7 AND FOLIO=:F", {{"F", second}}), 1);
    EXPECT_EQ(stored(retained, 7, serie, second), 0);
    EXPECT_DOUBLE_EQ(stored(total, 7, serie, second), 42);
}

// Under regime 626 a direct sale of ACEITE scanned first and made an invoice to customer 2
// afterwards shows the ISR it will retain as soon as the kind is chosen; back to a ticket, or to
// the general public, it retains nothing again.
TEST_F(DemoResico, TheRetentionShownFollowsTheKindAndCustomerChosenAfterTheLines)
{
    auto* sale = screen<TFVENTADIRECTA>(*demo.main, "TFVENTADIRECTA");
    ASSERT_NE(sale, nullptr) << said().toStdString();
    sale->CBCLI->setCurrentIndex(sale->CBCLI->findText("COMERCIALIZADORA", Qt::MatchStartsWith));
    sale->CBCLIExit();
    demo_road::sell(*sale, {"7501000000043"});
    ASSERT_EQ(sale->detailLines()->recordCount(), 1) << said().toStdString();
    EXPECT_EQ(sale->STTOTISR->text(), "");
    EXPECT_DOUBLE_EQ(sale->totals.total, 42);

    sale->RB_FACTURA->setChecked(true);
    EXPECT_TRUE(sale->CHBISR->isChecked());
    EXPECT_EQ(sale->STTOTISR->text(), ".53");
    EXPECT_DOUBLE_EQ(sale->totals.total, 41.47);

    sale->CBCLI->setCurrentIndex(sale->CBCLI->findText("PUBLICO EN GENERAL", Qt::MatchStartsWith));
    sale->CBCLIExit();
    EXPECT_FALSE(sale->CHBISR->isChecked());
    EXPECT_EQ(sale->STTOTISR->text(), "");
    EXPECT_DOUBLE_EQ(sale->totals.total, 42);

    sale->CBCLI->setCurrentIndex(sale->CBCLI->findText("COMERCIALIZADORA", Qt::MatchStartsWith));
    sale->CBCLIExit();
    EXPECT_EQ(sale->STTOTISR->text(), ".53");
    sale->RB_TICKET->setChecked(true);
    EXPECT_EQ(sale->STTOTISR->text(), "");
    EXPECT_DOUBLE_EQ(sale->totals.total, 42);
    sale->parentWidget()->close();
}

// Under regime 626 a credit note to customer 2 of the invoice it relates, its lines copied from
// that invoice, retains the ISR it shows on those lines: each copied line stores its base and
// retention, and the note's CFDI carries them and adds up.
TEST_F(DemoResico, ACreditNoteOfCopiedLinesRetainsOnThem)
{
    auto* sale = screen<TFVENTADIRECTA>(*demo.main, "TFVENTADIRECTA");
    ASSERT_NE(sale, nullptr) << said().toStdString();
    demo_road::toCustomer2OnCredit(*sale);
    sale->RB_FACTURA->setChecked(true);
    demo_road::sell(*sale, {"7501000000043", "7501000000067"});
    QTest::keyClick(sale->ED_COD_BAR, Qt::Key_F12);
    const auto [serieA, invoice] = last(1);
    sale->parentWidget()->close();
    rest.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    ASSERT_TRUE(cfdichecker::passes(stamped(1, serieA, invoice)));

    auto* note = screen<TFNOTA_CREDITO_CFDI>(*demo.main, "TFNOTA_CREDITO_CFDI");
    ASSERT_NE(note, nullptr) << said().toStdString();
    start(*note);
    relate(*note, rest.uuid);
    note->REFRESH_SALDO();
    ASSERT_EQ(note->detailLines()->recordCount(), 2) << said().toStdString();
    ASSERT_TRUE(note->CHBISR->isChecked());
    const double shown = note->totals.isrAmount;
    ASSERT_GT(shown, 0);
    QTest::keyClick(note->ED_COD_BAR, Qt::Key_F12);
    const auto [serie, folio] = last(3);
    const QString rows = "SELECT %1 FROM IMPUESTOS WHERE TIPO_DOC=:TD AND SERIE=:S AND FOLIO=:F AND ID_IMP='ISR'";
    EXPECT_EQ(stored(rows.arg("COUNT(*)") + " AND BASE > 0", 3, serie, folio), 2);
    EXPECT_NEAR(stored(rows.arg("SUM(IMPORTE)"), 3, serie, folio), shown, 1e-9);
    const QByteArray xml = stamped(3, serie, folio);
    EXPECT_TRUE(xml.contains(QString("TotalImpuestosRetenidos=\"%1\"").arg(QString::number(shown, 'f', 2)).toUtf8()))
        << xml.toStdString();
    EXPECT_TRUE(cfdichecker::passes(xml));
    note->parentWidget()->close();
}
