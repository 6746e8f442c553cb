#include "DemoCfdiDocuments.h"
#include "DemoDay.h"
#include "cfdi/ui/TFAC_ELEC_MONITOR_PROC.h"
#include "core/ui/grid/EditGridModel.h"
#include "einvoice_admin/ui/TFFAC_TICKETS.h"
#include "einvoice_admin/ui/TFNOTA_CREDITO_CFDI.h"
#include "support/CfdiChecker.h"
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>

using demo_cfdi::DemoCfdiDocuments;
using namespace demo_road;

namespace {

class DemoTicketInvoiceNote : public DemoCfdiDocuments {};

}  // namespace

// A ticket of milk, cola and biscuits invoiced "GLOBAL" to the general public, not grouped, so
// that the invoice lists the ticket on its first line (the general product at 0.001), and
// stamped. A credit note of the general public relating that invoice starts with the lines of
// the goods, not with the listing line: it credits what the ticket sold, and goes out as a CFDI
// the SAT takes, whose Total is the ticket's.
TEST_F(DemoTicketInvoiceNote, ACreditNoteOfAnInvoiceOfTicketsCreditsItsGoods)
{
    demo_day::Day day(demo);
    int ticket = 0;
    try {
        ticket = day.ticket(day.enter({"7501000000012", "7501000000067", "7501000000050"}), {{0, "EFECTIVO"}});
    } catch (const std::exception& e) {
        FAIL() << errorText(e).toStdString();
    }
    const double sold = demo.number("SELECT TOTAL FROM VENTA WHERE TIPO_DOC=2 AND FOLIO=:F", {{"F", ticket}});
    ASSERT_GT(sold, 0);

    auto* tickets = screen<TFFAC_TICKETS>(*demo.main, "TFFAC_TICKETS");
    ASSERT_NE(tickets, nullptr) << said().toStdString();
    tickets->pctickets->setCurrentIndex(1);
    tickets->EdTICKET->setText(QString::number(ticket));
    tickets->BADDTICKET->click();
    ASSERT_EQ(tickets->LBtickets->count(), 1) << said().toStdString();
    tickets->CHBGLOBAL->setChecked(true);
    tickets->CHk->setChecked(false);
    tickets->CBCLI->setCurrentIndex(tickets->CBCLI->findText("PUBLICO EN GENERAL", Qt::MatchStartsWith));
    tickets->VALIDATE_CHANGE_CUSTOMER();
    answerGlobalInformation();
    whenModal<TFAC_ELEC_MONITOR_PROC>([](TFAC_ELEC_MONITOR_PROC* monitor) { monitor->reject(); });
    tickets->BBGEN->click();
    const int invoice = tickets->LFOL->text().toInt();
    const QVariantMap invoiceKey{{"F", invoice}};
    ASSERT_EQ(demo.number("SELECT COUNT(*) FROM FAC_DET WHERE TIPO_DOC=1 AND SERIE='A' AND FOLIO=:F AND CTRL=0 "
                          "AND PRECIO=0.001",
                          invoiceKey),
              1)
        << said().toStdString();
    tickets->parentWidget()->close();
    ASSERT_TRUE(cfdichecker::passes(stamped(1, "A", invoice, "4.0", 1)));
    const QString uuid = readCommitted(demo.database(),
                                       "SELECT UUID FROM FAC_ELEC_DATOS WHERE TIPO_CFDI=1 AND SERIE_CFDI='A' AND "
                                       "FOLIO_CFDI=:F",
                                       invoiceKey)
                             .toString();
    ASSERT_FALSE(uuid.isEmpty());

    auto* note = screen<TFNOTA_CREDITO_CFDI>(*demo.main, "TFNOTA_CREDITO_CFDI");
    ASSERT_NE(note, nullptr) << said().toStdString();
    note->CBCLI->setCurrentIndex(note->CBCLI->findText("PUBLICO EN GENERAL", Qt::MatchStartsWith));
    note->CBCLIExit();
    QTest::keyClick(note->EDFOLSAL, Qt::Key_F6);
    exec("INSERT INTO FAC_ELEC_CFDI_REL (FOL_SAL, UUID_REL) VALUES (:F, :U)",
         {{"F", note->get_folio_salida()}, {"U", uuid}});
    note->REFRESH_SALDO();
    EXPECT_EQ(note->detailLines()->recordCount(), 3) << said().toStdString();
    answerGlobalInformation();
    note->ST_EXTRADATA->click();
    answerGlobalInformation();  // asked again at the save, on the values given
    QTest::keyClick(note->ED_COD_BAR, Qt::Key_F12);
    const auto [serie, folio] = last(3);
    ASSERT_EQ(folio, 1) << said().toStdString();
    EXPECT_DOUBLE_EQ(demo.number("SELECT TOTAL FROM VENTA WHERE TIPO_DOC=3 AND FOLIO=:F", {{"F", folio}}), sold);

    const QByteArray xml = stamped(3, serie, folio, "4.0", 1);
    EXPECT_TRUE(cfdichecker::passes(xml));
    EXPECT_FALSE(xml.contains("ValorUnitario=\"0.001000\"")) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QString(" Total=\"%1\" ").arg(sold, 0, 'f', 2).toUtf8())) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QString("<cfdi:CfdiRelacionado UUID=\"%1\"/>").arg(uuid).toUtf8())) << xml.toStdString();
    // Each good goes by its name once, as the ticket sold it, though the invoice keeps the name in
    // the line's text.
    const QStringList names = readCommitted(demo.database(),
                                            "SELECT LIST(TRIM(NOMBRE), '|') FROM FAC_DET WHERE TIPO_DOC=2 AND FOLIO=:F",
                                            {{"F", ticket}})
                                  .toString()
                                  .split('|');
    ASSERT_EQ(names.size(), 3);
    for (const QString& name : names)
        EXPECT_TRUE(xml.contains(("Descripcion=\"" + name + "\"").toUtf8())) << name.toStdString() << xml.toStdString();
}
