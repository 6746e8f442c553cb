#include "DemoCfdiDocuments.h"
#include "DemoDay.h"
#include "cfdi/ui/TFAC_ELEC_MONITOR_PROC.h"
#include "core/base/FormatFloat.h"
#include "core/base/Rounding.h"
#include "core/base/TIBQ_CONV.h"
#include "core/base/TUTILS_DB.h"
#include "core/data/TCATALOGOSDAO.h"
#include "core/ui/grid/EditGridModel.h"
#include "einvoice_admin/rules/DocumentCorrection.h"
#include "einvoice_admin/rules/TFAC_TICKETS_SERVICES.h"
#include "einvoice_admin/ui/TFAC_ELEC_FIND.h"
#include "einvoice_admin/ui/TFFAC_TICKETS.h"
#include "einvoice_admin/ui/TFNOTA_CREDITO_CFDI.h"
#include "einvoice_admin/ui/TFRECEP_PAGO_CFDI.h"
#include "einvoice_admin/ui/TFREL_CFDI.h"
#include "finance/rules/ReceivedPayments.h"
#include "finance/rules/TCTAXCOB.h"
#include "finance/ui/TFCcuentas.h"
#include "finance/ui/TFRECEP_PAGO.h"
#include "finance/ui/TFRECEP_PAGOS_ALL.h"
#include "sales/rules/PriceEditableLine.h"
#include "sales/rules/TVENTAD.h"
#include "support/CfdiChecker.h"
#include "support/PrintTo.h"
#include "support/TestErrors.h"
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QUuid>
#include <cmath>
#include <pugixml.hpp>
#include <random>

using demo_cfdi::DemoCfdiDocuments;
using namespace demo_road;

namespace {

const QString kMilk = "7501000000012", kCola = "7501000000067", kBiscuits = "7501000000050";
const QList<QStringList> kTwoTickets{{kMilk, kCola, kBiscuits}, {kCola, kBiscuits}};

// The transferred taxes of a CFDI, one text per tax and rate: the document's Traslado (its Base in
// 4.0) and the sums of its concepts' bases and amounts at that rate.
QStringList taxesByRate(const QByteArray& xml)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.constData(), size_t(xml.size())))
        return {"no XML"};
    const auto nodes = [&](const char* path) { return doc.select_nodes(path); };
    QStringList taxes;
    for (const pugi::xpath_node& t : nodes("/*/*[local-name()='Impuestos']/*[local-name()='Traslados']/*"))
        taxes << QString("%1 %2 base %3 importe %4")
                     .arg(t.node().attribute("Impuesto").value(), t.node().attribute("TasaOCuota").value(),
                          t.node().attribute("Base").value(), t.node().attribute("Importe").value());
    QMap<QString, std::pair<double, double>> concepts;
    for (const pugi::xpath_node& t :
         nodes("//*[local-name()='Concepto']/*[local-name()='Impuestos']/*[local-name()='Traslados']/*")) {
        auto& [base, importe] = concepts[QString("%1 %2").arg(t.node().attribute("Impuesto").value(),
                                                              t.node().attribute("TasaOCuota").value())];
        base += t.node().attribute("Base").as_double();
        importe += t.node().attribute("Importe").as_double();
    }
    for (auto it = concepts.cbegin(); it != concepts.cend(); ++it)
        taxes << QString("conceptos %1 base %2 importe %3")
                     .arg(it.key())
                     .arg(it->first, 0, 'f', 2)
                     .arg(it->second, 0, 'f', 2);
    return taxes;
}

// What a day's tickets sell: each ticket's goods, the kilos of each line (1 where none is given),
// the "% DESC" the cashier types on each line (none where 0 or none is given), and the kilos of its
// first line the customer of one ticket gives back once it is paid.
struct DaySold {
    QList<QStringList> goods;
    QList<QList<double>> kilos, discounts;
    int returningTicket = -1;  // its index in goods
    double kilosReturned = 0;
};

// The "% DESC" typed on the line of the exit folio (its ID_CAJA) as the price-editable grid keeps
// it: the unit's discount at cents of its counter price.
void discountTyped(DemoSession& demo, TCON_DB& conn, int folSal, int line, double percentage)
{
    const QVariantMap key{{"F", folSal}, {"C", QString::number(line)}};
    const QString product = "SELECT M.%1 FROM SAL_PROD S JOIN MATERIA M ON M.CIA=S.CIA AND M.CB=S.CB WHERE "
                            "S.CIA=1 AND S.FOLIO=:F AND S.ID_CAJA=:C";
    PriceEditableLine::Line grid;
    grid.iva = readCommitted(demo.database(), product.arg("IVA"), key).toString();
    grid.ieps = readCommitted(demo.database(), product.arg("IEPS"), key).toString();
    grid.porcIva = demo.number(product.arg("PORC_IVA"), key);
    grid.porcIeps = demo.number(product.arg("PORC_IEPS"), key);
    grid.precioV = demo.number(product.arg("P_V_MOST"), key);
    grid.porcDesc = percentage;
    PriceEditableLine::ACTUALIZAR_REGISTRO(grid, false, true, conn);
    execSql(conn, "UPDATE SAL_PROD SET PORC_DESC_UNI=:P,IMPORTE_DESC_UNI=:I WHERE CIA=1 AND FOLIO=:F AND ID_CAJA=:C",
            {{"P", grid.porcDesc}, {"I", grid.importeDesc}, {"F", folSal}, {"C", QString::number(line)}});
}

// The day's tickets sold on the demo through the sale's rules and paid in cash, and the return:
// their folios.
QList<int> daySold(DemoSession& demo, const DaySold& sold)
{
    demo_day::Day day(demo);
    // One connection types every line's kilos and discount: attaching for each costs more than the sale.
    const ReadsOnOneConnection reads(demo.database());
    std::unique_ptr<TCON_DB> typing = demo.dmod->newConnection();
    QList<int> tickets;
    for (int t = 0; t < sold.goods.size(); ++t) {
        const int folSal = day.enter(sold.goods[t]);
        const QList<double> weighed = sold.kilos.value(t);
        for (int line = 0; line < weighed.size(); ++line)
            execSql(*typing, "UPDATE SAL_PROD SET KGS=:Q WHERE CIA=1 AND FOLIO=:F AND ID_CAJA=:C",
                    {{"Q", weighed[line]}, {"F", folSal}, {"C", QString::number(line + 1)}});
        const QList<double> discounts = sold.discounts.value(t);
        for (int line = 0; line < discounts.size(); ++line)
            if (discounts[line] > 0)
                discountTyped(demo, *typing, folSal, line + 1, discounts[line]);
        TCON_DB::COMMIT(typing.get(), false);
        tickets << day.ticket(folSal, {{0, "EFECTIVO"}});
    }
    if (sold.returningTicket >= 0)
        day.giveBack(tickets[sold.returningTicket], sold.kilosReturned);
    return tickets;
}

class DemoTicketInvoiceNote : public DemoCfdiDocuments {
protected:
    using DemoCfdiDocuments::DemoCfdiDocuments;

    struct Invoice {
        int folio = 0;
        QString serie = "A";
        QString uuid;
        QByteArray xml;
        QList<double> beforeStamp;  // as amountsKept gave them
        int customer = 1;           // the general public
    };
    struct Note {
        int folio = 0;
        QByteArray xml;
        SaleTotals shown;  // the panel's totals before the save
    };
    // Two tickets, milk (VAT 0 %), cola (VAT 16 %) and biscuits (IEPS 8 % and VAT 16 %), then cola
    // and biscuits (unless sold says what each ticket sells), invoiced "GLOBAL" to the general
    // public as a CFDI of the version, grouped ("AGRUPADO") or not, IEPS apart or not, and stamped.
    Invoice invoiceOfTickets(bool grouped, bool iepsApart, const QString& version,
                             const QList<QStringList>& sold = kTwoTickets, const QList<QList<double>>& kilos = {})
    {
        Invoice invoice;
        invoice.folio = ticketsInvoiced(grouped, iepsApart, version, sold, kilos);
        if (invoice.folio == 0)
            return {};
        invoice.beforeStamp = amountsKept(invoice.folio);
        rest.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();  // the note relates this one
        invoice.xml = stamped(1, "A", invoice.folio, version, 1);
        EXPECT_TRUE(cfdichecker::passes(invoice.xml));
        invoice.uuid = readCommitted(demo.database(),
                                     "SELECT UUID FROM FAC_ELEC_DATOS WHERE TIPO_CFDI=1 AND SERIE_CFDI='A' AND "
                                     "FOLIO_CFDI=:F",
                                     {{"F", invoice.folio}})
                           .toString();
        EXPECT_FALSE(invoice.uuid.isEmpty());
        return invoice;
    }
    // The same invoice saved and not stamped: its folio (0 when it could not be made). Where kilos
    // gives a ticket's quantities, its lines are weighed so.
    int ticketsInvoiced(bool grouped, bool iepsApart, const QString& version,
                        const QList<QStringList>& sold = kTwoTickets, const QList<QList<double>>& kilos = {})
    {
        return dayInvoiced(grouped, iepsApart, version, {sold, kilos, {}, -1, 0});
    }
    // The day's tickets, paid in cash, invoiced as ticketsInvoiced invoices them.
    int dayInvoiced(bool grouped, bool iepsApart, const QString& version, const DaySold& sold)
    {
        QList<int> tickets;
        try {
            tickets = daySold(demo, sold);
        } catch (const std::exception& e) {
            ADD_FAILURE() << errorText(e).toStdString();
            return 0;
        }
        return invoicedOnScreen(grouped, iepsApart, version, tickets);
    }
    // The tickets invoiced on "FACTURAS CON TICKETS" as ticketsInvoiced invoices them.
    int invoicedOnScreen(bool grouped, bool iepsApart, const QString& version, const QList<int>& tickets)
    {
        demo.dmod->PARAMS["VERSION"] = demo.dmod->PARAMS["VERSION_CFDI"] = version;
        auto* s = screen<TFFAC_TICKETS>(*demo.main, "TFFAC_TICKETS");
        if (!s) {
            ADD_FAILURE() << said().toStdString();
            return 0;
        }
        s->pctickets->setCurrentIndex(1);
        // A ticket given back in part has two payment rows, which the two-payments notice shows.
        closingModals([&] {
            for (int ticket : tickets) {
                s->EdTICKET->setText(QString::number(ticket));
                s->BADDTICKET->click();
            }
        });
        EXPECT_EQ(s->LBtickets->count(), tickets.size()) << said().toStdString();
        s->CHBGLOBAL->setChecked(true);
        s->CHk->setChecked(grouped);
        s->ChBdesglosarIEPS->setChecked(iepsApart);
        s->CBCLI->setCurrentIndex(s->CBCLI->findText("PUBLICO EN GENERAL", Qt::MatchStartsWith));
        s->VALIDATE_CHANGE_CUSTOMER();
        answerGlobalInformation();
        whenModal<TFAC_ELEC_MONITOR_PROC>([](TFAC_ELEC_MONITOR_PROC* monitor) { monitor->reject(); });
        s->BBGEN->click();
        const int folio = s->LFOL->text().toInt();
        s->parentWidget()->close();
        return folio;
    }

    // A credit invoice of customer 2 on the direct sale: two colas at the credit price, 20.00, milk
    // and biscuits (IEPS 8 %), as a CFDI of the version, IEPS apart or not, stamped.
    Invoice creditInvoice(const QString& version, bool iepsApart = false)
    {
        demo.dmod->PARAMS["VERSION"] = demo.dmod->PARAMS["VERSION_CFDI"] = version;
        auto* sale = screen<TFVENTADIRECTA>(*demo.main, "TFVENTADIRECTA");
        if (!sale) {
            ADD_FAILURE() << said().toStdString();
            return {};
        }
        demo_road::toCustomer2OnCredit(*sale);
        sale->RB_FACTURA->setChecked(true);
        demo_road::sell(*sale, {"7501000000067", "7501000000067", "7501000000012", "7501000000050"});
        sale->ChBdesglosarIEPS->setChecked(iepsApart);
        QTest::keyClick(sale->ED_COD_BAR, Qt::Key_F12);
        sale->parentWidget()->close();
        Invoice invoice;
        invoice.customer = 2;
        std::tie(invoice.serie, invoice.folio) = last(1);
        rest.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        invoice.xml = stamped(1, invoice.serie, invoice.folio, version, invoice.customer);
        EXPECT_TRUE(cfdichecker::passes(invoice.xml));
        invoice.uuid = readCommitted(demo.database(),
                                     "SELECT UUID FROM FAC_ELEC_DATOS WHERE TIPO_CFDI=1 AND SERIE_CFDI=:S AND "
                                     "FOLIO_CFDI=:F",
                                     {{"S", invoice.serie}, {"F", invoice.folio}})
                           .toString();
        EXPECT_FALSE(invoice.uuid.isEmpty());
        return invoice;
    }

    // A credit note of the invoice's customer relating the invoice, its lines as they start but for
    // what edit changes on the screen, saved and stamped: its folio, the CFDI sent and the totals
    // its panel showed before the save.
    Note creditNote(const Invoice& invoice, bool iepsApart, const QString& version,
                    const std::function<void(TFNOTA_CREDITO_CFDI&)>& edit = {})
    {
        return stampedNote(savedNote(invoice, iepsApart, version, edit), version, invoice.customer);
    }
    // The same note saved and not stamped: its folio (0 when it could not be made) and its panel's
    // totals. With copyOf it starts as "HACER COPIA" of that exit folio.
    Note savedNote(const Invoice& invoice, bool iepsApart, const QString& version,
                   const std::function<void(TFNOTA_CREDITO_CFDI&)>& edit = {}, int copyOf = 0)
    {
        const int before = last(3).second;
        const Note note = noteOnF12(invoice, iepsApart, version, edit, copyOf);
        EXPECT_GT(note.folio, before) << said().toStdString();
        return note;
    }
    // The note made as savedNote makes it and F12 pressed: its folio, 0 when nothing was stored.
    Note noteOnF12(const Invoice& invoice, bool iepsApart, const QString& version,
                   const std::function<void(TFNOTA_CREDITO_CFDI&)>& edit = {}, int copyOf = 0)
    {
        auto* note = screen<TFNOTA_CREDITO_CFDI>(*demo.main, "TFNOTA_CREDITO_CFDI");
        if (!note) {
            ADD_FAILURE() << said().toStdString();
            return {};
        }
        const bool generalPublic = invoice.customer == 1;
        note->CBCLI->setCurrentIndex(
            note->CBCLI->findText(generalPublic ? "PUBLICO EN GENERAL" : "COMERCIALIZADORA", Qt::MatchStartsWith));
        note->CBCLIExit();
        if (copyOf != 0) {
            if (note->newFolioMode())
                QTest::keyClick(note->EDFOLSAL, Qt::Key_Return);
            note->EDFOLSAL->setText(QString::number(copyOf));
            note->CHBCOPIA->setChecked(true);
        }
        QTest::keyClick(note->EDFOLSAL, Qt::Key_F6);
        relate(*note, invoice.uuid);
        note->REFRESH_SALDO();
        EXPECT_EQ(note->ChBdesglosarIEPS->isChecked(), iepsApart);
        EXPECT_FALSE(note->ChBdesglosarIEPS->isEnabled()) << "the note declares the IEPS as its invoice did";
        if (edit) {
            edit(*note);
            note->ACTULIZAR_VENTAS();
        }
        if (version == "3.3") {
            note->EDID_USOCFDI->setText("G02");  // S01 is no use of 3.3
        } else if (generalPublic) {
            answerGlobalInformation();
            note->ST_EXTRADATA->click();
            answerGlobalInformation();  // asked again at the save, on the values given
        }
        const SaleTotals shown = note->totals;
        const int before = last(3).second;
        QTest::keyClick(note->ED_COD_BAR, Qt::Key_F12);
        note->parentWidget()->close();
        const int folio = last(3).second;
        return {folio > before ? folio : 0, {}, shown};
    }
    // The note stamped as a CFDI of the version for the customer, held to the checker.
    Note stampedNote(Note note, const QString& version, int customer)
    {
        if (note.folio == 0)
            return {};
        rest.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();  // the invoice's stays its own
        note.xml = stamped(3, last(3).first, note.folio, version, customer);
        EXPECT_TRUE(cfdichecker::passes(note.xml));
        return note;
    }

    // The note cancelled as its CFDI's cancellation undoes the sales side: its credit given back.
    void cancelNote(int folio)
    {
        std::unique_ptr<TCON_DB> conn = demo.dmod->newConnection();
        TVENTAD::cancelar_documento(3, folio, last(3).first, 1, "ALM1", *conn);
        TCON_DB::COMMIT(conn.get(), false);
    }

    // The price mode of the screens opened from now on.
    void priceMode(int mode)
    {
        exec("UPDATE EMPRESA SET TIPO_VENTA_PRECIOS = :M WHERE CIA = 1", {{"M", mode}});
        demo.dmod->PARAMS["TIPO_VENTA_PRECIOS"] = QString::number(mode);
    }

    // The total, VAT and IEPS a document stores, and those of the lines of invoice A of the
    // folio: its total, and its lines' VAT and IEPS each at cents (the invoice's own VAT and IEPS
    // add up its tickets', each at cents).
    QList<double> stored(int tipoDoc, int folio)
    {
        QList<double> f;
        for (const char* column : {"TOTAL", "IVA", "IEPS"})
            f << demo.number(QString("SELECT %1 FROM VENTA WHERE TIPO_DOC=:TD AND FOLIO=:F").arg(column),
                             {{"TD", tipoDoc}, {"F", folio}});
        return f;
    }
    // What invoice A of the folio keeps: its SUBTOTAL, IVA, IEPS and TOTAL, and its receivable's
    // IMPORTE and PAGADO.
    QList<double> amountsKept(int folio)
    {
        QList<double> f;
        const QVariantMap key{{"F", folio}};
        for (const char* column : {"SUBTOTAL", "IVA", "IEPS", "TOTAL"})
            f << demo.number(QString("SELECT %1 FROM VENTA WHERE TIPO_DOC=1 AND SERIE='A' AND FOLIO=:F").arg(column),
                             key);
        for (const char* column : {"IMPORTE", "PAGADO"})
            f << demo.number(QString("SELECT %1 FROM CARTERA WHERE TIPO_DOC=1 AND SERIE='A' AND FOLIO=:F").arg(column),
                             key);
        return f;
    }
    QList<double> ofInvoiceLines(int folio)
    {
        QList<double> f{stored(1, folio).first()};
        for (const char* column : {"IVA", "IEPS"})
            f << demo.number(QString("SELECT SUM(ROUND(CANTIDAD*%1,2)) FROM FAC_DET WHERE TIPO_DOC=1 AND SERIE='A' "
                                     "AND FOLIO=:F")
                                 .arg(column),
                             {{"F", folio}});
        return f;
    }
};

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
    relate(*note, uuid);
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
    const QStringList names =
        readCommitted(demo.database(), "SELECT LIST(TRIM(NOMBRE), '|') FROM FAC_DET WHERE TIPO_DOC=2 AND FOLIO=:F",
                      {{"F", ticket}})
            .toString()
            .split('|');
    ASSERT_EQ(names.size(), 3);
    for (const QString& name : names)
        EXPECT_TRUE(xml.contains(("Descripcion=\"" + name + "\"").toUtf8())) << name.toStdString() << xml.toStdString();
}

// A credit note in full of a global invoice of tickets carries the invoice's taxes, whatever the
// invoice is made of: lines that each sum a ticket's goods of several rates ("AGRUPADO"), or the
// tickets' own lines, two of them alike; IEPS apart or not; CFDI 4.0 or 3.3. The note shows the
// IEPS apart as its invoice does, and stores and sends the same VAT and IEPS per rate, base and
// amount, and the same total.
TEST_F(DemoTicketInvoiceNote, ACreditNoteInFullCarriesTheTaxesOfItsInvoiceOfTickets)
{
    const struct {
        bool grouped, iepsApart;
        QString version;
    } cases[] = {{true, true, "4.0"}, {true, false, "4.0"}, {false, true, "4.0"}, {false, false, "4.0"},
                 {true, true, "3.3"}, {true, false, "3.3"}, {false, true, "3.3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(
            QString("grouped %1, IEPS apart %2, CFDI %3").arg(c.grouped).arg(c.iepsApart).arg(c.version).toStdString());
        const Invoice invoice = invoiceOfTickets(c.grouped, c.iepsApart, c.version);
        ASSERT_FALSE(invoice.uuid.isEmpty()) << said().toStdString();
        const auto [folio, xml, shown] = creditNote(invoice, c.iepsApart, c.version);
        ASSERT_FALSE(xml.isEmpty()) << said().toStdString();
        EXPECT_EQ(taxesByRate(xml).join(" | ").toStdString(), taxesByRate(invoice.xml).join(" | ").toStdString());
        EXPECT_EQ(xml.contains("Impuesto=\"003\""), c.iepsApart) << xml.toStdString();
        const QList<double> note = stored(3, folio), invoiced = ofInvoiceLines(invoice.folio);
        for (int i = 0; i < note.size(); ++i)
            EXPECT_NEAR(note[i], invoiced[i], 0.005) << "TOTAL, IVA, IEPS: " << i;
    }
}

// The biscuits' IEPS set on the product as the goods' screen keeps it, a percentage: 8 %, 53 % and
// 160 % (as for tobacco). A credit note of half of every line and one of every line whole, which
// takes the rest, of a grouped invoice of tickets and of a direct credit invoice, IEPS apart or
// not, CFDI 4.0 and 3.3, is stored and goes out as the SAT takes it, its IEPS at its invoice's rate
// (1.600000 for 160 %) in its tax rows and its CFDI, and the two add up to the invoice. (A
// product's IEPS is a rate: c_TasaOCuota's quotas, per litre or per cigarette, have no place in the
// product catalog.)
TEST_F(DemoTicketInvoiceNote, ANoteCarriesItsInvoicesIepsRateWhateverItsSize)
{
    const struct {
        const char* name;
        bool ofTickets, iepsApart;
    } invoices[] = {
        {"tickets agrupados, IEPS desglosado", true, true},
        {"tickets agrupados", true, false},
        {"factura a credito, IEPS desglosado", false, true},
        {"factura a credito", false, false},
    };
    const auto halved = [this](TFNOTA_CREDITO_CFDI& note) {
        exec("UPDATE SAL_PROD SET KGS=KGS/2 WHERE CIA=1 AND FOLIO=:F", {{"F", note.get_folio_salida()}});
    };
    for (const double percent : {8.0, 53.0, 160.0}) {
        exec("UPDATE MATERIA SET PORC_IEPS=:P WHERE CB=:CB", {{"P", percent}, {"CB", kBiscuits}});
        const QString rate = QString::number(percent / 100, 'f', 6);
        for (const QString version : {"4.0", "3.3"})
            for (const auto& kind : invoices) {
                const Invoice invoice = kind.ofTickets ? invoiceOfTickets(true, kind.iepsApart, version)
                                                       : creditInvoice(version, kind.iepsApart);
                ASSERT_FALSE(invoice.uuid.isEmpty()) << kind.name << said().toStdString();
                ASSERT_EQ(invoice.xml.contains(("TasaOCuota=\"" + rate + "\"").toUtf8()), kind.iepsApart)
                    << invoice.xml.toStdString();
                double half = 0;
                for (const bool inFull : {false, true}) {
                    SCOPED_TRACE(QString("IEPS %1 %, %2, CFDI %3, %4")
                                     .arg(percent)
                                     .arg(kind.name, version, inFull ? "resto" : "mitad")
                                     .toStdString());
                    const Note note = creditNote(invoice, kind.iepsApart, version,
                                                 inFull ? std::function<void(TFNOTA_CREDITO_CFDI&)>() : halved);
                    ASSERT_FALSE(note.xml.isEmpty()) << said().toStdString();
                    EXPECT_EQ(note.xml.contains(("TasaOCuota=\"" + rate + "\"").toUtf8()), kind.iepsApart)
                        << note.xml.toStdString();
                    const QString iepsRows =
                        readCommitted(demo.database(),
                                      "SELECT LIST(DISTINCT TRIM(PORCENTAJE)) FROM IMPUESTOS WHERE TIPO_DOC=3 AND "
                                      "FOLIO=:F AND ID_IMP='IEPS'",
                                      {{"F", note.folio}})
                            .toString();
                    // The tax rows a note copies from its invoice's (an invoice of tickets') carry its rate.
                    const bool copiesRows = kind.ofTickets && kind.iepsApart;
                    if (copiesRows || !iepsRows.isEmpty()) {
                        EXPECT_EQ(iepsRows.toStdString(), kind.iepsApart ? rate.toStdString() : std::string());
                    }
                    const double total =
                        demo.number("SELECT TOTAL FROM VENTA WHERE TIPO_DOC=3 AND FOLIO=:F", {{"F", note.folio}});
                    if (inFull) {
                        EXPECT_NEAR(half + total,
                                    demo.number("SELECT TOTAL FROM VENTA WHERE TIPO_DOC=1 AND SERIE=:S AND FOLIO=:F",
                                                {{"S", invoice.serie}, {"F", invoice.folio}}),
                                    0.005);
                    }
                    half = total;
                    EXPECT_TRUE(note.xml.contains(QString(" Total=\"%1\"").arg(total, 0, 'f', 2).toUtf8()))
                        << note.xml.toStdString();
                }
            }
    }
}

// A credit note of part of a grouped invoice of tickets: the line of the second ticket taken out
// and half of the first ticket's line kept. The line kept carries the rates of that line of the
// invoice (milk at VAT 0 %, cola and biscuits at 16 %, the biscuits' IEPS at 8 %), each with half
// its base and amount at cents (a cent off where half a cent was rounded or the SAT's bounds move
// one).
TEST_F(DemoTicketInvoiceNote, APartialCreditNoteCarriesItsLinesRatesInProportion)
{
    const Invoice invoice = invoiceOfTickets(true, true, "4.0");
    ASSERT_FALSE(invoice.uuid.isEmpty()) << said().toStdString();
    const auto [folio, xml, shown] = creditNote(invoice, true, "4.0", [this](TFNOTA_CREDITO_CFDI& note) {
        const QVariantMap folSal{{"F", note.get_folio_salida()}};
        exec("DELETE FROM SAL_PROD WHERE CIA=1 AND FOLIO=:F AND ID_CAJA='2'", folSal);
        exec("UPDATE SAL_PROD SET KGS=0.5 WHERE CIA=1 AND FOLIO=:F AND ID_CAJA='1'", folSal);
    });
    ASSERT_FALSE(xml.isEmpty()) << said().toStdString();
    // The first line's tax rows: tax and rate, with base and amount times share.
    const auto rows = [this](int tipoDoc, int folio, double share) {
        QMap<QString, std::pair<double, double>> found;
        const QStringList listed =
            readCommitted(demo.database(),
                          "SELECT LIST(TRIM(ID_IMP) || ' ' || TRIM(PORCENTAJE) || '=' || BASE || '=' || IMPORTE, '|') "
                          "FROM IMPUESTOS WHERE TIPO_DOC=:TD AND FOLIO=:F AND CTRL=1 AND TIPO_IMP=1",
                          {{"TD", tipoDoc}, {"F", folio}})
                .toString()
                .split('|', Qt::SkipEmptyParts);
        for (const QString& row : listed)
            found.insert(row.section('=', 0, 0),
                         {row.section('=', 1, 1).toDouble() * share, row.section('=', 2, 2).toDouble() * share});
        return found;
    };
    const auto halfOfFirstLine = rows(1, invoice.folio, 0.5), noted = rows(3, folio, 1);
    EXPECT_EQ(halfOfFirstLine.size(), 3);  // VAT 0 %, VAT 16 %, IEPS 8 %
    EXPECT_EQ(noted.keys(), halfOfFirstLine.keys());
    for (auto it = halfOfFirstLine.cbegin(); it != halfOfFirstLine.cend(); ++it) {
        const auto [base, importe] = noted.value(it.key());
        EXPECT_NEAR(base, it->first, 0.0101) << it.key().toStdString();
        EXPECT_NEAR(importe, it->second, 0.0101) << it.key().toStdString();
        EXPECT_NEAR(base, roundHalfAwayFromZero(base, 2), 1e-9) << it.key().toStdString() << ": at cents";
        EXPECT_NEAR(importe, roundHalfAwayFromZero(importe, 2), 1e-9) << it.key().toStdString() << ": at cents";
    }
    EXPECT_EQ(demo.number("SELECT COUNT(*) FROM FAC_DET WHERE TIPO_DOC=3 AND FOLIO=:F", {{"F", folio}}), 1);
    for (const char* rate : {"0.000000", "0.160000", "0.080000"})
        EXPECT_TRUE(xml.contains(QByteArray("TasaOCuota=\"") + rate + "\"")) << rate << xml.toStdString();
}

// F12 on a credit note of a grouped invoice of tickets to the general public asks for its global
// information and is then refused (here by the database, at the note's header): it shows the
// refusal alone, never that anything was saved, and stores nothing.
TEST_F(DemoTicketInvoiceNote, ANoteRefusedAfterItsGlobalInformationNeverSaidItWasSaved)
{
    const Invoice invoice = invoiceOfTickets(true, true, "4.0");
    ASSERT_FALSE(invoice.uuid.isEmpty()) << said().toStdString();
    exec("CREATE EXCEPTION E_NOTA_FORZADA 'NOTA RECHAZADA'");
    exec("CREATE TRIGGER NOTA_FORZADA FOR VENTA BEFORE INSERT AS BEGIN IF (NEW.TIPO_DOC = 3) THEN "
         "EXCEPTION E_NOTA_FORZADA; END");
    auto* note = screen<TFNOTA_CREDITO_CFDI>(*demo.main, "TFNOTA_CREDITO_CFDI");
    ASSERT_NE(note, nullptr) << said().toStdString();
    note->CBCLI->setCurrentIndex(note->CBCLI->findText("PUBLICO EN GENERAL", Qt::MatchStartsWith));
    note->CBCLIExit();
    QTest::keyClick(note->EDFOLSAL, Qt::Key_F6);
    relate(*note, invoice.uuid);
    note->REFRESH_SALDO();
    ASSERT_GT(note->detailLines()->recordCount(), 0) << said().toStdString();
    answerGlobalInformation();  // asked at the save
    demo.messages.clear();
    QTest::keyClick(note->ED_COD_BAR, Qt::Key_F12);
    note->parentWidget()->close();
    ASSERT_EQ(demo.messages.size(), 1) << said().toStdString();
    EXPECT_TRUE(demo.messages.first().contains("NOTA RECHAZADA")) << said().toStdString();
    EXPECT_EQ(demo.number("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=3"), 0);
    exec("DROP TRIGGER NOTA_FORZADA");
    exec("DROP EXCEPTION E_NOTA_FORZADA");
}

// A good typed into a credit note besides the lines copied from a grouped invoice of tickets is
// taxed from its product (biscuits, IEPS 8 % apart and VAT 16 %), and the note still goes out as
// the SAT takes it: its document's taxes add up those of all its concepts, and its total is theirs;
// the copied lines keep their invoice's rates. The note credits the first ticket's line and the
// biscuits, within what its invoice takes.
TEST_F(DemoTicketInvoiceNote, AGoodTypedBesidesTheCopiedLinesAddsItsOwnTaxes)
{
    const Invoice invoice = invoiceOfTickets(true, true, "4.0");
    ASSERT_FALSE(invoice.uuid.isEmpty()) << said().toStdString();
    const double secondTicket = demo.number(
        "SELECT ROUND(CANTIDAD*TOTALMIVA,2) FROM FAC_DET WHERE TIPO_DOC=1 AND SERIE='A' AND FOLIO=:F AND CTRL=2",
        {{"F", invoice.folio}});
    ASSERT_GT(secondTicket, 0);
    const auto [folio, xml, shown] = creditNote(invoice, true, "4.0", [](TFNOTA_CREDITO_CFDI& note) {
        note.PCDETALLEVENTA->setCurrentWidget(note.DBGDET);
        ASSERT_TRUE(note.detailLines()->locate("DOC_CTRL", 2));
        note.DEL_ITEM();
        QTest::keyClicks(note.ED_COD_BAR, "7501000000050");
        QTest::keyClick(note.ED_COD_BAR, Qt::Key_Return);
    });
    ASSERT_FALSE(xml.isEmpty()) << said().toStdString();
    const QVariantMap key{{"F", folio}};
    EXPECT_EQ(demo.number("SELECT COUNT(*) FROM FAC_DET WHERE TIPO_DOC=3 AND FOLIO=:F", key), 2);
    const double typed = demo.number("SELECT ROUND(CANTIDAD*TOTALMIVA,2) FROM FAC_DET WHERE TIPO_DOC=3 AND FOLIO=:F "
                                     "AND CB='7501000000050'",
                                     key);
    EXPECT_GT(typed, 0);
    EXPECT_NEAR(demo.number("SELECT TOTAL FROM VENTA WHERE TIPO_DOC=3 AND FOLIO=:F", key),
                ofInvoiceLines(invoice.folio).first() - secondTicket + typed, 0.005);
    // The copied lines keep the milk's rate; the typed biscuits add their IEPS.
    EXPECT_TRUE(xml.contains("Impuesto=\"002\" TipoFactor=\"Tasa\" TasaOCuota=\"0.000000\"")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("Impuesto=\"003\"")) << xml.toStdString();
}

// Two tickets of milk, cola and biscuits (92.50 each, VAT 8.83 and IEPS 2.87 each) invoiced
// "GLOBAL", "AGRUPADO", with their IEPS apart: under 3.3 one line sums both tickets, under 4.0
// each ticket is a line of its own. Either CFDI carries the tickets' IEPS and VAT, and its Total
// is the tickets' total, so its stamp corrects nothing the invoice or its receivable keep.
TEST_F(DemoTicketInvoiceNote, AGroupedInvoiceWithItsIepsApartAddsUpToItsTickets)
{
    for (const QString version : {"3.3", "4.0"}) {
        SCOPED_TRACE(version.toStdString());
        const Invoice invoice =
            invoiceOfTickets(true, true, version, {{kMilk, kCola, kBiscuits}, {kMilk, kCola, kBiscuits}});
        ASSERT_FALSE(invoice.uuid.isEmpty()) << said().toStdString();
        const QVariantMap key{{"F", invoice.folio}};
        const auto ofTickets = [&](const char* column) {
            return demo.number(
                QString("SELECT SUM(%1) FROM VENTA WHERE TIPO_DOC=2 AND FACTURA=:F AND FACTURA_SERIE='A'").arg(column),
                key);
        };
        ASSERT_NEAR(ofTickets("TOTAL"), 185, 0.005);
        const QString xml = QString::fromUtf8(invoice.xml);
        EXPECT_TRUE(xml.contains(QString(" Total=\"%1\" ").arg(ofTickets("TOTAL"), 0, 'f', 2))) << xml.toStdString();
        EXPECT_TRUE(xml.contains(
            QString("Impuesto=\"003\" TasaOCuota=\"0.080000\" Importe=\"%1\"").arg(ofTickets("IEPS"), 0, 'f', 2)))
            << xml.toStdString();
        EXPECT_TRUE(xml.contains(
            QString("Impuesto=\"002\" TasaOCuota=\"0.160000\" Importe=\"%1\"").arg(ofTickets("IVA"), 0, 'f', 2)))
            << xml.toStdString();
        EXPECT_EQ(amountsKept(invoice.folio), invoice.beforeStamp);
        EXPECT_NEAR(invoice.beforeStamp.value(3), ofTickets("TOTAL"), 0.005);
    }
}

// A credit note made by "HACER COPIA" of the exit folio of another note of the same invoice of
// tickets (cancelled, so the invoice is there to credit again), relating that invoice, carries the
// invoice's taxes as the first note does, grouped or not. A ticket made of a copy of that folio
// relates nothing: it is priced and taxed as the same goods entered are, carries no tax rows, and it
// and its return move the stock once.
TEST_F(DemoTicketInvoiceNote, ACopyOfANotesLinesCarriesItsInvoicesTaxesOnlyWhereItRelatesIt)
{
    for (const bool grouped : {true, false}) {
        SCOPED_TRACE(grouped ? "grouped" : "not grouped");
        const Invoice invoice = invoiceOfTickets(grouped, true, "4.0");
        ASSERT_FALSE(invoice.uuid.isEmpty()) << said().toStdString();
        const int first = creditNote(invoice, true, "4.0").folio;
        ASSERT_NE(first, 0);
        const int folSal =
            int(demo.number("SELECT FOLIO_SAL FROM VENTA WHERE TIPO_DOC=3 AND FOLIO=:F", {{"F", first}}));
        cancelNote(first);
        const Note copyNote = stampedNote(savedNote(invoice, true, "4.0", {}, folSal), "4.0", invoice.customer);
        const int copy = copyNote.folio;
        const QByteArray& xml = copyNote.xml;
        ASSERT_FALSE(xml.isEmpty()) << said().toStdString();
        EXPECT_EQ(taxesByRate(xml).join(" | ").toStdString(), taxesByRate(invoice.xml).join(" | ").toStdString());
        const QList<double> note = stored(3, copy), invoiced = ofInvoiceLines(invoice.folio);
        for (int i = 0; i < note.size(); ++i)
            EXPECT_NEAR(note[i], invoiced[i], 0.005) << "TOTAL, IVA, IEPS: " << i;
        const auto taxRows = [this](int tipoDoc, int folio) {
            return demo.number("SELECT COUNT(*) FROM IMPUESTOS WHERE TIPO_DOC=:TD AND FOLIO=:F",
                               {{"TD", tipoDoc}, {"F", folio}});
        };
        EXPECT_EQ(taxRows(3, copy), taxRows(3, first));
        if (grouped)
            continue;

        demo_day::Day day(demo);
        std::unique_ptr<TCON_DB> conn = demo.dmod->newConnection();
        const int copied = SaleExitFolio::copy(1, folSal, *conn);
        SaleExitFolio::PreSale pre;
        pre.folio = copied;
        pre.customer = 1;
        pre.login = demo.dmod->LOGIN;
        SaleExitFolio::savePreventa(pre, QDateTime::currentDateTime(), *conn);
        TCON_DB::COMMIT(conn.get(), false);
        const auto stock = [&] {
            return demo.number("SELECT SUM(FINAL) FROM EXISTENCIA WHERE CIA=1 AND MATERIAL IN (SELECT ID_MATERIAL FROM "
                               "SAL_PROD WHERE CIA=1 AND FOLIO=:F)",
                               {{"F", copied}});
        };
        const double before = stock();
        try {
            const int ticket = day.ticket(copied, {{0, "EFECTIVO"}});
            EXPECT_NEAR(stock(), before - 5, 1e-9) << "milk, two colas and two biscuits leave once";
            EXPECT_EQ(taxRows(2, ticket), 0);
            const QList<double> fromCopy = stored(2, ticket);
            const TVENTAGRAL returned = day.giveBack(ticket, 1);
            EXPECT_NEAR(stock(), before - 4, 1e-9) << "one unit comes back once";
            EXPECT_EQ(taxRows(returned.vtipo_doc, returned.vfolio), 0);
            const int entered = day.ticket(
                day.enter({"7501000000012", "7501000000067", "7501000000050", "7501000000067", "7501000000050"}),
                {{0, "EFECTIVO"}});
            const QList<double> asEntered = stored(2, entered);
            for (int i = 0; i < fromCopy.size(); ++i)
                EXPECT_NEAR(fromCopy[i], asEntered[i], 0.005) << "TOTAL, IVA, IEPS: " << i;
        } catch (const std::exception& e) {
            FAIL() << errorText(e).toStdString();
        }
    }
}

// "IMPUESTOS" on the document correction of an unstamped document whose CFDI takes its taxes from
// its tax rows (a credit note of a grouped invoice of tickets, and such an invoice): the lines are
// taxed anew from the catalog (the general product's VAT at 16 %), and the CFDI built next adds
// up and carries the document's stored subtotal, VAT and total.
TEST_F(DemoTicketInvoiceNote, TaxesCorrectedOnTheDocumentReachItsCfdi)
{
    const Invoice invoice = invoiceOfTickets(true, false, "4.0");
    ASSERT_FALSE(invoice.uuid.isEmpty()) << said().toStdString();
    const int note = savedNote(invoice, false, "4.0").folio;
    const int unstamped = ticketsInvoiced(true, false, "4.0");
    ASSERT_NE(note, 0);
    ASSERT_NE(unstamped, 0);
    const struct {
        int tipoDoc;
        QString serie;
        int folio;
    } documents[] = {{3, last(3).first, note}, {1, "A", unstamped}};
    for (const auto& d : documents) {
        SCOPED_TRACE(QString("%1 %2-%3").arg(d.tipoDoc).arg(d.serie).arg(d.folio).toStdString());
        const QVariantMap key{{"TD", d.tipoDoc}, {"S", d.serie}, {"F", d.folio}};
        ASSERT_GT(demo.number("SELECT COUNT(*) FROM IMPUESTOS WHERE TIPO_DOC=:TD AND SERIE=:S AND FOLIO=:F", key), 0);
        std::unique_ptr<TCON_DB> conn = demo.dmod->newConnection();
        ASSERT_TRUE(DocumentCorrection::recomputeTaxes({1, d.tipoDoc, d.folio, d.serie}, *conn));
        rest.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        const QByteArray xml = stamped(d.tipoDoc, d.serie, d.folio, "4.0", 1);
        ASSERT_FALSE(xml.isEmpty()) << said().toStdString();
        EXPECT_TRUE(cfdichecker::passes(xml)) << xml.toStdString();
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_buffer(xml.constData(), size_t(xml.size())));
        const pugi::xml_node cfdi = doc.document_element();
        const QString sent = QString("SubTotal %1 Total %2 trasladados %3")
                                 .arg(cfdi.attribute("SubTotal").value(), cfdi.attribute("Total").value(),
                                      cfdi.child("cfdi:Impuestos").attribute("TotalImpuestosTrasladados").value());
        const auto figure = [&](const char* column) {
            return demo.number(QString("SELECT %1 FROM VENTA WHERE TIPO_DOC=:TD AND SERIE=:S AND FOLIO=:F").arg(column),
                               key);
        };
        const QString storedFigures = QString("SubTotal %1 Total %2 trasladados %3")
                                          .arg(figure("SUBTOTAL"), 0, 'f', 2)
                                          .arg(figure("TOTAL"), 0, 'f', 2)
                                          .arg(figure("IVA"), 0, 'f', 2);
        EXPECT_EQ(sent.toStdString(), storedFigures.toStdString());
    }
}

namespace {

// A change typed into one line of the note's grid: the column's title and the value typed, from
// the line's price before its discount and its quantity.
struct LineEdit {
    const char* name;
    const char* column;
    std::function<double(double price, double quantity)> value;
};

double cents(double value) { return std::round(value * 100) / 100; }

// The row of the note's grid with the barcode; of several, the one copied first.
int rowOf(TFNOTA_CREDITO_CFDI& note, const QString& cb)
{
    const EditGridModel& grid = *note.detailLines();
    int found = -1;
    for (int row = 0; row < grid.recordCount(); ++row)
        if (grid.valueAt(row, "CB").toString().trimmed() == cb
            && (found < 0 || grid.valueAt(row, "ID_CAJA").toInt() < grid.valueAt(found, "ID_CAJA").toInt()))
            found = row;
    return found;
}

}  // namespace

// On "NOTA DE CREDITO CFDI" relating an invoice, one line copied from it changed as its grid allows
// (its price lowered, a percentage or an amount of discount, its quantity lowered): the panel shows
// before the save what the save stores, the note credits that total to the invoice and sends it,
// and the line changed credits what its quantity and price say at cents at the rates of the invoice
// line it came from, its taxes and tax rows that line's in proportion at cents, its own row adding
// up. So for an ordinary credit invoice of customer 2 and for global invoices of tickets, grouped or
// not, IEPS apart or not, as CFDI 4.0 and 3.3, in price mode 1 and, for the grouped invoice with the
// IEPS apart, 2. Each note is cancelled after, so the next one finds the invoice whole to credit.
TEST_F(DemoTicketInvoiceNote, ANoteCreditsWhatItsPanelShowsOfAChangedLine)
{
    for (const char* key : {"EDIT_CANTIDAD_ALL", "EDIT_IMPORTE_ALL", "SHOW_PORC_DESC_ALL", "EDIT_PORC_DESC_ALL",
                            "SHOW_IMP_DESC_ALL", "EDIT_IMP_DESC_ALL"})
        exec("INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES (:K, 'TFNOTA_CREDITO_CFDI', 'S')",
             {{"K", key}});
    const LineEdit edits[] = {
        {"precio rebajado", "PRECIO", [](double price, double) { return cents(price * 0.5); }},
        {"% de descuento", "% DESC", [](double, double) { return 30.0; }},
        {"descuento en importe", "DESC", [](double price, double) { return cents(price * 0.25); }},
        {"cantidad rebajada", "CANTIDAD", [](double, double quantity) { return quantity / 2; }},
    };
    const struct {
        const char* name;
        bool ofTickets, grouped, iepsApart;
        QString cb;  // of the line changed
    } invoices[] = {
        {"factura a credito", false, false, false, "7501000000067"},
        {"tickets agrupados, IEPS desglosado", true, true, true, "PRODGENSINCOD"},
        {"tickets agrupados", true, true, false, "PRODGENSINCOD"},
        {"tickets sin agrupar, IEPS desglosado", true, false, true, "7501000000050"},
        {"tickets sin agrupar", true, false, false, "7501000000050"},
    };
    const auto at = [this](const QString& sql, const QVariantMap& params) { return demo.number(sql, params); };
    for (const QString version : {"4.0", "3.3"})
        for (const auto& kind : invoices) {
            priceMode(1);
            const Invoice invoice =
                kind.ofTickets ? invoiceOfTickets(kind.grouped, kind.iepsApart, version) : creditInvoice(version);
            ASSERT_FALSE(invoice.uuid.isEmpty()) << kind.name << said().toStdString();
            for (const int mode : {1, 2}) {
                if (mode == 2 && !(kind.grouped && kind.iepsApart))
                    continue;
                priceMode(mode);
                for (const LineEdit& e : edits) {
                    SCOPED_TRACE(
                        QString("%1, %2, CFDI %3, modo %4").arg(kind.name, e.name, version).arg(mode).toStdString());
                    // The line changed as the grid shows it once written.
                    double quantity = 0, price = 0;
                    int from = 0;
                    const double paidBefore =
                        at("SELECT PAGADO FROM CARTERA WHERE TIPO_DOC=1 AND SERIE=:S AND FOLIO=:F",
                           {{"S", invoice.serie}, {"F", invoice.folio}});
                    const auto [folio, xml, shown] =
                        creditNote(invoice, kind.iepsApart, version, [&](TFNOTA_CREDITO_CFDI& note) {
                            EditGridModel& grid = *note.detailLines();
                            const int row = rowOf(note, kind.cb);
                            ASSERT_GE(row, 0);
                            int column = 0;
                            while (column < grid.columnCount()
                                   && grid.headerData(column, Qt::Horizontal).toString() != e.column)
                                ++column;
                            ASSERT_TRUE(
                                grid.setData(grid.index(row, column), e.value(grid.valueAt(row, "PRECIOV").toDouble(),
                                                                              grid.valueAt(row, "KGS").toDouble())))
                                << said().toStdString();
                            QCoreApplication::processEvents();
                            quantity = grid.valueAt(row, "KGS").toDouble();
                            price = grid.valueAt(row, "PRECIOV_CD").toDouble();
                            from = grid.valueAt(row, "DOC_CTRL").toInt();
                        });
                    ASSERT_FALSE(xml.isEmpty()) << said().toStdString();
                    ASSERT_GT(price, 0) << said().toStdString();
                    const QVariantMap note{{"F", folio}};
                    const QString header = "SELECT %1 FROM VENTA WHERE TIPO_DOC=3 AND FOLIO=:F";

                    // What the panel showed is what is stored, credited and sent.
                    const double total = at(header.arg("TOTAL"), note);
                    EXPECT_NEAR(total, shown.total, 1e-9);
                    EXPECT_NEAR(at(header.arg("SUBTOTAL"), note), shown.subtotal, 1e-9);
                    EXPECT_NEAR(at(header.arg("IVA"), note), shown.vat, 1e-9);
                    EXPECT_NEAR(
                        at("SELECT SUM(IMPORTE) FROM PAGOS WHERE TIPO_DOC=1 AND TD_REL=3 AND FOLIO_PAGO=:F", note),
                        total, 1e-9);
                    EXPECT_NEAR(at("SELECT PAGADO FROM CARTERA WHERE TIPO_DOC=1 AND SERIE=:S AND FOLIO=:F",
                                   {{"S", invoice.serie}, {"F", invoice.folio}}),
                                paidBefore + total, 1e-6);
                    EXPECT_TRUE(xml.contains(QString(" Total=\"%1\"").arg(total, 0, 'f', 2).toUtf8()))
                        << xml.toStdString();

                    // Each line agrees with itself, and the lines add up to the document.
                    const QString lines = "SELECT %1 FROM FAC_DET WHERE TIPO_DOC=3 AND FOLIO=:F";
                    EXPECT_EQ(at(lines.arg("COUNT(*)") + " AND ABS(PRECIO + IVA - TOTALMIVA) > 0.000001", note), 0);
                    EXPECT_NEAR(
                        at(lines.arg("SUM(ROUND(ROUND(CANTIDAD * PRECIO, 2) + ROUND(CANTIDAD * IVA, 2), 2))"), note),
                        total, 1e-9);
                    EXPECT_NEAR(at(lines.arg("SUM(ROUND(CANTIDAD * IVA, 2))"), note), at(header.arg("IVA"), note),
                                1e-9);
                    EXPECT_NEAR(at(lines.arg("SUM(ROUND(CANTIDAD * IEPS, 2))"), note), at(header.arg("IEPS"), note),
                                1e-9);

                    // The line changed: what it credits, at its invoice line's rates and in its
                    // proportion, and so its tax rows.
                    const QVariantMap changed{{"F", folio},         {"Q", quantity},       {"P", price},
                                              {"S", invoice.serie}, {"IF", invoice.folio}, {"C", from}};
                    // %1: more joined to the pair of lines.
                    const QString pair =
                        "SELECT COUNT(*) FROM FAC_DET N JOIN FAC_DET I ON I.TIPO_DOC=1 AND I.SERIE=:S "
                        "AND I.FOLIO=:IF AND I.CTRL=:C %1 WHERE N.TIPO_DOC=3 AND N.FOLIO=:F AND "
                        "ABS(N.CANTIDAD - :Q) < 0.000001 AND "
                        "ABS(ROUND(N.CANTIDAD * N.TOTALMIVA, 2) - ROUND(CAST(:Q AS DOUBLE PRECISION) * "
                        "CAST(:P AS DOUBLE PRECISION), 2)) < 0.000001 ";
                    // A tax may move a cent into the bounds the SAT takes for its base (the checker
                    // holds each Traslado to them).
                    EXPECT_EQ(at(pair.arg("")
                                     + "AND N.PORC_IVA = I.PORC_IVA AND N.PORC_IEPS = I.PORC_IEPS AND "
                                       "N.B_IVA = I.B_IVA AND N.B_IEPS = I.B_IEPS AND "
                                       "ABS(N.CANTIDAD * N.IVA - ROUND(N.CANTIDAD * I.IVA * N.TOTALMIVA / "
                                       "I.TOTALMIVA, 2)) < 0.01001 AND ABS(N.CANTIDAD * N.IEPS - "
                                       "ROUND(N.CANTIDAD * I.IEPS * N.TOTALMIVA / I.TOTALMIVA, 2)) < 0.01001",
                                 changed),
                              1)
                        << said().toStdString();
                    // The invoice line's rows the note carries (the IEPS only when apart), and those
                    // the changed line has in proportion.
                    const QString invoiceRows =
                        pair.arg("JOIN IMPUESTOS T ON T.TIPO_DOC=1 AND T.SERIE=I.SERIE AND T.FOLIO=I.FOLIO AND "
                                 "T.CTRL=I.CTRL AND T.TIPO_IMP=1")
                        + (kind.iepsApart ? QString() : QString("AND T.ID_IMP <> 'IEPS' "));
                    const double carried = at(invoiceRows, changed);
                    EXPECT_EQ(at(invoiceRows
                                     + "AND EXISTS (SELECT 1 FROM IMPUESTOS R WHERE R.TIPO_DOC=3 AND R.FOLIO=N.FOLIO "
                                       "AND R.CTRL=N.CTRL AND R.TIPO_IMP=1 AND R.ID_IMP=T.ID_IMP AND "
                                       "R.PORCENTAJE=T.PORCENTAJE AND ABS(R.BASE - T.BASE * N.CANTIDAD * "
                                       "N.TOTALMIVA / (I.CANTIDAD * I.TOTALMIVA)) < 0.01001 AND "
                                       "ABS(R.IMPORTE - T.IMPORTE * N.CANTIDAD * N.TOTALMIVA / "
                                       "(I.CANTIDAD * I.TOTALMIVA)) < 0.01001)",
                                 changed),
                              carried);
                    EXPECT_EQ(at(pair.arg("JOIN IMPUESTOS R ON R.TIPO_DOC=N.TIPO_DOC AND R.FOLIO=N.FOLIO AND "
                                          "R.CTRL=N.CTRL"),
                                 changed),
                              carried);
                    cancelNote(folio);
                }
            }
        }
    priceMode(1);
}

namespace {

const QString kSoap = "7501000000081", kSugar = "7501000000036";

// A day of weighed tickets: what each sells and the kilos of each line.
struct WeighedDay {
    const char* name;
    QList<QStringList> sold;
    QList<QList<double>> kilos;
};

// count tickets of the same goods, each line weighed as kilos gives it.
WeighedDay sameTickets(const char* name, int count, const QStringList& goods, const QList<double>& kilos)
{
    return {name, QList<QStringList>(count, goods), QList<QList<double>>(count, kilos)};
}

// A shop's day: every ticket sells milk (VAT 0 %), cola, biscuits (IEPS 8 %) and soap, each
// weighed 0.755, 1.5 or 2.345 kg in turn.
WeighedDay shopDay(const char* name, int count)
{
    const double kilos[] = {0.755, 1.5, 2.345};
    WeighedDay day{name, {}, {}};
    for (int t = 0; t < count; ++t) {
        day.sold << QStringList{kMilk, kCola, kBiscuits, kSoap};
        day.kilos << QList<double>{kilos[t % 3], kilos[(t + 1) % 3], kilos[(t + 2) % 3], kilos[t % 3]};
    }
    return day;
}

// The amounts the SAT takes for a tax on a base at cents and a rate: from the base less half a
// cent times the rate, truncated to cents, to the base plus half a cent times the rate, rounded
// up to cents.
bool withinSatBounds(double base, double rate, double importe)
{
    const double low = std::floor(std::round((base - 0.005) * rate * 1e8) / 1e6) / 100;
    const double high = std::ceil(std::round((base + 0.005 - 1e-12) * rate * 1e8) / 1e6) / 100;
    return importe > low - 1e-9 && importe < high + 1e-9;
}

// The document's transferred taxes that lie outside the SAT's bounds for their base: in 3.3,
// whose document rows carry no base, the base is the sum of the concepts' at that rate.
QStringList documentTaxesOutOfBounds(const QByteArray& xml)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.constData(), size_t(xml.size())))
        return {"no XML"};
    QMap<QString, double> conceptBases;
    for (const pugi::xpath_node& t :
         doc.select_nodes("//*[local-name()='Concepto']/*[local-name()='Impuestos']/*[local-name()='Traslados']/*"))
        conceptBases[QString("%1 %2").arg(t.node().attribute("Impuesto").value(),
                                          t.node().attribute("TasaOCuota").value())] +=
            t.node().attribute("Base").as_double();
    QStringList out;
    for (const pugi::xpath_node& t : doc.select_nodes("/*/*[local-name()='Impuestos']/*[local-name()='Traslados']/*")) {
        const pugi::xml_node n = t.node();
        const QString key = QString("%1 %2").arg(n.attribute("Impuesto").value(), n.attribute("TasaOCuota").value());
        const double base = n.attribute("Base") ? n.attribute("Base").as_double() : conceptBases.value(key);
        if (!withinSatBounds(base, n.attribute("TasaOCuota").as_double(), n.attribute("Importe").as_double()))
            out << QString("%1 base %2 importe %3").arg(key).arg(base, 0, 'f', 2).arg(n.attribute("Importe").value());
    }
    return out;
}

struct InvoiceMode {
    bool grouped, iepsApart;
    QString version;
};
// A day invoiced in a mode, as a failure names it.
std::string traced(const QString& day, const InvoiceMode& m)
{
    return QString("%1, agrupado %2, IEPS desglosado %3, CFDI %4")
        .arg(day)
        .arg(m.grouped)
        .arg(m.iepsApart)
        .arg(m.version)
        .toStdString();
}

const InvoiceMode kEveryMode[] = {{true, true, "4.0"},   {true, false, "4.0"}, {false, true, "4.0"},
                                  {false, false, "4.0"}, {true, true, "3.3"},  {true, false, "3.3"},
                                  {false, true, "3.3"},  {false, false, "3.3"}};

}  // namespace

// "FACTURAS CON TICKETS" of weighed goods, "GLOBAL" to the general public in every mode (grouped
// or not, IEPS apart or not, CFDI 4.0 and 3.3): shop days of 12 and 30 tickets of milk, cola,
// biscuits and soap at 23.50, 19.99, 7.89 and 19.99 a kilo; days of 10, 11 and 12 tickets of
// 1.5 kg of cola and 1.5 kg of soap; three tickets at odd cents. Each CFDI's Total is its
// tickets' total to the cent, it passes the checker (each concept's taxes within the SAT's bounds
// for their base, the document's the sums of the concepts') and its document's taxes lie within
// those bounds too. The invoice stores from its save what its CFDI carries, so the stamp changes
// nothing of it nor of its receivable, which stays paid; and every line's PRECIO and IVA make its
// TOTALMIVA at cents.
TEST_F(DemoTicketInvoiceNote, AnInvoiceOfWeighedTicketsCarriesTheirMoneyWithinTheSatsBounds)
{
    exec("UPDATE MATERIA SET P_V_MOST = CASE CB WHEN :MILK THEN 23.50 WHEN :BISCUITS THEN 7.89 ELSE 19.99 END "
         "WHERE CB IN (:MILK, :COLA, :BISCUITS, :SOAP)",
         {{"MILK", kMilk}, {"COLA", kCola}, {"BISCUITS", kBiscuits}, {"SOAP", kSoap}});
    const WeighedDay days[] = {
        shopDay("12 tickets", 12),
        shopDay("30 tickets", 30),
        sameTickets("10 tickets de refresco y jabon", 10, {kCola, kSoap}, {1.5, 1.5}),
        sameTickets("11 tickets de refresco y jabon", 11, {kCola, kSoap}, {1.5, 1.5}),
        sameTickets("12 tickets de refresco y jabon", 12, {kCola, kSoap}, {1.5, 1.5}),
        {"3 tickets de centavos impares",
         {{kBiscuits, kCola, kSoap}, {kMilk, kBiscuits}, {kCola, kBiscuits, kSoap}},
         {{0.755, 2.345, 0.755}, {2.345, 1.5}, {0.755, 0.755, 2.345}}},
    };
    for (const WeighedDay& day : days)
        for (const InvoiceMode& m : kEveryMode) {
            SCOPED_TRACE(traced(day.name, m));
            const Invoice invoice = invoiceOfTickets(m.grouped, m.iepsApart, m.version, day.sold, day.kilos);
            ASSERT_FALSE(invoice.uuid.isEmpty()) << said().toStdString();
            const QVariantMap key{{"F", invoice.folio}};
            const double tickets =
                demo.number("SELECT SUM(TOTAL) FROM VENTA WHERE TIPO_DOC=2 AND FACTURA=:F AND FACTURA_SERIE='A'", key);
            EXPECT_TRUE(invoice.xml.contains(QString(" Total=\"%1\"").arg(tickets, 0, 'f', 2).toUtf8()))
                << tickets << invoice.xml.toStdString();
            EXPECT_EQ(documentTaxesOutOfBounds(invoice.xml).join(" | ").toStdString(), "");
            // SUBTOTAL, IVA, IEPS, TOTAL; IMPORTE and PAGADO of the receivable.
            const QList<double> kept = amountsKept(invoice.folio);
            EXPECT_EQ(kept, invoice.beforeStamp);
            EXPECT_NEAR(kept.value(3), tickets, 0.005);
            EXPECT_NEAR(kept.value(4), kept.value(5), 0.005);
            EXPECT_EQ(demo.number("SELECT COUNT(*) FROM FAC_DET WHERE TIPO_DOC=1 AND SERIE='A' AND FOLIO=:F AND "
                                  "ABS(ROUND(CANTIDAD*PRECIO,2) + ROUND(CANTIDAD*IVA,2) - "
                                  "ROUND(CANTIDAD*TOTALMIVA,2)) > 0.001",
                                  key),
                      0);
            // The invoice's VAT and IEPS are its lines'.
            const QList<double> lines = ofInvoiceLines(invoice.folio), header = stored(1, invoice.folio);
            for (int i = 0; i < header.size(); ++i)
                EXPECT_NEAR(lines.value(i), header[i], 0.005) << "TOTAL, IVA, IEPS: " << i;
        }
}

// A ticket of 1.5 kg of cola at 19.99 (29.99: 25.85 and VAT 4.14) with 0.755 kg of biscuits and
// 2.345 kg of milk, invoiced "GLOBAL" in every mode. Every line of the invoice adds up: its
// PRECIO and IVA make its TOTALMIVA at cents. "IMPUESTOS" on the document correction of the
// unstamped invoice, then its stamp, leave its total and its paid receivable as they were and
// send the ticket's total; a credit note in full of the stamped invoice stores lines that add up
// to the total it credits, the invoice's.
TEST_F(DemoTicketInvoiceNote, AnInvoiceOfAWeighedTicketKeepsItsLinesAddingUp)
{
    exec("UPDATE MATERIA SET P_V_MOST = CASE CB WHEN :MILK THEN 23.50 WHEN :BISCUITS THEN 7.89 ELSE 19.99 END "
         "WHERE CB IN (:MILK, :COLA, :BISCUITS)",
         {{"MILK", kMilk}, {"COLA", kCola}, {"BISCUITS", kBiscuits}});
    const QList<QStringList> sold{{kCola, kBiscuits, kMilk}};
    const QList<QList<double>> kilos{{1.5, 0.755, 2.345}};
    const auto linesNotAddingUp = [this](int tipoDoc, int folio) {
        return demo.number(
            "SELECT COUNT(*) FROM FAC_DET WHERE TIPO_DOC=:TD AND FOLIO=:F AND "
            "ABS(ROUND(CANTIDAD*PRECIO,2) + ROUND(CANTIDAD*IVA,2) - ROUND(CANTIDAD*TOTALMIVA,2)) > 0.001",
            {{"TD", tipoDoc}, {"F", folio}});
    };
    for (const InvoiceMode& m : kEveryMode) {
        SCOPED_TRACE(QString("agrupado %1, IEPS desglosado %2, CFDI %3")
                         .arg(m.grouped)
                         .arg(m.iepsApart)
                         .arg(m.version)
                         .toStdString());
        // "IMPUESTOS", then the stamp.
        const int unstamped = ticketsInvoiced(m.grouped, m.iepsApart, m.version, sold, kilos);
        ASSERT_NE(unstamped, 0) << said().toStdString();
        EXPECT_EQ(linesNotAddingUp(1, unstamped), 0);
        const QList<double> saved = amountsKept(unstamped);
        EXPECT_NEAR(saved.value(3), 29.99 + 0.755 * 7.89 + 2.345 * 23.50, 0.011);
        std::unique_ptr<TCON_DB> conn = demo.dmod->newConnection();
        ASSERT_TRUE(DocumentCorrection::recomputeTaxes({1, 1, unstamped, "A"}, *conn));
        EXPECT_EQ(linesNotAddingUp(1, unstamped), 0);
        rest.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        const QByteArray xml = stamped(1, "A", unstamped, m.version, 1);
        EXPECT_TRUE(cfdichecker::passes(xml));
        EXPECT_TRUE(xml.contains(QString(" Total=\"%1\"").arg(saved.value(3), 0, 'f', 2).toUtf8()))
            << xml.toStdString();
        const QList<double> kept = amountsKept(unstamped);
        for (int i : {3, 4, 5})
            EXPECT_NEAR(kept.value(i), saved.value(i), 0.005) << "TOTAL, IMPORTE, PAGADO: " << i;

        // A credit note in full.
        const Invoice invoice = invoiceOfTickets(m.grouped, m.iepsApart, m.version, sold, kilos);
        ASSERT_FALSE(invoice.uuid.isEmpty()) << said().toStdString();
        const auto [folio, noteXml, shown] = creditNote(invoice, m.iepsApart, m.version);
        ASSERT_FALSE(noteXml.isEmpty()) << said().toStdString();
        EXPECT_EQ(linesNotAddingUp(3, folio), 0);
        const QVariantMap note{{"F", folio}};
        const double credited = demo.number("SELECT TOTAL FROM VENTA WHERE TIPO_DOC=3 AND FOLIO=:F", note);
        EXPECT_NEAR(credited, invoice.beforeStamp.value(3), 0.005);
        EXPECT_NEAR(
            demo.number("SELECT SUM(ROUND(CANTIDAD*TOTALMIVA,2)) FROM FAC_DET WHERE TIPO_DOC=3 AND FOLIO=:F", note),
            credited, 0.005);
    }
}

// Weighed tickets each invoiced on their own ("TICKETS A FACTURAR"), to the general public, as a
// CFDI 4.0 and 3.3, the ticket's IEPS apart ("DESGLOSAR IEPS") or not: 1.5 kg of cola at 19.99
// (29.99); a shop's ticket of milk (0 %), cola, biscuits (IEPS 8 %) and soap weighed 0.755, 1.5 and
// 2.345 kg; two at odd cents; two whose lines' VAT, each at cents, add up outside the bounds of
// their summed base (0.995 kg of cola and of soap with 0.5 kg of biscuits: 37.70 with VAT 6.02,
// where the SAT takes 6.03 to 6.04; the biscuits 3.40 + 0.54 against 0.5 x 7.89); one whose line of
// 0.001 kg of sugar at 0.99 is worth nothing and carries no concept. Every line's PRECIO and IVA
// make its TOTALMIVA at cents; the CFDI's Total is the ticket's, it passes the checker and the
// SAT's schemas and its document's taxes lie within the SAT's bounds; the stamp changes nothing of
// the invoice nor of its paid receivable.
TEST_F(DemoTicketInvoiceNote, ATicketInvoicedOnItsOwnCarriesItsMoneyWithinTheSatsBounds)
{
    exec("UPDATE MATERIA SET P_V_MOST = CASE CB WHEN :MILK THEN 23.50 WHEN :BISCUITS THEN 7.89 WHEN :SUGAR THEN 0.99 "
         "ELSE 19.99 END WHERE CB IN (:MILK, :COLA, :BISCUITS, :SOAP, :SUGAR)",
         {{"MILK", kMilk}, {"COLA", kCola}, {"BISCUITS", kBiscuits}, {"SOAP", kSoap}, {"SUGAR", kSugar}});
    const struct {
        QStringList sold;
        QList<double> kilos;
    } tickets[] = {
        {{kCola}, {1.5}},
        {{kMilk, kCola, kBiscuits, kSoap}, {0.755, 1.5, 2.345, 0.755}},
        {{kBiscuits, kCola, kSoap}, {0.755, 2.345, 0.755}},
        {{kCola, kBiscuits, kSoap}, {0.755, 0.755, 2.345}},
        {{kCola, kSoap, kBiscuits}, {0.995, 0.995, 0.5}},
        {{kCola, kSoap, kBiscuits}, {2.5, 0.995, 0.5}},
        {{kCola, kSugar}, {1.5, 0.001}},
    };
    const GlobalInvoiceValues global{"01", QDate::currentDate().toString("MM"), QDate::currentDate().toString("yyyy")};
    for (const QString version : {"4.0", "3.3"})
        for (const bool iepsApart : {true, false})
            for (const auto& t : tickets) {
                SCOPED_TRACE(QString("%1, IEPS desglosado %2, CFDI %3")
                                 .arg(t.sold.join(' '))
                                 .arg(iepsApart)
                                 .arg(version)
                                 .toStdString());
                demo.dmod->PARAMS["VERSION"] = demo.dmod->PARAMS["VERSION_CFDI"] = version;
                demo_day::Day day(demo);
                const int folSal = day.enter(t.sold);
                for (int line = 0; line < t.kilos.size(); ++line)
                    exec("UPDATE SAL_PROD SET KGS=:Q WHERE CIA=1 AND FOLIO=:F AND ID_CAJA=:C",
                         {{"Q", t.kilos[line]}, {"F", folSal}, {"C", QString::number(line + 1)}});
                const int ticket = day.ticket(folSal, {{0, "EFECTIVO"}});
                exec("UPDATE VENTA SET TIPO_IMPRESION=:I WHERE TIPO_DOC=2 AND FOLIO=:F",
                     {{"I", iepsApart ? 1 : 0}, {"F", ticket}});
                const QVariantMap ofTicket{{"F", ticket}};
                const double total = demo.number("SELECT TOTAL FROM VENTA WHERE TIPO_DOC=2 AND FOLIO=:F", ofTicket);

                std::unique_ptr<TCON_DB> conn = demo.dmod->newConnection();
                const TListMapString paymentTypes =
                    TCATALOGOSDAO(*conn).GET_TIPOS_PAGO_TO_LIST().value_or(TListMapString());
                int folio = 0;
                try {
                    folio = TFAC_TICKETS_SERVICES({{"VERSION_CFDI", version}}, global)
                                .facturarTicket(1, 2, *conn, 1, paymentTypes, "0", ticket)
                                .toInt();
                    TCON_DB::COMMIT(conn.get(), false);
                } catch (const std::exception& e) {
                    FAIL() << errorText(e).toStdString();
                }
                const QVariantMap key{{"F", folio}};
                EXPECT_EQ(demo.number("SELECT COUNT(*) FROM FAC_DET WHERE TIPO_DOC=1 AND SERIE='A' AND FOLIO=:F AND "
                                      "ABS(ROUND(CANTIDAD*PRECIO,2) + ROUND(CANTIDAD*IVA,2) - "
                                      "ROUND(CANTIDAD*TOTALMIVA,2)) > 0.001",
                                      key),
                          0);
                const QList<double> saved = amountsKept(folio);
                rest.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
                const QByteArray xml = stamped(1, "A", folio, version, 1);
                EXPECT_TRUE(cfdichecker::passes(xml));
                EXPECT_TRUE(xml.contains(QString(" Total=\"%1\"").arg(total, 0, 'f', 2).toUtf8())) << xml.toStdString();
                EXPECT_EQ(documentTaxesOutOfBounds(xml).join(" | ").toStdString(), "");
                // SUBTOTAL, IVA, IEPS, TOTAL; IMPORTE and PAGADO of the receivable.
                const QList<double> kept = amountsKept(folio);
                EXPECT_EQ(kept, saved);
                EXPECT_NEAR(kept.value(3), total, 0.005);
                EXPECT_NEAR(kept.value(4), kept.value(5), 0.005);
                const QList<double> lines = ofInvoiceLines(folio), header = stored(1, folio);
                for (int i = 0; i < header.size(); ++i)
                    EXPECT_NEAR(lines.value(i), header[i], 0.005) << "TOTAL, IVA, IEPS: " << i;
            }
}

// "FACTURAS CON TICKETS" of days whose cents the SAT's bounds make hard, at milk 23.50 (0 %), cola
// and soap 19.99, biscuits 7.89 (IEPS 53 %) and sugar 0.99 (0 %), in every mode:
// - ticket 1 of 0.21 kg of biscuits (1.43, VAT 0.23, IEPS 0.49 on 0.94), 9 of 1.5 kg of cola and of
//   soap and one of 2.5 kg of biscuits, whose summed VAT lies 7 cents above its bounds and whose
//   summed IEPS lies within its own: a cent of VAT taken from ticket 1 would leave its IEPS outside
//   the bounds of its base 0.95 (0.50 to 0.51);
// - ticket 1 of 0.001 kg of biscuits (0.01) and 10 of 0.755 kg of cola, whose summed VAT lies a
//   cent below its bounds: the cent of ticket 1 would leave it a concept of 0.00;
// - a ticket with a line of 0.001 kg of sugar, worth 0.00, which carries no concept.
// Each invoice is stamped and its CFDI passes the checker, sends its tickets' total and leaves
// the invoice and its paid receivable as they were saved.
TEST_F(DemoTicketInvoiceNote, AnInvoiceOfTicketsWhoseCentsTheBoundsMakeHardIsOneTheBuildTakes)
{
    exec("UPDATE MATERIA SET P_V_MOST = CASE CB WHEN :MILK THEN 23.50 WHEN :BISCUITS THEN 7.89 WHEN :SUGAR THEN 0.99 "
         "ELSE 19.99 END WHERE CB IN (:MILK, :COLA, :BISCUITS, :SOAP, :SUGAR)",
         {{"MILK", kMilk}, {"COLA", kCola}, {"BISCUITS", kBiscuits}, {"SOAP", kSoap}, {"SUGAR", kSugar}});
    exec("UPDATE MATERIA SET PORC_IEPS = 53 WHERE CB = :BISCUITS", {{"BISCUITS", kBiscuits}});
    WeighedDay atTheBounds = sameTickets("0.21 kg de galletas, 9 tickets de refresco y jabon y 2.5 kg de galletas", 9,
                                         {kCola, kSoap}, {1.5, 1.5});
    atTheBounds.sold.prepend({kBiscuits});
    atTheBounds.kilos.prepend({0.21});
    atTheBounds.sold << QStringList{kBiscuits};
    atTheBounds.kilos << QList<double>{2.5};
    WeighedDay ofACent = sameTickets("0.001 kg de galletas con 10 tickets de refresco", 10, {kCola}, {0.755});
    ofACent.sold.prepend({kBiscuits});
    ofACent.kilos.prepend({0.001});
    const WeighedDay days[] = {
        atTheBounds,
        ofACent,
        {"una partida de 0.001 kg de azucar", {{kCola, kSugar}, {kMilk, kBiscuits}}, {{1.5, 0.001}, {0.755, 2.345}}},
    };
    for (const WeighedDay& day : days)
        for (const InvoiceMode& m : kEveryMode) {
            SCOPED_TRACE(traced(day.name, m));
            const Invoice invoice = invoiceOfTickets(m.grouped, m.iepsApart, m.version, day.sold, day.kilos);
            ASSERT_FALSE(invoice.uuid.isEmpty()) << said().toStdString();
            const double tickets =
                demo.number("SELECT SUM(TOTAL) FROM VENTA WHERE TIPO_DOC=2 AND FACTURA=:F AND FACTURA_SERIE='A'",
                            {{"F", invoice.folio}});
            EXPECT_TRUE(invoice.xml.contains(QString(" Total=\"%1\"").arg(tickets, 0, 'f', 2).toUtf8()))
                << tickets << invoice.xml.toStdString();
            EXPECT_FALSE(invoice.xml.contains("AZUCAR")) << invoice.xml.toStdString();
            const QList<double> kept = amountsKept(invoice.folio);
            EXPECT_EQ(kept, invoice.beforeStamp);
            EXPECT_NEAR(kept.value(3), tickets, 0.005);
            EXPECT_NEAR(kept.value(4), kept.value(5), 0.005);
        }
}

namespace {

const QString kOil = "7501000000043";

// The shop's goods as the day sells them: milk at VAT 0 %, cola at 16 %, soap, biscuits and oil at
// 16 % with IEPS of 26.5 %, 53 % and 160 %, and sugar free of VAT (its flag off) with an IEPS of
// 8 % in its price; at prices a kilo that make odd cents.
void shopGoods(DemoSession& demo, double sugar, double milk)
{
    execCommitted(demo.database(),
                  "UPDATE MATERIA SET IVA = IIF(CB = :SUGAR, '0', '1'), PORC_IVA = IIF(CB IN (:MILK, :SUGAR), 0, 16), "
                  "IEPS = IIF(CB IN (:SOAP, :BISCUITS, :OIL, :SUGAR), '1', '0'), "
                  "PORC_IEPS = CASE CB WHEN :SOAP THEN 26.5 WHEN :BISCUITS THEN 53 WHEN :OIL THEN 160 "
                  "WHEN :SUGAR THEN 8 ELSE 0 END, "
                  "P_V_MOST = CASE CB WHEN :MILK THEN :MILKPRICE WHEN :SUGAR THEN :SUGARPRICE "
                  "WHEN :BISCUITS THEN 7.89 WHEN :OIL THEN 41.99 ELSE 19.99 END "
                  "WHERE CB IN (:MILK, :COLA, :SOAP, :BISCUITS, :OIL, :SUGAR)",
                  {{"MILK", kMilk},
                   {"COLA", kCola},
                   {"SOAP", kSoap},
                   {"BISCUITS", kBiscuits},
                   {"OIL", kOil},
                   {"SUGAR", kSugar},
                   {"MILKPRICE", milk},
                   {"SUGARPRICE", sugar}});
}

// Sixty tickets of one to five of those goods, each line weighed 0.003 to 5.555 kg (both among
// them); a line in five at "% DESC" 0.03 and one in seven at 33.33; tickets of sugar alone and of
// sugar with milk; the customer of the seventh gives back 0.5 kg of its first line.
DaySold sixtyTickets()
{
    std::mt19937 random(161);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const QStringList goods{kMilk, kCola, kSoap, kBiscuits, kOil, kSugar};
    DaySold day;
    int lines = 0;
    for (int t = 0; t < 60; ++t) {
        QStringList sold;
        QList<double> kilos, discounts;
        if (t % 10 == 3)
            sold = {kSugar};
        else if (t % 10 == 8)
            sold = {kSugar, kMilk};
        else
            for (int l = pick(1, 5); l > 0; --l)
                sold << goods[pick(0, int(goods.size()) - 1)];
        for (qsizetype l = sold.size(); l > 0; --l) {
            kilos << pick(3, 5555) / 1000.0;
            ++lines;
            discounts << (lines % 5 == 2 ? 0.03 : lines % 7 == 4 ? 33.33 : 0);
        }
        day.goods << sold;
        day.kilos << kilos;
        day.discounts << discounts;
    }
    day.kilos[0][0] = 0.003;
    day.kilos[1][0] = 5.555;
    day.returningTicket = 6;
    day.kilos[6][0] = 2.5;
    day.kilosReturned = 0.5;
    return day;
}

// The document's transferred taxes by tax and rate ("002 0.160000"): their base (0 in 3.3) and
// amount.
QMap<QString, std::pair<double, double>> documentTaxes(const QByteArray& xml)
{
    pugi::xml_document doc;
    doc.load_buffer(xml.constData(), size_t(xml.size()));
    QMap<QString, std::pair<double, double>> taxes;
    for (const pugi::xpath_node& t : doc.select_nodes("/*/*[local-name()='Impuestos']/*[local-name()='Traslados']/*"))
        taxes[QString("%1 %2").arg(t.node().attribute("Impuesto").value(), t.node().attribute("TasaOCuota").value())] =
            {t.node().attribute("Base").as_double(), t.node().attribute("Importe").as_double()};
    return taxes;
}

// The concepts whose taxes leave out some of their money: one with VAT whose VAT bases are not its
// amount (with its IEPS when that goes apart), one free of VAT with an IEPS apart whose IEPS base is
// not its amount; and one without taxes that says it breaks them out (ObjetoImp 02).
QStringList conceptsTaxedInPart(const QByteArray& xml, bool iepsApart)
{
    pugi::xml_document doc;
    doc.load_buffer(xml.constData(), size_t(xml.size()));
    QStringList out;
    int n = 0;
    for (const pugi::xpath_node& c : doc.select_nodes("//*[local-name()='Concepto']")) {
        ++n;
        double vatBase = 0, iepsBase = 0, ieps = 0;
        bool vat = false, carriesIeps = false;
        for (const pugi::xpath_node& t :
             c.node().select_nodes("*[local-name()='Impuestos']/*[local-name()='Traslados']/*")) {
            const bool isVat = QString(t.node().attribute("Impuesto").value()) == "002";
            (isVat ? vatBase : iepsBase) += t.node().attribute("Base").as_double();
            if (!isVat)
                ieps += t.node().attribute("Importe").as_double();
            (isVat ? vat : carriesIeps) = true;
        }
        const double importe = c.node().attribute("Importe").as_double();
        const QString objetoImp = c.node().attribute("ObjetoImp").value();
        if ((vat && std::abs(vatBase - importe - (iepsApart ? ieps : 0)) > 0.005)
            || (!vat && carriesIeps && std::abs(iepsBase - importe) > 0.005)
            || (!vat && !carriesIeps && objetoImp == "02"))
            out << QString("concepto %1: importe %2, bases IVA %3, IEPS %4, ObjetoImp %5")
                       .arg(n)
                       .arg(importe, 0, 'f', 2)
                       .arg(vatBase, 0, 'f', 2)
                       .arg(iepsBase, 0, 'f', 2)
                       .arg(objetoImp);
    }
    return out;
}

}  // namespace

namespace {

// A day that sells sugar, at its prices a kilo, and its tickets once sold.
struct DayOfSugar {
    const char* name;
    double sugar, milk;
    DaySold sold;
    QList<int> tickets;
};

// The days of sugar sold once, through the sale's rules, on a demo company whose database every
// mode's test starts from: the two tickets of sugar and of milk, and the sixty weighed tickets.
class DemoDaysOfSugar : public DemoTicketInvoiceNote, public ::testing::WithParamInterface<InvoiceMode> {
protected:
    DemoDaysOfSugar()
            : DemoTicketInvoiceNote([](const QString& home) {
                  QFile::remove(home + "DEMO.FDB");
                  QFile::copy(soldDemo->filePath("DEMO.FDB"), home + "DEMO.FDB");
              })
    {
    }
    static void SetUpTestSuite()
    {
        days = {{"1.5 kg de azucar y 1 kg de leche", 2.22, 0.37, {{{kSugar}, {kMilk}}, {{1.5}, {1}}, {}, -1, 0}, {}},
                {"60 tickets pesados", 32.00, 23.50, sixtyTickets(), {}}};
        soldDemo = std::make_unique<QTemporaryDir>();
        DemoSession seller;
        try {
            for (DayOfSugar& day : days) {
                shopGoods(seller, day.sugar, day.milk);
                day.tickets = daySold(seller, day.sold);
            }
        } catch (const std::exception& e) {
            ADD_FAILURE() << errorText(e).toStdString();
        }
        seller.main.reset();
        seller.dmod.reset();  // the database closed before it is copied
        QFile::copy(seller.database(), soldDemo->filePath("DEMO.FDB"));
    }
    static void TearDownTestSuite() { soldDemo.reset(); }

    static inline std::unique_ptr<QTemporaryDir> soldDemo;
    static inline QList<DayOfSugar> days;
};

std::string modeName(const ::testing::TestParamInfo<InvoiceMode>& mode)
{
    return QString("%1_%2_%3")
        .arg(mode.param.grouped ? "Agrupado" : "SinAgrupar", mode.param.iepsApart ? "IepsDesglosado" : "IepsIncluido",
             QString(mode.param.version).remove('.'))
        .toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryMode, DemoDaysOfSugar, ::testing::ValuesIn(kEveryMode), modeName);

}  // namespace

// "FACTURAS CON TICKETS" of days that sell sugar, free of VAT with its IEPS of 8 % in its price,
// "GLOBAL" to the general public in every mode (grouped or not, IEPS apart or not, CFDI 4.0 and
// 3.3): two tickets, 1.5 kg of sugar at 2.22 (3.33) and 1 kg of milk at 0.37 (VAT 0 %); and sixty
// weighed tickets of milk, cola, soap (IEPS 26.5 %), biscuits (53 %), oil (160 %) and sugar with
// discounts and a return. Every invoice is stored and stamped, its CFDI held to the checker and the
// SAT's schemas with the tickets' total; every concept carries the taxes of its goods: its VAT on
// all its money or none (sugar never shares a concept with milk at VAT 0 %), sugar with its IEPS
// in its price as ObjetoImp 03 with no tax, apart with its IEPS; its document's taxes are the
// invoice's, which its tax rows carry, and the stamp changes nothing the invoice keeps.
TEST_P(DemoDaysOfSugar, ADayThatSellsAGoodFreeOfVatIsInvoiced)
{
    const InvoiceMode& m = GetParam();
    for (const DayOfSugar& day : days) {
        shopGoods(demo, day.sugar, day.milk);  // each day invoiced at the prices it was sold at
        SCOPED_TRACE(traced(day.name, m));
        demo.messages.clear();
        const int folio = invoicedOnScreen(m.grouped, m.iepsApart, m.version, day.tickets);
        const QVariantMap key{{"F", folio}};
        if (demo.number("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=1 AND SERIE='A' AND FOLIO=:F", key) != 1) {
            ADD_FAILURE() << "no guardada: " << said().toStdString();
            continue;
        }
        const QList<double> saved = amountsKept(folio);
        rest.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        const QByteArray xml = stamped(1, "A", folio, m.version, 1);
        if (xml.isEmpty()) {
            ADD_FAILURE() << "no timbrada: " << said().toStdString();
            continue;
        }
        EXPECT_TRUE(cfdichecker::passes(xml));
        const double tickets =
            demo.number("SELECT SUM(TOTAL) FROM VENTA WHERE TIPO_DOC=2 AND FACTURA=:F AND FACTURA_SERIE='A'", key);
        EXPECT_TRUE(xml.contains(QString(" Total=\"%1\"").arg(tickets, 0, 'f', 2).toUtf8())) << xml.toStdString();
        EXPECT_EQ(amountsKept(folio), saved);
        EXPECT_EQ(conceptsTaxedInPart(xml, m.iepsApart).join(" | ").toStdString(), "") << xml.toStdString();
        if (m.version == "4.0") {
            EXPECT_EQ(xml.contains("ObjetoImp=\"03\""), !m.iepsApart) << xml.toStdString();
        }
        // The CFDI's VAT and IEPS are the invoice's, and those of its tax rows where it has some.
        const QMap<QString, std::pair<double, double>> sent = documentTaxes(xml);
        double vat = 0, ieps = 0;
        for (auto it = sent.cbegin(); it != sent.cend(); ++it)
            (it.key().startsWith("002") ? vat : ieps) += it->second;
        const QList<double> header = stored(1, folio);  // TOTAL, IVA, IEPS
        EXPECT_NEAR(vat, header.value(1), 0.005);
        if (m.iepsApart) {
            EXPECT_NEAR(ieps, header.value(2), 0.005);
        }
        // The two tickets' invoice credited in full: the note is stored and goes out as the SAT
        // takes it, crediting the invoice's total.
        if (day.tickets.size() == 2) {
            const QString uuid = readCommitted(demo.database(),
                                               "SELECT UUID FROM FAC_ELEC_DATOS WHERE TIPO_CFDI=1 AND "
                                               "SERIE_CFDI='A' AND FOLIO_CFDI=:F",
                                               key)
                                     .toString();
            const Note note = creditNote({folio, "A", uuid, xml, saved, 1}, m.iepsApart, m.version);
            EXPECT_FALSE(note.xml.isEmpty()) << said().toStdString();
            EXPECT_NEAR(demo.number("SELECT TOTAL FROM VENTA WHERE TIPO_DOC=3 AND FOLIO=:F", {{"F", note.folio}}),
                        tickets, 0.005);
        }
        if (!m.grouped)
            continue;
        QMap<QString, std::pair<double, double>> rows;
        db::Query q;
        std::unique_ptr<TCON_DB> conn = demo.dmod->newConnection();
        conn->SET_PROPERTIES(q);
        q.setSQL("SELECT ID_IMP,PORCENTAJE,SUM(BASE),SUM(IMPORTE) FROM IMPUESTOS WHERE TIPO_DOC=1 AND SERIE='A' "
                 "AND FOLIO=:F AND TIPO_IMP=1 GROUP BY ID_IMP,PORCENTAJE");
        q.bind("F", folio);
        for (q.open(); !q.eof(); q.next())
            rows[QString("%1 %2").arg(q.field(0).asString().trimmed() == "IVA" ? "002" : "003",
                                      q.field(1).asString().trimmed())] = {
                m.version == "4.0" ? roundHalfAwayFromZero(q.field(2).asDouble(), 2) : 0,
                roundHalfAwayFromZero(q.field(3).asDouble(), 2)};
        q.close();
        TCON_DB::COMMIT(conn.get(), true);
        EXPECT_EQ(rows, sent);
    }
}

// A ticket of 0.00 (0.001 kg of sugar at 0.99) has no money to invoice: "FACTURAS CON TICKETS"
// leaves it out of its list saying why, and invoiced on its own it is refused in Spanish with no
// invoice stored nor folio taken, and the ticket is left as it was.
TEST_F(DemoTicketInvoiceNote, ATicketOfNothingIsNeitherListedNorInvoicedOnItsOwn)
{
    exec("UPDATE MATERIA SET P_V_MOST = 0.99 WHERE CB = :SUGAR", {{"SUGAR", kSugar}});
    demo.dmod->PARAMS["VERSION"] = demo.dmod->PARAMS["VERSION_CFDI"] = "4.0";
    demo_day::Day day(demo);
    const int folSal = day.enter({kSugar});
    exec("UPDATE SAL_PROD SET KGS=0.001 WHERE CIA=1 AND FOLIO=:F", {{"F", folSal}});
    const int ticket = day.ticket(folSal, {{0, "EFECTIVO"}});
    const QVariantMap ofTicket{{"F", ticket}};
    ASSERT_EQ(demo.number("SELECT TOTAL FROM VENTA WHERE TIPO_DOC=2 AND FOLIO=:F", ofTicket), 0.0);
    const QString refusal = QString("EL TICKET %1 ES DE 0.00: NO TIENE VENTA QUE FACTURAR").arg(ticket);

    auto* s = screen<TFFAC_TICKETS>(*demo.main, "TFFAC_TICKETS");
    ASSERT_NE(s, nullptr) << said().toStdString();
    s->pctickets->setCurrentIndex(1);
    s->EdTICKET->setText(QString::number(ticket));
    s->BADDTICKET->click();
    EXPECT_EQ(s->LBtickets->count(), 0);
    EXPECT_TRUE(said().contains(refusal)) << said().toStdString();
    s->parentWidget()->close();

    const double invoices = demo.number("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=1");
    std::unique_ptr<TCON_DB> conn = demo.dmod->newConnection();
    const TListMapString paymentTypes = TCATALOGOSDAO(*conn).GET_TIPOS_PAGO_TO_LIST().value_or(TListMapString());
    const GlobalInvoiceValues global{"01", QDate::currentDate().toString("MM"), QDate::currentDate().toString("yyyy")};
    const auto nextFolio = [this] { return TUTILS_DB::GET_FOLIO_FAC(1, 0, *demo.dmod->newConnection()); };
    const int folioBefore = nextFolio();
    EXPECT_EQ(errorOf([&] {
                  TFAC_TICKETS_SERVICES({{"VERSION_CFDI", "4.0"}}, global)
                      .facturarTicket(1, 2, *conn, 1, paymentTypes, "0", ticket);
              }),
              "Error:" + refusal);
    EXPECT_EQ(demo.number("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=1"), invoices);
    EXPECT_EQ(nextFolio(), folioBefore);
    EXPECT_EQ(demo.number("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=2 AND FOLIO=:F AND FACTURA IS NULL", ofTicket), 1);
}

// A credit note of a grouped global invoice of tickets whose copied line is changed on the grid to
// credit nothing ("% DESC" 100, the price typed 0), to credit 0.01 (its rows' bases then round to
// 0.00), or to count -1; and, under 3.3 (one line sums both tickets), its only line at 100 %,
// a note of total 0.00. What the SAT would refuse is refused at F12, saying why, before anything
// is stored, credited or sent; what it takes is stored and sent with no tax of base 0, held to
// the checker and the SAT's schemas.
TEST_F(DemoTicketInvoiceNote, ANoteTheSatWouldRefuseIsRefusedAtItsSave)
{
    for (const char* key : {"EDIT_CANTIDAD_ALL", "EDIT_IMPORTE_ALL", "SHOW_PORC_DESC_ALL", "EDIT_PORC_DESC_ALL"})
        exec("INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES (:K, 'TFNOTA_CREDITO_CFDI', 'S')",
             {{"K", key}});
    const QString worthless = "Error: LA PARTIDA 1 (VENTA AL PUBLICO EN GENERAL) NO VALE NADA (IMPORTE 0.00) Y EL SAT "
                              "NO ACEPTA UN CONCEPTO DE VALOR UNITARIO 0 EN UN CFDI DE INGRESO O EGRESO: QUITE LA "
                              "PARTIDA O DELE PRECIO";
    const struct {
        const char* name;
        QString version;
        bool iepsApart;
        const char* column;
        double value;
        QString refusal;  // empty: stored and sent
    } cases[] = {
        {"% DESC 100", "4.0", true, "% DESC", 100, worthless},
        {"precio 0", "4.0", false, "PRECIO", 0, worthless},
        {"precio 0.01, IEPS desglosado", "4.0", true, "PRECIO", 0.01, {}},
        {"precio 0.01, IEPS desglosado", "3.3", true, "PRECIO", 0.01, {}},
        {"cantidad -1", "4.0", false, "CANTIDAD", -1,
         "Error: LA PARTIDA 1 (VENTA AL PUBLICO EN GENERAL) TIENE CANTIDAD -1 Y EL SAT SOLO ACEPTA CANTIDADES "
         "MAYORES QUE 0: CORRIJA LA CANTIDAD O QUITE LA PARTIDA"},
        {"su unica partida al 100 %", "3.3", true, "% DESC", 100,
         "Error: LA NOTA DE CREDITO TIENE TOTAL 0.00: NO ACREDITA NADA, NI SE GUARDA NI SE TIMBRA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1, CFDI %2").arg(c.name, c.version).toStdString());
        const Invoice invoice = invoiceOfTickets(true, c.iepsApart, c.version);
        ASSERT_FALSE(invoice.uuid.isEmpty()) << said().toStdString();
        const QVariantMap invoiceKey{{"S", invoice.serie}, {"F", invoice.folio}};
        const QString paid = "SELECT PAGADO FROM CARTERA WHERE TIPO_DOC=1 AND SERIE=:S AND FOLIO=:F";
        const double paidBefore = demo.number(paid, invoiceKey);
        const qsizetype requests = rest.requests().size();
        demo.messages.clear();
        const Note note = noteOnF12(invoice, c.iepsApart, c.version, [&](TFNOTA_CREDITO_CFDI& screen) {
            EditGridModel& grid = *screen.detailLines();
            const int row = rowOf(screen, "PRODGENSINCOD");
            ASSERT_GE(row, 0);
            int column = 0;
            while (column < grid.columnCount() && grid.headerData(column, Qt::Horizontal).toString() != c.column)
                ++column;
            ASSERT_LT(column, grid.columnCount());
            ASSERT_TRUE(grid.setData(grid.index(row, column), c.value)) << said().toStdString();
            QCoreApplication::processEvents();
        });
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(note.folio, 0);
            EXPECT_TRUE(said().contains(c.refusal)) << said().toStdString();
            EXPECT_NEAR(demo.number(paid, invoiceKey), paidBefore, 1e-9);
            EXPECT_EQ(rest.requests().size(), requests);
            continue;
        }
        ASSERT_NE(note.folio, 0) << said().toStdString();
        EXPECT_EQ(demo.number("SELECT COUNT(*) FROM IMPUESTOS WHERE TIPO_DOC=3 AND FOLIO=:F AND BASE < 0.005",
                              {{"F", note.folio}}),
                  0);
        const Note sent = stampedNote(note, c.version, 1);
        EXPECT_FALSE(sent.xml.contains("Base=\"0.00\"")) << sent.xml.toStdString();
    }
}

// On "NOTA DE CREDITO CFDI", "HACER COPIA" of the exit folio of a credit note of a grouped global
// invoice of tickets with its IEPS apart: related to nothing, the copied lines count at the
// catalog's taxes; "DOC. REL." relating the invoice makes them count at its taxes, removing the
// relation ("<<MOSTRAR RELACION DE DOCUMENTOS>>") at the catalog's again, and relating it once
// more at the invoice's: the TOTAL panel follows each change, and what it shows before F12 is what
// F12 stores and sends.
TEST_F(DemoTicketInvoiceNote, ACopiedNotesPanelFollowsItsRelation)
{
    const Invoice invoice = invoiceOfTickets(true, true, "4.0");
    ASSERT_FALSE(invoice.uuid.isEmpty()) << said().toStdString();
    const int first = creditNote(invoice, true, "4.0").folio;
    ASSERT_NE(first, 0);
    const int folSal = int(demo.number("SELECT FOLIO_SAL FROM VENTA WHERE TIPO_DOC=3 AND FOLIO=:F", {{"F", first}}));
    cancelNote(first);  // the invoice is there to credit again

    auto* note = screen<TFNOTA_CREDITO_CFDI>(*demo.main, "TFNOTA_CREDITO_CFDI");
    ASSERT_NE(note, nullptr) << said().toStdString();
    note->CBCLI->setCurrentIndex(note->CBCLI->findText("PUBLICO EN GENERAL", Qt::MatchStartsWith));
    note->CBCLIExit();
    if (note->newFolioMode())
        QTest::keyClick(note->EDFOLSAL, Qt::Key_Return);
    note->EDFOLSAL->setText(QString::number(folSal));
    note->CHBCOPIA->setChecked(true);
    QTest::keyClick(note->EDFOLSAL, Qt::Key_F6);
    ASSERT_GT(note->detailLines()->recordCount(), 0) << said().toStdString();
    // The panel: subtotal, VAT and total as shown, and as figured.
    const auto panel = [&] {
        return QStringList{note->ST_SUBTOTAL->text(), note->ST_IVA->text(), note->LTOT->text()}.join(" / ");
    };
    const auto figured = [&] {
        const SaleTotals& t = note->totals;
        return QStringList{formatFloat("###,###,###.00", t.subtotal), formatFloat("###,###,###.00", t.vat),
                           formatFloat("###,###,###.0", t.total)}
            .join(" / ");
    };
    const QString catalog = panel();
    EXPECT_EQ(catalog, figured());

    // "DOC. REL.": the invoice picked in the stamped-CFDI picker.
    const auto relateByDocRel = [&] {
        onNextModal<TFREL_CFDI>([&](TFREL_CFDI* editor) {
            whenModal<TFAC_ELEC_FIND>([&](TFAC_ELEC_FIND* picker) {
                demo.dmod->CFDI_REL.UUID_REL = invoice.uuid;
                picker->close();
            });
            editor->BitBtn1->click();
            EXPECT_EQ(editor->DBGrid1->model()->rowCount(), 1);
        });
        note->LFACORIGINAL->click();
    };
    relateByDocRel();
    const QString related = panel();
    EXPECT_EQ(related, figured());
    EXPECT_NE(related, catalog) << "the copied lines count at the invoice's taxes";
    EXPECT_EQ(related.section(" / ", 2), catalog.section(" / ", 2));

    // The relation removed on the common editor: the catalog's taxes again.
    onNextModal<TFREL_CFDI>([](TFREL_CFDI* editor) {
        ASSERT_EQ(editor->DBGrid1->model()->rowCount(), 1);
        editor->DBGrid1->setCurrentIndex(editor->DBGrid1->model()->index(0, 0));
        editor->BitBtn2->click();
    });
    note->StaticText13->click();
    EXPECT_EQ(panel(), catalog);
    EXPECT_EQ(note->LCARGO->text(), "0.0");

    relateByDocRel();
    EXPECT_EQ(panel(), related);
    const SaleTotals shown = note->totals;
    answerGlobalInformation();
    note->ST_EXTRADATA->click();
    answerGlobalInformation();  // asked again at the save, on the values given
    QTest::keyClick(note->ED_COD_BAR, Qt::Key_F12);
    note->parentWidget()->close();
    const auto [serie, folio] = last(3);
    ASSERT_GT(folio, first) << said().toStdString();
    const QString header = "SELECT %1 FROM VENTA WHERE TIPO_DOC=3 AND FOLIO=:F";
    const QVariantMap key{{"F", folio}};
    EXPECT_DOUBLE_EQ(demo.number(header.arg("SUBTOTAL"), key), shown.subtotal);
    EXPECT_DOUBLE_EQ(demo.number(header.arg("IVA"), key), shown.vat);
    EXPECT_DOUBLE_EQ(demo.number(header.arg("TOTAL"), key), shown.total);
    // The invoice's taxes, as the first note of it stores them.
    EXPECT_EQ(stored(3, folio), stored(3, first));
    const QByteArray xml = stampedNote({folio, {}, shown}, "4.0", invoice.customer).xml;
    ASSERT_FALSE(xml.isEmpty()) << said().toStdString();
    EXPECT_TRUE(xml.contains(QString(" Total=\"%1\"").arg(shown.total, 0, 'f', 2).toUtf8())) << xml.toStdString();
    EXPECT_EQ(taxesByRate(xml).join(" | ").toStdString(), taxesByRate(invoice.xml).join(" | ").toStdString());
}

// The next number of the notes' counter is already stored (by another workstation, or a counter
// set back): F12 on the credit note says so in Spanish, stores nothing of the note and keeps the
// engine's words in the log; the next F12 on the same screen stores the note under the number
// after it.
TEST_F(DemoTicketInvoiceNote, ANoteWhoseNumberIsTakenIsSaidInSpanishAndTheNextF12StoresIt)
{
    const Invoice invoice = creditInvoice("4.0");
    ASSERT_FALSE(invoice.uuid.isEmpty()) << said().toStdString();
    const int taken = int(demo.number("SELECT GEN_ID(FOLIO_Z, 0) + 1 FROM RDB$DATABASE"));
    exec("INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, FOLIO_SAL) VALUES (1, 3, 'NC', :F, 0)", {{"F", taken}});
    const QVariantMap invoiceKey{{"S", invoice.serie}, {"F", invoice.folio}};
    const QString paid = "SELECT PAGADO FROM CARTERA WHERE TIPO_DOC=1 AND SERIE=:S AND FOLIO=:F";
    const double paidBefore = demo.number(paid, invoiceKey);

    auto* note = screen<TFNOTA_CREDITO_CFDI>(*demo.main, "TFNOTA_CREDITO_CFDI");
    ASSERT_NE(note, nullptr) << said().toStdString();
    note->CBCLI->setCurrentIndex(note->CBCLI->findText("COMERCIALIZADORA", Qt::MatchStartsWith));
    note->CBCLIExit();
    QTest::keyClick(note->EDFOLSAL, Qt::Key_F6);
    relate(*note, invoice.uuid);
    note->REFRESH_SALDO();
    demo.messages.clear();
    QTest::keyClick(note->ED_COD_BAR, Qt::Key_F12);
    EXPECT_TRUE(said().contains("YA EXISTE UN REGISTRO CON ESA CLAVE")) << said().toStdString();
    EXPECT_FALSE(said().contains("violation")) << said().toStdString();
    EXPECT_EQ(demo.number("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=3"), 1);
    EXPECT_EQ(demo.number("SELECT COUNT(*) FROM FAC_DET WHERE TIPO_DOC=3"), 0);
    EXPECT_DOUBLE_EQ(demo.number(paid, invoiceKey), paidBefore);
    // The save's row, and the row of the screen that told it.
    EXPECT_EQ(readCommitted(demo.database(),
                            "SELECT LIST(MODULO, '|') FROM (SELECT MODULO FROM LOGS_ERRORS WHERE ERROR_DESC LIKE "
                            "'%violation of PRIMARY or UNIQUE KEY constraint%on table \"VENTA\"%' ORDER BY MODULO)")
                  .toString(),
              "TFNOTA_CREDITO_CFDI|VENTASD");

    demo.messages.clear();
    QTest::keyClick(note->ED_COD_BAR, Qt::Key_F12);
    note->parentWidget()->close();
    EXPECT_EQ(last(3).second, taken + 1) << said().toStdString();
    EXPECT_GT(demo.number("SELECT COUNT(*) FROM FAC_DET WHERE TIPO_DOC=3 AND FOLIO=:F", {{"F", taken + 1}}), 0);
    // Credited once, by the note stored.
    EXPECT_NEAR(demo.number(paid, invoiceKey),
                paidBefore + demo.number("SELECT TOTAL FROM VENTA WHERE TIPO_DOC=3 AND FOLIO=:F", {{"F", taken + 1}}),
                0.005);
}

namespace {

// Nine credit tickets of customer 2, each of milk (VAT 0 %) and cola (VAT 16 %) weighed so.
const QList<QList<double>> kNineWeighed{{1.25, 0.75}, {0.5, 0.25}, {2.75, 1.5}, {1.5, 1.25}, {2.5, 1.75},
                                        {0.25, 0.5},  {1.75, 0.5}, {1.5, 1.0},  {2.25, 0.75}};

class DemoCreditTicketsInvoice : public DemoTicketInvoiceNote {
protected:
    // The credit tickets sold to customer 2 on "VENTA DIRECTA", weighed as kilos gives each line,
    // invoiced to him on "FACTURAS CON TICKETS", PPD with payment type 99, "AGRUPADO" or not, as a
    // CFDI of the version, and stamped.
    // With iepsApart the invoice declares its IEPS apart ("DESGLOSAR IEPS"); each ticket sells the
    // goods given; beforeInvoicing runs on the tickets sold before they are invoiced.
    Invoice creditTicketsInvoiced(bool grouped, const QString& version, const QList<QList<double>>& kilos,
                                  bool iepsApart = false, const QStringList& goods = {kMilk, kCola},
                                  const std::function<void(const QList<int>&)>& beforeInvoicing = {})
    {
        demo.dmod->PARAMS["VERSION"] = demo.dmod->PARAMS["VERSION_CFDI"] = version;
        auto* sale = screen<TFVENTADIRECTA>(*demo.main, "TFVENTADIRECTA");
        if (!sale) {
            ADD_FAILURE() << said().toStdString();
            return {};
        }
        QList<int> tickets;
        for (const QList<double>& weighed : kilos) {
            demo_road::sell(*sale, goods);
            demo_road::toCustomer2OnCredit(*sale);
            for (int line = 0; line < weighed.size(); ++line)
                exec("UPDATE SAL_PROD SET KGS=:Q WHERE CIA=1 AND FOLIO=:F AND ID_CAJA=:C",
                     {{"Q", weighed[line]}, {"F", sale->get_folio_salida()}, {"C", QString::number(line + 1)}});
            sale->ACTULIZAR_VENTAS();
            const int before = last(2).second;
            QTest::keyClick(sale->ED_COD_BAR, Qt::Key_F12);
            if (last(2).second == before) {
                ADD_FAILURE() << "no ticket stored: " << said().toStdString();
                return {};
            }
            tickets << last(2).second;
        }
        sale->parentWidget()->close();
        if (beforeInvoicing)
            beforeInvoicing(tickets);

        auto* s = screen<TFFAC_TICKETS>(*demo.main, "TFFAC_TICKETS");
        if (!s) {
            ADD_FAILURE() << said().toStdString();
            return {};
        }
        s->cbformaPago->setCurrentIndex(1);  // PPD: credit tickets still owing may go in
        s->CBTIPO_PAGO->setCurrentIndex(s->CBTIPO_PAGO->findText("POR DEFINIR", Qt::MatchContains));
        s->pctickets->setCurrentIndex(1);
        for (int ticket : tickets) {
            s->EdTICKET->setText(QString::number(ticket));
            s->BADDTICKET->click();
        }
        EXPECT_EQ(s->LBtickets->count(), tickets.size()) << said().toStdString();
        s->CHk->setChecked(grouped);
        s->CHBGLOBAL->setChecked(grouped);
        s->ChBdesglosarIEPS->setChecked(iepsApart);
        s->CBCLI->setCurrentIndex(s->CBCLI->findText("COMERCIALIZADORA", Qt::MatchStartsWith));
        s->VALIDATE_CHANGE_CUSTOMER();
        whenModal<TFAC_ELEC_MONITOR_PROC>([](TFAC_ELEC_MONITOR_PROC* monitor) { monitor->reject(); });
        s->BBGEN->click();
        Invoice invoice;
        invoice.customer = 2;
        invoice.folio = s->LFOL->text().toInt();
        s->parentWidget()->close();
        if (demo.number("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=2 AND FACTURA_SERIE='A' AND FACTURA=:F",
                        {{"F", invoice.folio}})
            != tickets.size()) {
            ADD_FAILURE() << "the tickets were not invoiced: " << said().toStdString();
            return {};
        }
        rest.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        invoice.xml = stamped(1, "A", invoice.folio, version, 2);
        EXPECT_TRUE(cfdichecker::passes(invoice.xml));
        invoice.uuid = readCommitted(demo.database(),
                                     "SELECT UUID FROM FAC_ELEC_DATOS WHERE TIPO_CFDI=1 AND SERIE_CFDI='A' AND "
                                     "FOLIO_CFDI=:F",
                                     {{"F", invoice.folio}})
                           .toString();
        return invoice;
    }

    double invoiceBalance(const Invoice& invoice)
    {
        return demo.number("SELECT IMPORTE-PAGADO FROM CARTERA WHERE TIPO_DOC=1 AND SERIE='A' AND FOLIO=:F",
                           {{"F", invoice.folio}});
    }
    // What the invoice's tickets owe together, and how many of them owe more than a cent.
    std::pair<double, int> ticketsOwing(const Invoice& invoice)
    {
        const QString of = " FROM CARTERA C JOIN VENTA V ON V.CIA=C.CIA AND V.TIPO_DOC=C.TIPO_DOC AND "
                           "V.SERIE=C.SERIE AND V.FOLIO=C.FOLIO WHERE C.TIPO_DOC=2 AND V.FACTURA_SERIE='A' AND "
                           "V.FACTURA=:F";
        const QVariantMap key{{"F", invoice.folio}};
        return {demo.number("SELECT SUM(C.IMPORTE-C.PAGADO)" + of, key),
                int(demo.number("SELECT COUNT(*)" + of + " AND C.IMPORTE-C.PAGADO>0.01", key))};
    }
    // The tickets "RECEPCION PAGO" lists to customer 2 with "FACTURA TICKETS" unticked and
    // "CUENTAS POR COBRAR" lists him by age.
    std::pair<int, int> ticketsListed()
    {
        int reception = -1, receivables = -1;
        if (auto* r = screen<TFRECEP_PAGO>(*demo.main, "TFRECEP_PAGO")) {
            r->CBCLIENTE->setCurrentIndex(r->CBCLIENTE->findText("COMERCIALIZADORA", Qt::MatchStartsWith));
            r->CHBFACTICKETS->setChecked(false);
            r->BitBtn1->click();
            reception = 0;
            for (int row = 0; row < r->documents()->rowCount(); ++row)
                reception += r->documents()->value(row, "TIPO_DOC") == "2";
            r->parentWidget()->close();
        }
        if (auto* c = screen<TFCcuentas>(*demo.main, "TFCcuentas")) {
            c->CBCLI->setCurrentIndex(c->CBCLI->findText("COMERCIALIZADORA", Qt::MatchStartsWith));
            c->BitBtn1->click();
            receivables = 0;
            for (int row = 0; row < c->GRID3->rowCount(); ++row)
                receivables += c->GRID3->value(row, "TIPO_DOC") == "2";
            c->parentWidget()->close();
        }
        return {reception, receivables};
    }
    // The amount received on "RECEPCION PAGO" for customer 2's document of the kind and folio,
    // picked in the list of direct documents, or of invoices of tickets with "FACTURA TICKETS".
    void receive(int kind, int folio, bool ofTickets, double amount)
    {
        demo.dmod->PCFC = "S";  // the document picked, not the lowest folio
        auto* r = screen<TFRECEP_PAGO>(*demo.main, "TFRECEP_PAGO");
        ASSERT_NE(r, nullptr) << said().toStdString();
        r->CBCLIENTE->setCurrentIndex(r->CBCLIENTE->findText("COMERCIALIZADORA", Qt::MatchStartsWith));
        r->CHBFACTICKETS->setChecked(ofTickets);
        r->BitBtn1->click();
        int row = -1;
        for (int i = 0; i < r->documents()->rowCount(); ++i)
            if (r->documents()->value(i, "TIPO_DOC") == QString::number(kind)
                && r->documents()->value(i, "FOLIO") == QString::number(folio))
                row = i;
        ASSERT_GE(row, 0) << kind << "-" << folio << " " << said().toStdString();
        r->DBGrid2->selectRow(row);
        r->showPaymentPage();
        r->EdIMP->setText(QString::number(amount, 'f', 2));
        r->BBSAVE->click();
        r->parentWidget()->close();
    }
    // A payment CFDI of "PAGOS CFDI 2" of the version for the payment of the invoice of that
    // amount, picked among those "CONSULTA RECEPCION DE PAGOS VENTA A CREDITO" offers for it,
    // saved and stamped: the CFDI sent.
    QByteArray paymentCfdi(const Invoice& invoice, double amount, const QString& version)
    {
        demo.dmod->PARAMS["VERSION"] = demo.dmod->PARAMS["VERSION_CFDI"] = version;
        TFADMCOMPLEPAGOS::setPaymentPicker([this, folio = invoice.folio, amount](QWidget*,
                                                                                 const QList<tcomplemento_pago>& taken,
                                                                                 bool, int, const QString&) {
            std::unique_ptr<TCON_DB> conn = demo.dmod->newConnection();
            ReceivedPayments query(*conn, 1, "ALM1");
            query.forComplement();
            query.FILL_LISTDETPAGOS(taken);
            ReceivedPayments::Filter f;
            f.from = f.to = QDate::currentDate();
            f.documents = ReceivedPayments::FACTURAS;
            f.folio = QString::number(folio);
            f.serie = "A";
            db::Query rows;
            query.BBCONSULTARClick(f, rows);
            for (const TPAGOS& p : query.FILL_PAGOS_SELEC(TIBQ_CONV::IBQTOLIST(rows)))
                if (std::abs(p.VMONTO_ABONO - amount) < 0.005)
                    TDMod::current().PAGOS = p;
            rows.close();
            TCON_DB::COMMIT(conn.get(), true);
        });
        QPointer<TFPAGOS_CFDI_2> payment = screen<TFPAGOS_CFDI_2>(*demo.main, "TFPAGOS_CFDI_2");
        if (!payment) {
            ADD_FAILURE() << said().toStdString();
            return {};
        }
        start(*payment);
        addPayment(*payment, amount);
        EXPECT_EQ(payment->LisTctrl->count(), 1) << said().toStdString();
        const int before = last(10).second;
        QTest::keyClick(payment->ED_COD_BAR, Qt::Key_F12);
        if (payment)
            payment->parentWidget()->close();
        const auto [serie, folio] = last(10);
        if (folio == before) {
            ADD_FAILURE() << "no payment CFDI stored: " << said().toStdString();
            return {};
        }
        rest.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        const QByteArray xml = stamped(10, serie, folio, version, 2);
        EXPECT_TRUE(cfdichecker::passes(xml)) << xml.toStdString();
        return xml;
    }
    // The related document's NumParcialidad and ImpSaldoAnt of a payment CFDI.
    static QString instalment(const QByteArray& xml)
    {
        const QString text = QString::fromUtf8(xml);
        const QRegularExpressionMatch n = QRegularExpression(" NumParcialidad=\"(\\d+)\"").match(text);
        const QRegularExpressionMatch before = QRegularExpression(" ImpSaldoAnt=\"([0-9.]+)\"").match(text);
        return n.captured(1) + " " + QString::number(before.captured(1).toDouble(), 'f', 2);
    }
    // The rest of the invoice received on "RECEPCION PAGO" with "FACTURA TICKETS" ticked.
    void receiveTheRest(const Invoice& invoice)
    {
        auto* r = screen<TFRECEP_PAGO>(*demo.main, "TFRECEP_PAGO");
        ASSERT_NE(r, nullptr) << said().toStdString();
        r->CBCLIENTE->setCurrentIndex(r->CBCLIENTE->findText("COMERCIALIZADORA", Qt::MatchStartsWith));
        r->CHBFACTICKETS->setChecked(true);
        r->BitBtn1->click();
        ASSERT_EQ(r->documents()->rowCount(), 1) << said().toStdString();
        ASSERT_EQ(r->documents()->value(0, "FOLIO"), QString::number(invoice.folio));
        r->DBGrid2->selectRow(0);
        r->showPaymentPage();
        r->EdIMP->setText(QString::number(invoiceBalance(invoice), 'f', 2));
        r->BBSAVE->click();
        r->parentWidget()->close();
    }
};

}  // namespace

// Nine weighed credit tickets of customer 2 invoiced PPD on "FACTURAS CON TICKETS", grouped or
// not, as a CFDI 4.0 and 3.3, and stamped; two credit notes relate the invoice (the first copied
// line's quantity halved; another line, or the same under 3.3 grouped, at 0.3 of its quantity)
// and are stamped; the rest is received on "RECEPCION PAGO". After each step the tickets owe
// together what the invoice owes; once it is settled no ticket owes, and neither "RECEPCION PAGO"
// (with "FACTURA TICKETS" unticked) nor "CUENTAS POR COBRAR" lists any of them. Cancelling the
// second note gives its credit back to the invoice and to its tickets alike.
TEST_F(DemoCreditTicketsInvoice, ANoteOfAnInvoiceOfCreditTicketsReachesItsTickets)
{
    using Edit = std::function<void(TFNOTA_CREDITO_CFDI&)>;
    const Edit halveFirst = [this](TFNOTA_CREDITO_CFDI& note) {
        const QVariantMap folSal{{"F", note.get_folio_salida()}};
        exec("DELETE FROM SAL_PROD WHERE CIA=1 AND FOLIO=:F AND ID_CAJA<>'1'", folSal);
        exec("UPDATE SAL_PROD SET KGS=KGS*0.5 WHERE CIA=1 AND FOLIO=:F", folSal);
    };
    const Edit partOfAnother = [this](TFNOTA_CREDITO_CFDI& note) {
        const QVariantMap folSal{{"F", note.get_folio_salida()}};
        exec("DELETE FROM SAL_PROD WHERE CIA=1 AND FOLIO=:F AND ID_CAJA<>COALESCE((SELECT MIN(ID_CAJA) FROM "
             "SAL_PROD WHERE CIA=1 AND FOLIO=:F AND ID_CAJA<>'1'),'1')",
             folSal);
        exec("UPDATE SAL_PROD SET KGS=KGS*0.3 WHERE CIA=1 AND FOLIO=:F", folSal);
    };
    for (const QString version : {"4.0", "3.3"})
        for (const bool grouped : {true, false}) {
            SCOPED_TRACE(QString("CFDI %1, agrupado %2").arg(version).arg(grouped).toStdString());
            const Invoice invoice = creditTicketsInvoiced(grouped, version, kNineWeighed);
            ASSERT_FALSE(invoice.uuid.isEmpty()) << said().toStdString();
            const double total = invoiceBalance(invoice);
            ASSERT_GT(total, 0);
            EXPECT_NEAR(ticketsOwing(invoice).first, total, 0.005);

            double credited = 0;
            QList<int> notes;
            for (const Edit& edit : {halveFirst, partOfAnother}) {
                const Note note = creditNote(invoice, false, version, edit);
                ASSERT_FALSE(note.xml.isEmpty()) << said().toStdString();
                notes << note.folio;
                credited += demo.number("SELECT TOTAL FROM VENTA WHERE TIPO_DOC=3 AND FOLIO=:F", {{"F", note.folio}});
                SCOPED_TRACE("nota " + std::to_string(note.folio));
                EXPECT_NEAR(invoiceBalance(invoice), total - credited, 0.005);
                EXPECT_NEAR(ticketsOwing(invoice).first, invoiceBalance(invoice), 0.005);
            }

            receiveTheRest(invoice);
            EXPECT_NEAR(invoiceBalance(invoice), 0, 0.005) << said().toStdString();
            EXPECT_NEAR(ticketsOwing(invoice).first, 0, 0.005);
            EXPECT_EQ(ticketsOwing(invoice).second, 0);
            EXPECT_EQ(ticketsListed(), (std::pair<int, int>{0, 0}));

            const double second =
                demo.number("SELECT TOTAL FROM VENTA WHERE TIPO_DOC=3 AND FOLIO=:F", {{"F", notes.last()}});
            std::unique_ptr<TCON_DB> conn = demo.dmod->newConnection();
            TVENTAD::cancelar_documento(3, notes.last(), last(3).first, 1, "ALM1", *conn);
            TCON_DB::COMMIT(conn.get(), false);
            EXPECT_NEAR(invoiceBalance(invoice), second, 0.005);
            EXPECT_NEAR(ticketsOwing(invoice).first, second, 0.005);
            receiveTheRest(invoice);  // settled again, for the next invoice of the customer
            EXPECT_EQ(ticketsOwing(invoice).second, 0);
        }
}

namespace {

// Customer 2 on credit pays, on "RECEPCION PAGO CLIENTES", every invoice he owes: the documents
// picked in "CUENTAS POR COBRAR" opened in selection mode.
class DemoBatchOfInvoicedTickets : public DemoCreditTicketsInvoice {
protected:
    // The amount received on "RECEPCION PAGO" with "FACTURA TICKETS" unticked for credit ticket 0-folio.
    void receiveOnTicket(int folio, const QString& amount)
    {
        auto* r = screen<TFRECEP_PAGO>(*demo.main, "TFRECEP_PAGO");
        ASSERT_NE(r, nullptr) << said().toStdString();
        r->CBCLIENTE->setCurrentIndex(r->CBCLIENTE->findText("COMERCIALIZADORA", Qt::MatchStartsWith));
        r->CHBFACTICKETS->setChecked(false);
        r->BitBtn1->click();
        int row = 0;
        while (row < r->documents()->rowCount() && r->documents()->value(row, "FOLIO") != QString::number(folio))
            ++row;
        ASSERT_LT(row, r->documents()->rowCount()) << "ticket " << folio << " not listed";
        r->DBGrid2->selectRow(row);
        r->showPaymentPage();
        r->EdIMP->setText(amount);
        r->BBSAVE->click();
        r->parentWidget()->close();
    }

    // The batch: the documents the selection lists for customer 2, each "kind folio", all picked and
    // processed with the amount its total asks; the total and each line's state.
    std::pair<QStringList, double> batchOfEverythingListed(QStringList& states)
    {
        QStringList listed;
        auto* b = screen<TFRECEP_PAGOS_ALL>(*demo.main, "TFRECEP_PAGOS_ALL");
        if (!b) {
            ADD_FAILURE() << said().toStdString();
            return {};
        }
        onNextModal<TFCcuentas>([&listed](TFCcuentas* query) {
            query->CBCLI->setCurrentIndex(query->CBCLI->findText("COMERCIALIZADORA", Qt::MatchStartsWith));
            query->BitBtn1->click();
            for (int row = 0; row < query->GRID3->rowCount(); ++row)
                listed << query->GRID3->value(row, "TIPO_DOC") + " " + query->GRID3->value(row, "FOLIO");
            query->DBGrid3->selectAll();
            query->SBSELEC->click();
        });
        b->SB_ADD_RUTA->click();
        const double total = b->LXPAGAR->text().remove(',').toDouble();
        b->EDPago->setText(b->LXPAGAR->text());
        b->BitBtn2->click();
        for (int row = 0; row < b->GRID->rowCount(); ++row)
            states << b->GRID->value(row, "FOLIO") + " " + b->GRID->value(row, "DESC_ESTATUS");
        b->parentWidget()->close();
        listed.sort();
        return {listed, total};
    }

    // The batch's payment of each invoice (its last payment row) as the payment picker hands it over.
    QList<TPAGOS> batchPayments(const QList<Invoice>& invoices)
    {
        QList<TPAGOS> picked;
        for (const Invoice& invoice : invoices) {
            std::unique_ptr<TCON_DB> conn = demo.dmod->newConnection();
            db::Query q;
            conn->SET_PROPERTIES(q);
            q.setSQL("SELECT FIRST 1 FECHA,FECHA_COB,TIPO_PAGO,IMPORTE FROM PAGOS WHERE TIPO_DOC=1 AND SERIE=:S AND "
                     "FOLIO=:F AND TIPO_MOV=2 ORDER BY ID_PAGO DESC");
            q.bind("S", invoice.serie).bind("F", invoice.folio);
            q.open();
            TPAGOS p;
            p.VCIA = 1;
            p.VTD_OR = 1;
            p.VSERIE_OR = invoice.serie;
            p.VFOLIO_OR = invoice.folio;
            p.VFECHA_MOV = q.field("FECHA").value().toDateTime();
            p.VFECHA_PAGO = q.field("FECHA_COB").value().toDateTime();
            p.VTIPO_PAGO = q.field("TIPO_PAGO").asInt();
            p.VMONTO_ABONO = q.field("IMPORTE").asDouble();
            p.VUUID = invoice.uuid;
            picked << p;
            q.close();
            TCON_DB::COMMIT(conn.get(), true);
        }
        return picked;
    }

    double customerOwes()
    {
        std::unique_ptr<TCON_DB> conn = demo.dmod->newConnection();
        double cargos = 0, abonos = 0, saldo = 0;
        TCTAXCOB(*conn, 1).GET_SALDO_CLI(1, 2, cargos, abonos, saldo);
        TCON_DB::COMMIT(conn.get(), true);
        return saldo;
    }
};

}  // namespace

// Customer 2 owes A-1 (three weighed credit tickets invoiced PPD, grouped, IEPS apart, less a
// stamped credit note), A-2 (three tickets not grouped, one paid 5.55 before) and A-3 (a direct
// credit invoice), as CFDI 4.0 and 3.3. "CUENTAS POR COBRAR" opened from "RECEPCION PAGO CLIENTES"
// offers the three invoices and none of their tickets; all picked and processed with the total
// typed, every line is applied: the invoices and their tickets owe nothing, nor the customer
// (GET_SALDO_CLI, "RECEPCION PAGO Y CFDI", "CUENTAS POR COBRAR"), and "PAGOS CFDI 2" relates the
// batch's money to the three invoices in a payment CFDI the SAT takes, each left at 0.00.
// Cancelling the note gives its credit back to A-1 and to its tickets alike.
TEST_F(DemoBatchOfInvoicedTickets, ABatchPaysEachInvoicedTicketThroughItsInvoice)
{
    exec("UPDATE CARTERA SET PAGADO=IMPORTE WHERE TIPO_DOC=1 AND SERIE='A' AND FOLIO=30");  // settled before
    ASSERT_NEAR(customerOwes(), 0, 0.005);
    const auto halveFirst = [this](TFNOTA_CREDITO_CFDI& note) {
        const QVariantMap folSal{{"F", note.get_folio_salida()}};
        exec("DELETE FROM SAL_PROD WHERE CIA=1 AND FOLIO=:F AND ID_CAJA<>'1'", folSal);
        exec("UPDATE SAL_PROD SET KGS=KGS*0.5 WHERE CIA=1 AND FOLIO=:F", folSal);
    };
    for (const QString version : {"4.0", "3.3"}) {
        SCOPED_TRACE("CFDI " + version.toStdString());
        const Invoice a1 = creditTicketsInvoiced(true, version, {{1.25, 0.75, 0.5}, {0.5, 0.25, 1.5}, {2.75, 1.5, 1}},
                                                 true, {kMilk, kCola, kBiscuits});
        ASSERT_FALSE(a1.uuid.isEmpty()) << said().toStdString();
        const Note note = creditNote(a1, true, version, halveFirst);
        ASSERT_FALSE(note.xml.isEmpty()) << said().toStdString();
        const Invoice a2 =
            creditTicketsInvoiced(false, version, {{1.5, 1.25}, {2.5, 1.75}, {0.25, 0.5}}, false, {kMilk, kCola},
                                  [this](const QList<int>& tickets) { receiveOnTicket(tickets.first(), "5.55"); });
        ASSERT_FALSE(a2.uuid.isEmpty()) << said().toStdString();
        const Invoice a3 = creditInvoice(version);
        ASSERT_FALSE(a3.uuid.isEmpty()) << said().toStdString();
        const QList<Invoice> invoices{a1, a2, a3};
        double owed = 0;
        for (const Invoice& invoice : invoices)
            owed += invoiceBalance(invoice);
        for (const Invoice& invoice : {a1, a2})
            EXPECT_NEAR(ticketsOwing(invoice).first, invoiceBalance(invoice), 0.005);
        EXPECT_NEAR(customerOwes(), owed, 0.005);

        QStringList states;
        const auto [listed, total] = batchOfEverythingListed(states);
        QStringList expected;
        for (const Invoice& invoice : invoices)
            expected << "1 " + QString::number(invoice.folio);
        expected.sort();
        EXPECT_EQ(listed, expected);
        EXPECT_NEAR(total, owed, 0.005);
        EXPECT_EQ(states.size(), 3) << said().toStdString();
        for (const QString& state : states)
            EXPECT_TRUE(state.endsWith(" APLICADO")) << state.toStdString();
        for (const Invoice& invoice : invoices) {
            SCOPED_TRACE("A-" + std::to_string(invoice.folio));
            EXPECT_NEAR(invoiceBalance(invoice), 0, 0.005);
            EXPECT_NEAR(ticketsOwing(invoice).first, 0, 0.005);
        }
        EXPECT_NEAR(customerOwes(), 0, 0.005);
        EXPECT_EQ(ticketsListed(), (std::pair<int, int>{0, 0}));
        if (auto* c = screen<TFCcuentas>(*demo.main, "TFCcuentas")) {
            c->CBCLI->setCurrentIndex(c->CBCLI->findText("COMERCIALIZADORA", Qt::MatchStartsWith));
            c->BitBtn1->click();
            EXPECT_EQ(c->GRID3->rowCount(), 0);
            c->parentWidget()->close();
        }
        if (auto* r = screen<TFRECEP_PAGO_CFDI>(*demo.main, "TFRECEP_PAGO_CFDI")) {
            r->SHOW_SALDO(2);
            EXPECT_NEAR(r->VSALDO, 0, 0.005);
            r->parentWidget()->close();
        }

        // The payment CFDI of the batch's money.
        const QList<TPAGOS> paid = batchPayments(invoices);
        TFADMCOMPLEPAGOS::setPaymentPicker([paid](QWidget*, const QList<tcomplemento_pago>&, bool, int,
                                                  const QString&) { TDMod::current().LISTA_PAGOS = paid; });
        auto* payment = screen<TFPAGOS_CFDI_2>(*demo.main, "TFPAGOS_CFDI_2");
        ASSERT_NE(payment, nullptr) << said().toStdString();
        start(*payment);
        addPayment(*payment, std::round(total * 100) / 100);
        QTest::keyClick(payment->ED_COD_BAR, Qt::Key_F12);
        payment->parentWidget()->close();
        const auto [serie, folio] = last(10);
        const QByteArray xml = stamped(10, serie, folio, version);
        const QString text = QString::fromUtf8(xml);
        EXPECT_TRUE(cfdichecker::passes(xml)) << text.toStdString();
        for (const Invoice& invoice : invoices)
            EXPECT_TRUE(text.contains(invoice.uuid)) << text.toStdString();
        EXPECT_EQ(text.count("ImpSaldoInsoluto=\"0.00\""), 3) << text.toStdString();
        EXPECT_EQ(
            demo.number("SELECT COUNT(*) FROM PAGOS WHERE TIPO_DOC=1 AND TD_REL=10 AND FOLIO_PAGO=:F", {{"F", folio}}),
            3);

        // The note cancelled: its credit is owed again on the invoice and on its tickets.
        const double credit = demo.number("SELECT TOTAL FROM VENTA WHERE TIPO_DOC=3 AND FOLIO=:F", {{"F", note.folio}});
        std::unique_ptr<TCON_DB> conn = demo.dmod->newConnection();
        TVENTAD::cancelar_documento(3, note.folio, last(3).first, 1, "ALM1", *conn);
        TCON_DB::COMMIT(conn.get(), false);
        EXPECT_NEAR(invoiceBalance(a1), credit, 0.005);
        EXPECT_NEAR(ticketsOwing(a1).first, credit, 0.005);
        EXPECT_NEAR(customerOwes(), credit, 0.005);
        receiveTheRest(a1);  // settled again, for the next version's invoices
        EXPECT_NEAR(customerOwes(), 0, 0.005);
    }
}

// C23: six weighed credit tickets of customer 2, three of them partly paid on "RECEPCION PAGO",
// invoiced PPD and stamped; three credit notes relate the invoice and the second is cancelled;
// then two payments of the invoice are received on "RECEPCION PAGO" and each goes out on
// "PAGOS CFDI 2", in 4.0 and in 3.3. What the tickets received, the notes and the cancelled
// note are no instalments: the first payment CFDI carries NumParcialidad 1, the second 2, each
// with the balance the invoice owed before it, and the SAT takes both.
TEST_F(DemoCreditTicketsInvoice, ThePaymentsOfAnInvoiceOfTicketsAreNumberedFromOne)
{
    using Edit = std::function<void(TFNOTA_CREDITO_CFDI&)>;
    const Edit firstLineThird = [this](TFNOTA_CREDITO_CFDI& note) {
        const QVariantMap folSal{{"F", note.get_folio_salida()}};
        exec("DELETE FROM SAL_PROD WHERE CIA=1 AND FOLIO=:F AND ID_CAJA<>'1'", folSal);
        exec("UPDATE SAL_PROD SET KGS=KGS/3 WHERE CIA=1 AND FOLIO=:F", folSal);
    };
    const QList<QList<double>> sixWeighed = kNineWeighed.mid(0, 6);
    for (const QString version : {"4.0", "3.3"}) {
        SCOPED_TRACE("CFDI " + version.toStdString());
        const Invoice invoice =
            creditTicketsInvoiced(false, version, sixWeighed, false, {kMilk, kCola}, [this](const QList<int>& tickets) {
                for (int t = 0; t < 3; ++t)
                    receive(2, tickets[t], false, 5 + 1.25 * t);
            });
        ASSERT_FALSE(invoice.uuid.isEmpty()) << said().toStdString();
        ASSERT_NEAR(demo.number("SELECT PAGADO FROM CARTERA WHERE TIPO_DOC=1 AND SERIE='A' AND FOLIO=:F",
                                {{"F", invoice.folio}}),
                    18.75, 0.005)
            << "the invoice carries what its tickets received";
        QList<int> notes;
        for (int n = 0; n < 3; ++n) {
            const Note note = creditNote(invoice, false, version, firstLineThird);
            ASSERT_FALSE(note.xml.isEmpty()) << said().toStdString();
            notes << note.folio;
        }
        std::unique_ptr<TCON_DB> conn = demo.dmod->newConnection();
        TVENTAD::cancelar_documento(3, notes[1], last(3).first, 1, "ALM1", *conn);
        TCON_DB::COMMIT(conn.get(), false);

        const double owed = roundHalfAwayFromZero(invoiceBalance(invoice), 2);
        ASSERT_GT(owed, 20);
        receive(1, invoice.folio, true, 20);
        receive(1, invoice.folio, true, owed - 20);
        EXPECT_NEAR(invoiceBalance(invoice), 0, 0.005);
        EXPECT_EQ(instalment(paymentCfdi(invoice, 20, version)), "1 " + QString::number(owed, 'f', 2));
        EXPECT_EQ(instalment(paymentCfdi(invoice, owed - 20, version)), "2 " + QString::number(owed - 20, 'f', 2));
    }
}

// A credit invoice of the direct sale with two credit notes, each of one cola of its line of two:
// its first payment CFDI carries NumParcialidad 1 and the next 2, in 4.0 and in 3.3.
TEST_F(DemoCreditTicketsInvoice, ThePaymentsOfAnInvoiceWithTwoNotesAreNumberedFromOne)
{
    double colasLeft = 2;  // the copy starts with what the notes before left of the line
    const std::function<void(TFNOTA_CREDITO_CFDI&)> firstLine = [this, &colasLeft](TFNOTA_CREDITO_CFDI& note) {
        const QVariantMap folSal{{"F", note.get_folio_salida()}, {"CB", kCola}};
        exec("DELETE FROM SAL_PROD WHERE CIA=1 AND FOLIO=:F AND CB<>:CB", folSal);
        ASSERT_EQ(demo.number("SELECT SUM(KGS) FROM SAL_PROD WHERE CIA=1 AND FOLIO=:F AND CB=:CB", folSal), colasLeft);
        exec("UPDATE SAL_PROD SET KGS=1 WHERE CIA=1 AND FOLIO=:F", {{"F", note.get_folio_salida()}});
        colasLeft -= 1;
    };
    for (const QString version : {"4.0", "3.3"}) {
        SCOPED_TRACE("CFDI " + version.toStdString());
        colasLeft = 2;
        const Invoice invoice = creditInvoice(version);
        ASSERT_FALSE(invoice.uuid.isEmpty()) << said().toStdString();
        for (int n = 0; n < 2; ++n)
            ASSERT_FALSE(creditNote(invoice, false, version, firstLine).xml.isEmpty()) << said().toStdString();
        const double owed = roundHalfAwayFromZero(invoiceBalance(invoice), 2);
        ASSERT_GT(owed, 5);
        receive(1, invoice.folio, false, 5);
        receive(1, invoice.folio, false, owed - 5);
        EXPECT_EQ(instalment(paymentCfdi(invoice, 5, version)), "1 " + QString::number(owed, 'f', 2));
        EXPECT_EQ(instalment(paymentCfdi(invoice, owed - 5, version)), "2 " + QString::number(owed - 5, 'f', 2));
    }
}
