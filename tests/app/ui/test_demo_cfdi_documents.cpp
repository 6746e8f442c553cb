#include "DemoCfdiDocuments.h"
#include "cfdi/ui/TFAC_ELEC_MONITOR_PROC.h"
#include "core/base/FormatFloat.h"
#include "core/base/TUTILS_DB.h"
#include "core/ui/TGridModel.h"
#include "core/ui/grid/EditGridModel.h"
#include "einvoice_admin/ui/TFANTICIPOS_CFDI.h"
#include "einvoice_admin/ui/TFNOTA_CREDITO_CFDI.h"
#include "platform/db/Query.h"
#include "sales/ui/TFVENTADIR_MOD_PRE.h"
#include "support/CfdiChecker.h"
#include "support/PrintTo.h"
#include "support/SentDiscounts.h"
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QUuid>

using demo_cfdi::DemoCfdiDocuments;
using demo_cfdi::kUuid;
using demo_road::screen;

// A charge note to customer 2 relating invoice A-30, and an advance of 1,160.00 (its line
// "CFDIANTICIPO" added as it starts): each takes the
// customer's use (G03), is refused while its use is "P01", and goes to the provider with
// Exportacion and that use, a CFDI the SAT takes.
TEST_F(DemoCfdiDocuments, AChargeNoteAndAnAdvanceGoWithExportacionAndTheCustomersUse)
{
    const struct {
        const char* menuItem;
        int tipoDoc;
    } documents[] = {{"TFNOTA_CARGO_CFDI", 7}, {"TFANTICIPOS_CFDI", 4}};
    for (const auto& d : documents) {
        SCOPED_TRACE(d.menuItem);
        auto* s = screen<TFVENTASGRAL>(*demo.main, d.menuItem);
        ASSERT_NE(s, nullptr) << said().toStdString();
        start(*s);
        EXPECT_EQ(s->EDID_USOCFDI->text(), "G03");
        if (d.tipoDoc == 7) {
            QTest::keyClicks(s->ED_COD_BAR, "7501000000067");
            QTest::keyClick(s->ED_COD_BAR, Qt::Key_Return);
            relate(*s);
        }
        ASSERT_EQ(s->detailLines()->recordCount(), 1) << said().toStdString();

        // "P01" is no use of CFDI 4.0.
        s->EDID_USOCFDI->setText("P01");
        demo.messages.clear();
        QTest::keyClick(s->ED_COD_BAR, Qt::Key_F12);
        EXPECT_TRUE(said().contains("Error: ELIJA EL USO DEL CFDI DEL CLIENTE")) << said().toStdString();
        const QVariantMap kind{{"TD", d.tipoDoc}};
        EXPECT_EQ(demo.number("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=:TD", kind), 0);

        s->EDID_USOCFDI->setText("G03");
        QTest::keyClick(s->ED_COD_BAR, Qt::Key_F12);
        ASSERT_EQ(demo.number("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=:TD", kind), 1) << said().toStdString();
        // Its extra data, which the stamping administration reads for the version of its printout.
        EXPECT_EQ(demo.number("SELECT COUNT(*) FROM FAC_ELEC_EXTRADATA WHERE TIPO_DOC=:TD AND EXPORTACION='01' "
                              "AND VERSION='4.0'",
                              kind),
                  1);
        const auto [serie, folio] = last(d.tipoDoc);
        const QByteArray xml = stamped(d.tipoDoc, serie, folio);
        const QString text = QString::fromUtf8(xml);
        EXPECT_TRUE(text.contains(" Exportacion=\"01\"")) << text.toStdString();
        EXPECT_TRUE(text.contains(" UsoCFDI=\"G03\"")) << text.toStdString();
        EXPECT_TRUE(text.contains(" TipoDeComprobante=\"I\"")) << text.toStdString();
        EXPECT_TRUE(text.contains(d.tipoDoc == 7 ? " Total=\"19.00\"" : " Total=\"1160.00\"")) << text.toStdString();
        EXPECT_TRUE(cfdichecker::passes(xml));
        s->parentWidget()->close();
    }
    // The charge note's save opened the monitor; the advance is stamped later.
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs[0].tipoDoc, 7);
}

// A charge note on credit (PPD) goes with the payment form 99: with the cash type (EFECTIVO, 01)
// chosen over it the save refuses it before it is stored or numbered; with 99 it is saved and
// stamped with FormaPago 99 and MetodoPago PPD.
TEST_F(DemoCfdiDocuments, AChargeNoteOnCreditIsSavedOnlyWithThePaymentFormToBeDefined)
{
    auto* s = screen<TFVENTASGRAL>(*demo.main, "TFNOTA_CARGO_CFDI");
    ASSERT_NE(s, nullptr) << said().toStdString();
    start(*s);
    QTest::keyClicks(s->ED_COD_BAR, "7501000000067");
    QTest::keyClick(s->ED_COD_BAR, Qt::Key_Return);
    relate(*s);
    s->RB_CREDITO->setChecked(true);
    ASSERT_EQ(s->EDTP->text(), "99");
    s->CBTIPO_PAGO->setCurrentIndex(s->CBTIPO_PAGO->findText("EFECTIVO"));
    const auto counter = [&] {
        auto conn = demo.dmod->newConnection();
        return TUTILS_DB::GET_FOLIO("S", 0, *conn);
    };
    const int folio = counter();
    demo.messages.clear();
    QTest::keyClick(s->ED_COD_BAR, Qt::Key_F12);
    EXPECT_TRUE(said().contains("Error: UNA NOTA DE CARGO A CREDITO (PPD) LLEVA LA FORMA DE PAGO 99 (POR DEFINIR): "
                                "ELIJA EL TIPO DE PAGO 99"))
        << said().toStdString();
    EXPECT_EQ(demo.number("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=7"), 0);
    EXPECT_EQ(counter(), folio);
    EXPECT_TRUE(jobs.isEmpty());

    s->CBTIPO_PAGO->setCurrentIndex(s->CBTIPO_PAGO->findText("POR DEFINIR"));
    QTest::keyClick(s->ED_COD_BAR, Qt::Key_F12);
    ASSERT_EQ(demo.number("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=7"), 1) << said().toStdString();
    EXPECT_EQ(counter(), folio + 1);
    // Ready for the next note, which relates by "02" too.
    EXPECT_EQ(s->EDRELCFDI->text(), "02");
    const auto [serie, numero] = last(7);
    const QByteArray xml = stamped(7, serie, numero);
    EXPECT_TRUE(xml.contains(" FormaPago=\"99\" ") && xml.contains(" MetodoPago=\"PPD\" ")) << xml.toStdString();
    EXPECT_TRUE(cfdichecker::passes(xml));
}

// On the demo as shipped, "PAGOS CFDI 2" starts with its "CFDIPAGO" line (the advance's
// "CFDIANTICIPO" line is taken above): a payment of 580.00 of A-30 is saved and stamped as a
// Pagos 2.0 CFDI the SAT takes.
TEST_F(DemoCfdiDocuments, APaymentDocumentStartsWithItsLineAndIsStamped)
{
    payA30();
    auto* payment = screen<TFPAGOS_CFDI_2>(*demo.main, "TFPAGOS_CFDI_2");
    ASSERT_NE(payment, nullptr) << said().toStdString();
    start(*payment);
    ASSERT_EQ(payment->detailLines()->recordCount(), 1) << said().toStdString();
    addPayment(*payment);
    ASSERT_EQ(payment->LisTctrl->count(), 1) << said().toStdString();
    QTest::keyClick(payment->ED_COD_BAR, Qt::Key_F12);
    ASSERT_EQ(demo.number("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=10"), 1) << said().toStdString();
    const auto [serie, folio] = last(10);
    const QByteArray xml = stamped(10, serie, folio);
    const QString text = QString::fromUtf8(xml);
    EXPECT_TRUE(text.contains("<pago20:Pagos ")) << text.toStdString();
    EXPECT_TRUE(text.contains("MontoTotalPagos=\"580.00\"")) << text.toStdString();
    EXPECT_TRUE(cfdichecker::passes(xml));
}

// Each CFDI document screen saves a document and is closed with the cursor still in the field
// the user typed in last (the CFDI use, or the customer where the use is fixed): leaving that
// field as the window closes shows nothing, and the screen closes.
TEST_F(DemoCfdiDocuments, EachDocumentScreenClosesQuietlyAfterASave)
{
    payA30();
    const struct {
        const char* menuItem;
        int tipoDoc;
        const char* usoTyped;  // none: the customer box keeps the cursor
    } screens[] = {
        {"TFNOTA_CREDITO_CFDI", 3, "S01"}, {"TFNOTA_CARGO_CFDI", 7, "G03"}, {"TFANTICIPOS_CFDI", 4, "G03"},
        {"TFPAGOS_CFDI_2", 10, nullptr},   {"TFTRASLADOS", 6, nullptr},
    };
    for (const auto& d : screens) {
        SCOPED_TRACE(d.menuItem);
        auto* s = screen<TFVENTASGRAL>(*demo.main, d.menuItem);
        ASSERT_NE(s, nullptr) << said().toStdString();
        QPointer<QMdiSubWindow> window = qobject_cast<QMdiSubWindow*>(s->parentWidget());
        start(*s);
        aLine(*s);
        ASSERT_EQ(s->detailLines()->recordCount(), 1) << said().toStdString();
        if (auto* payment = qobject_cast<TFPAGOS_CFDI_2*>(s))
            addPayment(*payment);
        demo.main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(demo.main.get()));
        if (d.usoTyped) {
            s->EDID_USOCFDI->setFocus();
            s->EDID_USOCFDI->clear();
            QTest::keyClicks(s->EDID_USOCFDI, d.usoTyped);
        } else {
            s->CBCLI->setFocus();
        }
        ASSERT_TRUE(QApplication::focusWidget() == s->EDID_USOCFDI || s->CBCLI->isAncestorOf(QApplication::focusWidget())
                    || QApplication::focusWidget() == s->CBCLI);
        QTest::keyClick(s->ED_COD_BAR, Qt::Key_F12);
        ASSERT_EQ(demo.number("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=:TD", {{"TD", d.tipoDoc}}), 1)
            << said().toStdString();
        demo.messages.clear();
        window->close();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull());
        EXPECT_EQ(said().toStdString(), "");
    }
}

// On the demo (catalog prices, counter price below the credit price), a credit invoice of
// 2 x LECHE at 29.50 and 1 x REFRESCO at 20.00 to customer 2, stamped; a credit note related to
// it starts with its lines at the prices invoiced: whole, it credits the invoice's totals and
// leaves its balance at 0 (its stored lines, totals and taxes are the invoice's); in part (one LECHE less, a JABON typed at the counter price) its
// panel shows the balance with that note applied.
TEST_F(DemoCfdiDocuments, ACreditNoteCreditsTheInvoicedPrices)
{
    exec("INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES ('EDIT_CANTIDAD_ALL', 'TFNOTA_CREDITO_CFDI', 'S')");
    auto* sale = screen<TFVENTADIRECTA>(*demo.main, "TFVENTADIRECTA");
    ASSERT_NE(sale, nullptr) << said().toStdString();
    demo_road::sell(*sale, {"7501000000012", "7501000000012", "7501000000067"});
    demo_road::toCustomer2OnCredit(*sale);
    sale->RB_FACTURA->setChecked(true);
    const QVariantMap exitFolio{{"F", sale->get_folio_salida()}};
    QTest::keyClick(sale->ED_COD_BAR, Qt::Key_F12);
    const QString invoice = "SELECT %1 FROM VENTA WHERE TIPO_DOC=1 AND FOLIO_SAL=:F";
    ASSERT_DOUBLE_EQ(demo.number(invoice.arg("TOTAL"), exitFolio), 79) << said().toStdString();
    const QString serie = readCommitted(demo.database(), invoice.arg("TRIM(SERIE)"), exitFolio).toString();
    const int folio = int(demo.number(invoice.arg("FOLIO"), exitFolio));
    ASSERT_TRUE(cfdichecker::passes(stamped(1, serie, folio)));
    const QVariantMap invoiceKey{{"S", serie}, {"F", folio}};
    const QString uuid = readCommitted(demo.database(),
                                       "SELECT UUID FROM FAC_ELEC_DATOS WHERE TIPO_CFDI=1 AND SERIE_CFDI=:S AND "
                                       "FOLIO_CFDI=:F",
                                       invoiceKey)
                             .toString();
    ASSERT_FALSE(uuid.isEmpty());
    const QString receivable = "SELECT %1 FROM CARTERA WHERE TIPO_DOC=1 AND SERIE=:S AND FOLIO=:F";
    const double paid = demo.number(receivable.arg("PAGADO"), invoiceKey);
    ASSERT_DOUBLE_EQ(demo.number(receivable.arg("IMPORTE"), invoiceKey), 79);
    const auto money = [](double v) { return formatFloat("###,###,###.0", v); };

    auto* note = screen<TFNOTA_CREDITO_CFDI>(*demo.main, "TFNOTA_CREDITO_CFDI");
    ASSERT_NE(note, nullptr) << said().toStdString();
    const auto related = [&] {
        start(*note);
        relate(*note, uuid);
        note->REFRESH_SALDO();
    };
    const auto price = [&](const char* product) {
        EditGridModel* lines = note->detailLines();
        return lines->locate("PRODUCTO", product) ? lines->value("PRECIOV").toDouble() : -1;
    };

    // The whole invoice.
    related();
    ASSERT_EQ(note->detailLines()->recordCount(), 2) << said().toStdString();
    EXPECT_DOUBLE_EQ(price("LEC001"), 29.5);
    EXPECT_DOUBLE_EQ(price("REF001"), 20);
    EXPECT_EQ(note->LTOT->text(), "79.0");
    EXPECT_EQ(note->LCARGO->text(), "79.0");
    EXPECT_EQ(note->LABONO->text(), money(paid + 79));
    EXPECT_EQ(note->LSALDO->text(), money(79 - paid - 79));
    QTest::keyClick(note->ED_COD_BAR, Qt::Key_F12);
    const QString notes = "SELECT %1 FROM VENTA WHERE TIPO_DOC=3";
    ASSERT_EQ(demo.number(notes.arg("COUNT(*)")), 1) << said().toStdString();
    const QString stored = "SELECT %1 FROM VENTA WHERE TIPO_DOC=:TD AND SERIE=:S AND FOLIO=:F";
    const auto [noteSerie, noteFolio] = last(3);
    const QVariantMap noteKey{{"TD", 3}, {"S", noteSerie}, {"F", noteFolio}};
    const QVariantMap invoiceDoc{{"TD", 1}, {"S", serie}, {"F", folio}};
    for (const char* column : {"TOTAL", "SUBTOTAL", "IVA", "IEPS"})
        EXPECT_DOUBLE_EQ(demo.number(stored.arg(column), noteKey), demo.number(stored.arg(column), invoiceDoc))
            << column;
    // Each line: product, quantity, price with taxes after the discount, price before VAT, VAT.
    const QString lines = "SELECT LIST(TRIM(PRODUCTO)||' '||CAST(CANTIDAD AS NUMERIC(18,3))||' '||CAST(TOTALMIVA AS "
                          "NUMERIC(18,4))||' '||CAST(PRECIO AS NUMERIC(18,4))||' '||CAST(IVA AS NUMERIC(18,4)), '|') "
                          "FROM (SELECT * FROM FAC_DET WHERE TIPO_DOC=:TD AND SERIE=:S AND FOLIO=:F ORDER BY PRODUCTO)";
    EXPECT_EQ(readCommitted(demo.database(), lines, noteKey).toString(),
              readCommitted(demo.database(), lines, invoiceDoc).toString());
    // Stamped, it credits the invoice by its UUID with relation "01", a CFDI the SAT takes.
    const auto creditsTheInvoice = [&](const QString& serieNota, int folioNota) {
        const QByteArray xml = stamped(3, serieNota, folioNota);
        EXPECT_TRUE(xml.contains(
            QString("<cfdi:CfdiRelacionados TipoRelacion=\"01\"><cfdi:CfdiRelacionado UUID=\"%1\"").arg(uuid).toUtf8()))
            << xml.toStdString();
        EXPECT_TRUE(cfdichecker::passes(xml));
    };
    creditsTheInvoice(noteSerie, noteFolio);

    // Part of it: one LECHE less keeps its invoiced price; a JABON typed in takes the catalog's
    // counter price.
    const double paidNow = demo.number(receivable.arg("PAGADO"), invoiceKey);
    const double chargedNow = demo.number(receivable.arg("IMPORTE"), invoiceKey);
    related();
    ASSERT_EQ(note->detailLines()->recordCount(), 2) << said().toStdString();
    ASSERT_TRUE(note->detailLines()->locate("PRODUCTO", "LEC001"));
    const int row = note->detailLines()->currentRow();
    ASSERT_TRUE(note->detailLines()->setData(note->detailLines()->index(row, 0), 1, Qt::EditRole));
    QCoreApplication::processEvents();
    QTest::keyClicks(note->ED_COD_BAR, "7501000000081");
    QTest::keyClick(note->ED_COD_BAR, Qt::Key_Return);
    ASSERT_EQ(note->detailLines()->recordCount(), 3) << said().toStdString();
    EXPECT_DOUBLE_EQ(price("LEC001"), 29.5);
    EXPECT_DOUBLE_EQ(price("REF001"), 20);
    EXPECT_DOUBLE_EQ(price("JAB001"), 18.5);
    const double partial = 29.5 + 20 + 18.5;
    EXPECT_EQ(note->LTOT->text(), money(partial));
    EXPECT_EQ(note->LCARGO->text(), money(chargedNow));
    EXPECT_EQ(note->LABONO->text(), money(paidNow + partial));
    EXPECT_EQ(note->LSALDO->text(), money(chargedNow - paidNow - partial));
    QTest::keyClick(note->ED_COD_BAR, Qt::Key_F12);
    ASSERT_EQ(demo.number(notes.arg("COUNT(*)")), 2) << said().toStdString();
    const auto [partSerie, partFolio] = last(3);
    const QVariantMap partKey{{"TD", 3}, {"S", partSerie}, {"F", partFolio}};
    EXPECT_DOUBLE_EQ(demo.number(stored.arg("TOTAL"), partKey), partial);
    EXPECT_EQ(readCommitted(demo.database(),
                            "SELECT LIST(TRIM(PRODUCTO)||' '||CAST(CANTIDAD AS NUMERIC(18,3))||' '||CAST(TOTALMIVA AS "
                            "NUMERIC(18,2)), '|') FROM (SELECT * FROM FAC_DET WHERE TIPO_DOC=:TD AND SERIE=:S AND "
                            "FOLIO=:F ORDER BY PRODUCTO)",
                            partKey)
                  .toString(),
              "JAB001 1.000 18.50|LEC001 1.000 29.50|REF001 1.000 20.00");
    // The second note of the screen goes with its relation type too.
    EXPECT_EQ(readCommitted(demo.database(), stored.arg("TIPO_RELACION"), partKey).toString(), "01");
    creditsTheInvoice(partSerie, partFolio);
}

// A credit invoice of 4 milks, 3 soaps and 2 oils (118.00, 58.50 and 88.00) to customer 2,
// stamped: the credit note related to it starts with those three lines on its grouped page, where
// a click on the oil's row and F10 take the oil, and only it.
TEST_F(DemoCfdiDocuments, ACreditNoteLosesTheLinePickedOnItsGroupedPage)
{
    auto* sale = screen<TFVENTADIRECTA>(*demo.main, "TFVENTADIRECTA");
    ASSERT_NE(sale, nullptr) << said().toStdString();
    QStringList goods;
    for (const auto& [cb, times] : {std::pair{"7501000000012", 4}, {"7501000000081", 3}, {"7501000000043", 2}})
        for (int i = 0; i < times; ++i)
            goods << cb;
    demo_road::sell(*sale, goods);
    demo_road::toCustomer2OnCredit(*sale);
    sale->RB_FACTURA->setChecked(true);
    const QVariantMap exitFolio{{"F", sale->get_folio_salida()}};
    QTest::keyClick(sale->ED_COD_BAR, Qt::Key_F12);
    const QString invoice = "SELECT %1 FROM VENTA WHERE TIPO_DOC=1 AND FOLIO_SAL=:F";
    ASSERT_DOUBLE_EQ(demo.number(invoice.arg("TOTAL"), exitFolio), 264.5) << said().toStdString();
    const QString serie = readCommitted(demo.database(), invoice.arg("TRIM(SERIE)"), exitFolio).toString();
    const int folio = int(demo.number(invoice.arg("FOLIO"), exitFolio));
    stamped(1, serie, folio);
    const QString uuid = readCommitted(demo.database(),
                                       "SELECT UUID FROM FAC_ELEC_DATOS WHERE TIPO_CFDI=1 AND SERIE_CFDI=:S AND "
                                       "FOLIO_CFDI=:F",
                                       {{"S", serie}, {"F", folio}})
                             .toString();
    ASSERT_FALSE(uuid.isEmpty());

    auto* note = screen<TFNOTA_CREDITO_CFDI>(*demo.main, "TFNOTA_CREDITO_CFDI");
    ASSERT_NE(note, nullptr) << said().toStdString();
    start(*note);
    relate(*note, uuid);
    note->REFRESH_SALDO();
    ASSERT_EQ(note->PCDETALLEVENTA->currentWidget(), note->DBGGEN);
    TGridModel& rows = *note->groupedLines();
    QStringList shown;
    for (int row = 0; row < rows.rowCount(); ++row)
        shown << rows.row(row).value("PRODUCTO").trimmed() + " " + rows.row(row).value("CANTIDAD") + " "
                     + rows.row(row).value("TOTAL");
    ASSERT_EQ(shown.join('|'), "LEC001 4 118|JAB001 3 58.5|ACE001 2 88") << said().toStdString();
    EXPECT_EQ(note->LTOT->text(), "264.5");

    QTest::mouseClick(note->DBGGEN->viewport(), Qt::LeftButton, {},
                      note->DBGGEN->visualRect(rows.index(2, 2)).center());
    QTest::keyClick(note->DBGGEN, Qt::Key_F10);
    EXPECT_EQ(readCommitted(demo.database(),
                            "SELECT LIST(TRIM(PRODUCTO), ' ') FROM (SELECT PRODUCTO FROM SAL_PROD WHERE FOLIO=:F "
                            "ORDER BY FECHA)",
                            {{"F", note->get_folio_salida()}})
                  .toString(),
              "LEC001 JAB001");
    EXPECT_EQ(note->LTOT->text(), "176.5") << said().toStdString();
}

// On "VENTA DIR PRECIO MOD", an invoice to customer 2 on credit of milk, two colas and biscuits
// (IEPS 8 % and VAT 16 %) at "% DESC" 10, its discounts shown ("FACTURA CON DESCUENTOS") and not,
// as a CFDI 3.3 and 4.0: the CFDI's Descuento is its concepts' and its Total, SubTotal less
// Descuento plus the taxes, is the total the screen showed and the invoice keeps, which its stamp
// leaves as it was.
TEST_F(DemoCfdiDocuments, AnInvoiceWithADiscountedIepsLineAddsUpAsTheScreenShowedIt)
{
    for (const char* version : {"3.3", "4.0"})
        for (const bool shown : {true, false}) {
            SCOPED_TRACE(QString("CFDI %1, discounts shown %2").arg(version).arg(shown).toStdString());
            demo.dmod->PARAMS["VERSION"] = demo.dmod->PARAMS["VERSION_CFDI"] = version;
            auto* sale = screen<TFVENTADIR_MOD_PRE>(*demo.main, "TFVENTADIR_MOD_PRE");
            ASSERT_NE(sale, nullptr) << said().toStdString();
            demo_road::toCustomer2OnCredit(*sale);
            sale->RB_FACTURA->setChecked(true);
            sale->CHB_FAC_DESC->setChecked(shown);
            sale->ChBdesglosarIEPS->setChecked(false);
            demo_road::sell(*sale, {"7501000000050", "7501000000012", "7501000000067", "7501000000067"});
            EditGridModel* lines = sale->detailLines();
            ASSERT_TRUE(lines->locate("PRODUCTO", "GAL001")) << said().toStdString();
            int percentage = -1;
            for (int c = 0; c < lines->columnCount(); ++c)
                if (lines->headerData(c, Qt::Horizontal).toString() == "% DESC")
                    percentage = c;
            ASSERT_GE(percentage, 0);
            ASSERT_TRUE(lines->setData(lines->index(lines->currentRow(), percentage), 10));
            QCoreApplication::processEvents();
            const double onScreen = sale->totals.total;
            const QVariantMap exitFolio{{"F", sale->get_folio_salida()}};
            QTest::keyClick(sale->ED_COD_BAR, Qt::Key_F12);
            sale->parentWidget()->close();

            const QString invoice = "SELECT %1 FROM VENTA WHERE TIPO_DOC=1 AND FOLIO_SAL=:F";
            const double total = demo.number(invoice.arg("TOTAL"), exitFolio);
            ASSERT_NEAR(total, onScreen, 0.005) << said().toStdString();
            EXPECT_GT(demo.number(invoice.arg("DESCUENTO"), exitFolio), 0);
            const QString serie = readCommitted(demo.database(), invoice.arg("TRIM(SERIE)"), exitFolio).toString();
            const int folio = int(demo.number(invoice.arg("FOLIO"), exitFolio));
            rest.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
            const QByteArray xml = stamped(1, serie, folio, version);
            EXPECT_TRUE(cfdichecker::passes(xml));
            EXPECT_TRUE(xml.contains(QString(" Total=\"%1\" ").arg(total, 0, 'f', 2).toUtf8())) << xml.toStdString();
            EXPECT_EQ(xml.contains(" Descuento="), shown) << xml.toStdString();
            EXPECT_DOUBLE_EQ(demo.number(invoice.arg("TOTAL"), exitFolio), total);
            EXPECT_DOUBLE_EQ(demo.number("SELECT IMPORTE FROM CARTERA WHERE TIPO_DOC=1 AND SERIE=:S AND FOLIO=:F",
                                         {{"S", serie}, {"F", folio}}),
                             total);
        }
}

// On "VENTA DIR PRECIO MOD", customer 2 on credit: biscuits (IEPS 8 %, VAT 16 %) twice, milk, cola,
// oil and sugar, discounted in the grid ("% DESC" 10 on the first biscuits, 7, 33.33 and 12.5, and
// "DESC" 1.11 on the sugar), invoiced with its discounts shown and not, its IEPS apart and not, as
// a CFDI 4.0 and 3.3. The total the screen shows is what the invoice and its receivable keep and
// the CFDI's Total, a CFDI the SAT takes, whose stamp corrects nothing.
TEST_F(DemoCfdiDocuments, ADiscountedPriceEditableSaleStoresAndSendsTheTotalItShows)
{
    const QString kBiscuits = "7501000000050", kMilk = "7501000000012", kCola = "7501000000067", kOil = "7501000000043",
                  kSugar = "7501000000036";
    const struct {
        const char* column;
        double value;
    } discounts[] = {{"% DESC", 10}, {nullptr, 0}, {"% DESC", 7}, {"% DESC", 33.33}, {"% DESC", 12.5}, {"DESC", 1.11}};
    for (const char* version : {"4.0", "3.3"})
        for (const bool shown : {true, false})
            for (const bool iepsApart : {true, false}) {
                SCOPED_TRACE(QString("CFDI %1, descuentos mostrados %2, IEPS desglosado %3")
                                 .arg(version)
                                 .arg(shown)
                                 .arg(iepsApart)
                                 .toStdString());
                demo.dmod->PARAMS["VERSION"] = demo.dmod->PARAMS["VERSION_CFDI"] = version;
                auto* sale = screen<TFVENTADIR_MOD_PRE>(*demo.main, "TFVENTADIR_MOD_PRE");
                ASSERT_NE(sale, nullptr) << said().toStdString();
                demo_road::toCustomer2OnCredit(*sale);
                sale->RB_FACTURA->setChecked(true);
                sale->CHB_FAC_DESC->setChecked(shown);
                sale->ChBdesglosarIEPS->setChecked(iepsApart);
                if (QString(version) == "3.3")
                    sale->EDID_USOCFDI->setText("G03");
                demo_road::sell(*sale, {kBiscuits, kBiscuits, kMilk, kCola, kOil, kSugar});
                EditGridModel* lines = sale->detailLines();
                ASSERT_EQ(lines->recordCount(), 6) << said().toStdString();
                // The lines in the order they were sold (their ID_CAJA), each with its discount typed in.
                QList<int> sold;
                for (int row = 0; row < lines->recordCount(); ++row)
                    sold << lines->valueAt(row, "ID_CAJA").toInt();
                std::sort(sold.begin(), sold.end());
                for (int i = 0; i < sold.size(); ++i) {
                    if (!discounts[i].column)
                        continue;
                    int row = 0;
                    while (lines->valueAt(row, "ID_CAJA").toInt() != sold[i])
                        ++row;
                    int column = 0;
                    while (column < lines->columnCount()
                           && lines->headerData(column, Qt::Horizontal).toString() != discounts[i].column)
                        ++column;
                    ASSERT_TRUE(lines->setData(lines->index(row, column), discounts[i].value)) << said().toStdString();
                    QCoreApplication::processEvents();
                }
                const SaleTotals onScreen = sale->totals;
                const QString shownTotal = sale->LTOT->text();
                const QVariantMap exitFolio{{"F", sale->get_folio_salida()}};
                QTest::keyClick(sale->ED_COD_BAR, Qt::Key_F12);
                sale->parentWidget()->close();

                const QString invoice = "SELECT %1 FROM VENTA WHERE TIPO_DOC=1 AND FOLIO_SAL=:F";
                ASSERT_EQ(demo.number(invoice.arg("COUNT(*)"), exitFolio), 1) << said().toStdString();
                const double total = demo.number(invoice.arg("TOTAL"), exitFolio);
                EXPECT_DOUBLE_EQ(total, onScreen.total);
                EXPECT_DOUBLE_EQ(demo.number(invoice.arg("SUBTOTAL"), exitFolio), onScreen.subtotal);
                EXPECT_DOUBLE_EQ(demo.number(invoice.arg("IVA"), exitFolio), onScreen.vat);
                EXPECT_EQ(shownTotal, formatFloat("###,###,###.0", total));
                const QString serie = readCommitted(demo.database(), invoice.arg("TRIM(SERIE)"), exitFolio).toString();
                const int folio = int(demo.number(invoice.arg("FOLIO"), exitFolio));
                const QString receivable = "SELECT IMPORTE FROM CARTERA WHERE TIPO_DOC=1 AND SERIE=:S AND FOLIO=:F";
                EXPECT_DOUBLE_EQ(demo.number(receivable, {{"S", serie}, {"F", folio}}), total);
                rest.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
                const QByteArray xml = stamped(1, serie, folio, version);
                EXPECT_TRUE(cfdichecker::passes(xml));
                EXPECT_TRUE(xml.contains(QString(" Total=\"%1\"").arg(total, 0, 'f', 2).toUtf8())) << xml.toStdString();
                EXPECT_EQ(xml.contains(" Descuento="), shown) << xml.toStdString();
                EXPECT_EQ(xml.contains("Impuesto=\"003\""), iepsApart) << xml.toStdString();
                // Its taxes are the invoice's: its VAT, and its IEPS when that goes apart.
                const double taxes = demo.number(invoice.arg("IVA"), exitFolio)
                                     + (iepsApart ? demo.number(invoice.arg("IEPS"), exitFolio) : 0);
                EXPECT_TRUE(xml.contains(QString("TotalImpuestosTrasladados=\"%1\"").arg(taxes, 0, 'f', 2).toUtf8()))
                    << xml.toStdString();
                EXPECT_DOUBLE_EQ(demo.number(invoice.arg("TOTAL"), exitFolio), total);
                EXPECT_DOUBLE_EQ(demo.number(receivable, {{"S", serie}, {"F", folio}}), total);
            }
}

// On "VENTA DIR PRECIO MOD", invoices to customer 2 of colas and biscuits (IEPS 8 %) with small
// discounts typed in the grid, "% DESC" 0.03, 0.02 and 0.07 and "DESC" 0.01 and 0.004, at the
// credit price (20.00 a cola) and at the cash price (19.00), their discounts shown ("FACTURA CON
// DESCUENTOS") and hidden, as a CFDI 4.0 and 3.3. A discount is held at cents: one under half a
// cent is none. Each invoice is stored with the discount and the price after it that its grid shows
// on each line and the total its screen shows; its CFDI, one the SAT takes, sends that total and,
// shown, a concept's Descuento only when worth a cent, the document's the stored discount (none
// when 0.00).
TEST_F(DemoCfdiDocuments, SmallDiscountsAreStoredAndSentAsTheGridShowsThem)
{
    const QString kCola = "7501000000067", kBiscuits = "7501000000050";
    const struct {
        const char* column;
        double value;
    } discounts[] = {{"% DESC", 0.03}, {"% DESC", 0.02}, {"% DESC", 0.07}, {"DESC", 0.01}, {"DESC", 0.004},
                     {"% DESC", 0.03}};
    for (const char* version : {"4.0", "3.3"})
        for (const bool credit : {true, false})
            for (const bool shown : {true, false}) {
                SCOPED_TRACE(QString("CFDI %1, %2, descuentos mostrados %3")
                                 .arg(version, credit ? "credito" : "contado")
                                 .arg(shown)
                                 .toStdString());
                demo.dmod->PARAMS["VERSION"] = demo.dmod->PARAMS["VERSION_CFDI"] = version;
                auto* sale = screen<TFVENTADIR_MOD_PRE>(*demo.main, "TFVENTADIR_MOD_PRE");
                ASSERT_NE(sale, nullptr) << said().toStdString();
                start(*sale);
                sale->RB_FACTURA->setChecked(true);
                (credit ? sale->RB_CREDITO : sale->RB_CONTADO)->setChecked(true);
                sale->CHB_FAC_DESC->setChecked(shown);
                if (QString(version) == "3.3")
                    sale->EDID_USOCFDI->setText("G03");
                for (const QString& cb : {kCola, kCola, kCola, kCola, kCola, kBiscuits}) {
                    QTest::keyClicks(sale->ED_COD_BAR, cb);
                    QTest::keyClick(sale->ED_COD_BAR, Qt::Key_Return);
                }
                EditGridModel* lines = sale->detailLines();
                ASSERT_EQ(lines->recordCount(), 6) << said().toStdString();
                QList<int> sold;
                for (int row = 0; row < lines->recordCount(); ++row)
                    sold << lines->valueAt(row, "ID_CAJA").toInt();
                std::sort(sold.begin(), sold.end());
                for (int i = 0; i < sold.size(); ++i) {
                    int row = 0;
                    while (lines->valueAt(row, "ID_CAJA").toInt() != sold[i])
                        ++row;
                    int column = 0;
                    while (column < lines->columnCount()
                           && lines->headerData(column, Qt::Horizontal).toString() != discounts[i].column)
                        ++column;
                    ASSERT_TRUE(lines->setData(lines->index(row, column), discounts[i].value)) << said().toStdString();
                    QCoreApplication::processEvents();
                }
                // What the grid shows of each line: its discount and its price after it.
                QStringList onGrid;
                for (int row = 0; row < lines->recordCount(); ++row)
                    onGrid << QString("%1 %2")
                                  .arg(lines->valueAt(row, "IMPORTE_DESC_UNI").toDouble(), 0, 'f', 6)
                                  .arg(lines->valueAt(row, "PRECIOV_CD").toDouble(), 0, 'f', 6);
                onGrid.sort();
                const double onScreen = sale->totals.total;
                const QVariantMap exitFolio{{"F", sale->get_folio_salida()}};
                demo_road::whenModal<TFCOBROVENTA>([](TFCOBROVENTA* pay) {
                    if (pay->EDIMPORTE->isEnabled()) {
                        QTest::keyClicks(pay->EDIMPORTE, "1000");
                        QTest::keyClick(pay->EDIMPORTE, Qt::Key_Return);
                    }
                    QTest::keyClick(pay, Qt::Key_F3);
                });
                QTest::keyClick(sale->ED_COD_BAR, Qt::Key_F12);
                sale->parentWidget()->close();

                const QString invoice = "SELECT %1 FROM VENTA WHERE TIPO_DOC=1 AND FOLIO_SAL=:F";
                ASSERT_EQ(demo.number(invoice.arg("COUNT(*)"), exitFolio), 1) << said().toStdString();
                const QString serie = readCommitted(demo.database(), invoice.arg("TRIM(SERIE)"), exitFolio).toString();
                const int folio = int(demo.number(invoice.arg("FOLIO"), exitFolio));
                const QVariantMap key{{"S", serie}, {"F", folio}};
                QStringList stored;
                auto conn = demo.dmod->newConnection();
                db::Query rows;
                conn->SET_PROPERTIES(rows);
                rows.setSQL("SELECT IMPORTE_DESC_UNI, TOTALMIVA FROM FAC_DET WHERE TIPO_DOC=1 AND SERIE=:S AND "
                            "FOLIO=:F");
                rows.bind("S", serie).bind("F", folio).open();
                for (; !rows.eof(); rows.next())
                    stored << QString("%1 %2")
                                  .arg(rows.field("IMPORTE_DESC_UNI").asDouble(), 0, 'f', 6)
                                  .arg(rows.field("TOTALMIVA").asDouble(), 0, 'f', 6);
                stored.sort();
                EXPECT_EQ(stored, onGrid);
                const double total = demo.number(invoice.arg("TOTAL"), exitFolio);
                EXPECT_DOUBLE_EQ(total, onScreen);
                const double discount = demo.number(invoice.arg("DESCUENTO"), exitFolio);
                rest.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
                const QByteArray xml = stamped(1, serie, folio, version);
                EXPECT_TRUE(cfdichecker::passes(xml));
                EXPECT_TRUE(xml.contains(QString(" Total=\"%1\"").arg(total, 0, 'f', 2).toUtf8())) << xml.toStdString();
                const cfdichecker::SentDiscounts sent = cfdichecker::sentDiscounts(xml);
                EXPECT_EQ(sent.document, shown && discount > 0 ? QString::number(discount, 'f', 2) : QString())
                    << xml.toStdString();
                for (const QString& sentConcept : sent.concepts)
                    EXPECT_TRUE(sentConcept.isEmpty() || (shown && sentConcept.toDouble() >= 0.01)) << xml.toStdString();
            }
}

// A workstation joined into a new home holds its conf.ini and no CFDI folder: the monitor's file
// step makes the folder and writes there the stamped invoice's PDF and XML.
TEST_F(DemoCfdiDocuments, AHomeWithoutItsCfdiFolderFilesTheStampedInvoice)
{
    const QString folder = demo.home + "CFDI/";
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_FALSE(QDir(folder).exists());
    // The monitor files the stored CFDI and neither builds, mails nor prints.
    for (const auto& [step, on] : {std::pair{"GENERARYTIMBRAR_ALL", "false"}, std::pair{"SAVE_FILES_ALL", "true"},
                                   std::pair{"SEND_FILES_ALL", "false"}, std::pair{"PRINT_CFDI_TICKET_ALL", "false"}})
        exec("UPDATE OR INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES (:K, 'FAC_ELEC_PROC', :V) "
             "MATCHING (ID_PARAM, MODULO)",
             {{"K", step}, {"V", on}});
    auto conn = demo.dmod->newConnection();
    TFAC_ELEC_MONITOR_PROC monitor;
    monitor.SET_PROC_cFDI(*conn, 1, 1, 30, 2, 700, "A", TMapString{{"SAVE_FILES_ALL", "true"}});
    monitor.setautoCloseWindow(true);
    monitor.Timer1->setInterval(10);
    monitor.exec();  // returns once the monitor closes itself

    EXPECT_EQ(monitor.RichEdresult->toPlainText(), "") << monitor.RichEdresult->toPlainText().toStdString();
    EXPECT_TRUE(QFile::exists(folder + "FAC_A_30_CONORTE.PDF"));
    QFile xml(folder + "FAC_A_30_CONORTE.xml");
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    EXPECT_EQ(xml.readAll(), kStamped40);
    EXPECT_TRUE(said().isEmpty()) << said().toStdString();
}
