#include "DemoCfdiDocuments.h"
#include "DemoDay.h"
#include "cfdi/ui/TFAC_ELEC_MONITOR_PROC.h"
#include "core/ui/grid/EditGridModel.h"
#include "einvoice_admin/rules/DocumentCorrection.h"
#include "einvoice_admin/ui/TFFAC_TICKETS.h"
#include "einvoice_admin/ui/TFNOTA_CREDITO_CFDI.h"
#include "support/CfdiChecker.h"
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QUuid>
#include <pugixml.hpp>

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

class DemoTicketInvoiceNote : public DemoCfdiDocuments {
protected:
    struct Invoice {
        int folio = 0;
        QString uuid;
        QByteArray xml;
        QList<double> beforeStamp;  // as amountsKept gave them
    };
    // Two tickets, milk (VAT 0 %), cola (VAT 16 %) and biscuits (IEPS 8 % and VAT 16 %), then cola
    // and biscuits (unless sold says what each ticket sells), invoiced "GLOBAL" to the general
    // public as a CFDI of the version, grouped ("AGRUPADO") or not, IEPS apart or not, and stamped.
    Invoice invoiceOfTickets(bool grouped, bool iepsApart, const QString& version,
                             const QList<QStringList>& sold = kTwoTickets)
    {
        Invoice invoice;
        invoice.folio = ticketsInvoiced(grouped, iepsApart, version, sold);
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
    // The same invoice saved and not stamped: its folio (0 when it could not be made).
    int ticketsInvoiced(bool grouped, bool iepsApart, const QString& version,
                        const QList<QStringList>& sold = kTwoTickets)
    {
        demo.dmod->PARAMS["VERSION"] = demo.dmod->PARAMS["VERSION_CFDI"] = version;
        demo_day::Day day(demo);
        QList<int> tickets;
        try {
            for (const QStringList& barcodes : sold)
                tickets << day.ticket(day.enter(barcodes), {{0, "EFECTIVO"}});
        } catch (const std::exception& e) {
            ADD_FAILURE() << errorText(e).toStdString();
            return 0;
        }
        auto* s = screen<TFFAC_TICKETS>(*demo.main, "TFFAC_TICKETS");
        if (!s) {
            ADD_FAILURE() << said().toStdString();
            return 0;
        }
        s->pctickets->setCurrentIndex(1);
        for (int ticket : tickets) {
            s->EdTICKET->setText(QString::number(ticket));
            s->BADDTICKET->click();
        }
        EXPECT_EQ(s->LBtickets->count(), 2) << said().toStdString();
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

    // A credit note of the general public relating the invoice, its lines as they start but for
    // what edit changes on the screen, saved and stamped: its folio and the CFDI sent.
    std::pair<int, QByteArray> creditNote(const Invoice& invoice, bool iepsApart, const QString& version,
                                          const std::function<void(TFNOTA_CREDITO_CFDI&)>& edit = {})
    {
        return stampedNote(savedNote(invoice, iepsApart, version, edit), version);
    }
    // The same note saved and not stamped: its folio (0 when it could not be made). With copyOf it
    // starts as "HACER COPIA" of that exit folio.
    int savedNote(const Invoice& invoice, bool iepsApart, const QString& version,
                  const std::function<void(TFNOTA_CREDITO_CFDI&)>& edit = {}, int copyOf = 0)
    {
        auto* note = screen<TFNOTA_CREDITO_CFDI>(*demo.main, "TFNOTA_CREDITO_CFDI");
        if (!note) {
            ADD_FAILURE() << said().toStdString();
            return 0;
        }
        note->CBCLI->setCurrentIndex(note->CBCLI->findText("PUBLICO EN GENERAL", Qt::MatchStartsWith));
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
        } else {
            answerGlobalInformation();
            note->ST_EXTRADATA->click();
            answerGlobalInformation();  // asked again at the save, on the values given
        }
        const int before = last(3).second;
        QTest::keyClick(note->ED_COD_BAR, Qt::Key_F12);
        note->parentWidget()->close();
        const int folio = last(3).second;
        EXPECT_GT(folio, before) << said().toStdString();
        return folio > before ? folio : 0;
    }
    // The note stamped as a CFDI of the version, held to the checker: its folio and the CFDI sent.
    std::pair<int, QByteArray> stampedNote(int folio, const QString& version)
    {
        if (folio == 0)
            return {};
        rest.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();  // none of the invoice's
        const QByteArray xml = stamped(3, last(3).first, folio, version, 1);
        EXPECT_TRUE(cfdichecker::passes(xml));
        return {folio, xml};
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
        const auto [folio, xml] = creditNote(invoice, c.iepsApart, c.version);
        ASSERT_FALSE(xml.isEmpty()) << said().toStdString();
        EXPECT_EQ(taxesByRate(xml).join(" | ").toStdString(), taxesByRate(invoice.xml).join(" | ").toStdString());
        EXPECT_EQ(xml.contains("Impuesto=\"003\""), c.iepsApart) << xml.toStdString();
        const QList<double> note = stored(3, folio), invoiced = ofInvoiceLines(invoice.folio);
        for (int i = 0; i < note.size(); ++i)
            EXPECT_NEAR(note[i], invoiced[i], 0.005) << "TOTAL, IVA, IEPS: " << i;
    }
}

// A credit note of part of a grouped invoice of tickets: the line of the second ticket taken out
// and half of the first ticket's line kept. The line kept carries the rates of that line of the
// invoice (milk at VAT 0 %, cola and biscuits at 16 %, the biscuits' IEPS at 8 %), each with half
// its base and amount.
TEST_F(DemoTicketInvoiceNote, APartialCreditNoteCarriesItsLinesRatesInProportion)
{
    const Invoice invoice = invoiceOfTickets(true, true, "4.0");
    ASSERT_FALSE(invoice.uuid.isEmpty()) << said().toStdString();
    const auto [folio, xml] = creditNote(invoice, true, "4.0", [this](TFNOTA_CREDITO_CFDI& note) {
        const QVariantMap folSal{{"F", note.get_folio_salida()}};
        exec("DELETE FROM SAL_PROD WHERE CIA=1 AND FOLIO=:F AND ID_CAJA='2'", folSal);
        exec("UPDATE SAL_PROD SET KGS=0.5 WHERE CIA=1 AND FOLIO=:F AND ID_CAJA='1'", folSal);
    });
    ASSERT_FALSE(xml.isEmpty()) << said().toStdString();
    const auto rows = [this](int tipoDoc, int folio) {
        return readCommitted(demo.database(),
                             "SELECT LIST(TRIM(ID_IMP) || ' ' || TRIM(PORCENTAJE) || ' ' || "
                             "CAST(CAST(BASE AS NUMERIC(18,4)) AS VARCHAR(30)) || ' ' || "
                             "CAST(CAST(IMPORTE AS NUMERIC(18,4)) AS VARCHAR(30)), '|') FROM "
                             "(SELECT ID_IMP, PORCENTAJE, BASE * CAST(:SHARE AS DOUBLE PRECISION) BASE, "
                             "IMPORTE * CAST(:SHARE AS DOUBLE PRECISION) IMPORTE FROM IMPUESTOS "
                             "WHERE TIPO_DOC=:TD AND FOLIO=:F AND CTRL=1 AND TIPO_IMP=1 ORDER BY ID_IMP, PORCENTAJE)",
                             {{"TD", tipoDoc}, {"F", folio}, {"SHARE", tipoDoc == 1 ? 0.5 : 1.0}})
            .toString();
    };
    const QString halfOfFirstLine = rows(1, invoice.folio);
    EXPECT_EQ(halfOfFirstLine.count('|'), 2) << halfOfFirstLine.toStdString();  // VAT 0 %, VAT 16 %, IEPS 8 %
    EXPECT_EQ(rows(3, folio), halfOfFirstLine);
    EXPECT_EQ(demo.number("SELECT COUNT(*) FROM FAC_DET WHERE TIPO_DOC=3 AND FOLIO=:F", {{"F", folio}}), 1);
    for (const char* rate : {"0.000000", "0.160000", "0.080000"})
        EXPECT_TRUE(xml.contains(QByteArray("TasaOCuota=\"") + rate + "\"")) << rate << xml.toStdString();
}

// A good typed into a credit note besides the lines copied from a grouped invoice of tickets is
// taxed from its product (biscuits, IEPS 8 % apart and VAT 16 %), and the note still goes out as
// the SAT takes it: its document's taxes add up those of all its concepts, and its total is theirs;
// the copied lines keep their invoice's rates.
TEST_F(DemoTicketInvoiceNote, AGoodTypedBesidesTheCopiedLinesAddsItsOwnTaxes)
{
    const Invoice invoice = invoiceOfTickets(true, true, "4.0");
    ASSERT_FALSE(invoice.uuid.isEmpty()) << said().toStdString();
    const auto [folio, xml] = creditNote(invoice, true, "4.0", [](TFNOTA_CREDITO_CFDI& note) {
        QTest::keyClicks(note.ED_COD_BAR, "7501000000050");
        QTest::keyClick(note.ED_COD_BAR, Qt::Key_Return);
    });
    ASSERT_FALSE(xml.isEmpty()) << said().toStdString();
    const QVariantMap key{{"F", folio}};
    EXPECT_EQ(demo.number("SELECT COUNT(*) FROM FAC_DET WHERE TIPO_DOC=3 AND FOLIO=:F", key), 3);
    const double typed = demo.number("SELECT ROUND(CANTIDAD*TOTALMIVA,2) FROM FAC_DET WHERE TIPO_DOC=3 AND FOLIO=:F "
                                     "AND CB='7501000000050'",
                                     key);
    EXPECT_GT(typed, 0);
    EXPECT_NEAR(demo.number("SELECT TOTAL FROM VENTA WHERE TIPO_DOC=3 AND FOLIO=:F", key),
                ofInvoiceLines(invoice.folio).first() + typed, 0.005);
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
// tickets, relating that invoice, carries the invoice's taxes as the first note does, grouped or
// not. A ticket made of a copy of that folio relates nothing: it is priced and taxed as the same
// goods entered are, carries no tax rows, and it and its return move the stock once.
TEST_F(DemoTicketInvoiceNote, ACopyOfANotesLinesCarriesItsInvoicesTaxesOnlyWhereItRelatesIt)
{
    for (const bool grouped : {true, false}) {
        SCOPED_TRACE(grouped ? "grouped" : "not grouped");
        const Invoice invoice = invoiceOfTickets(grouped, true, "4.0");
        ASSERT_FALSE(invoice.uuid.isEmpty()) << said().toStdString();
        const int first = creditNote(invoice, true, "4.0").first;
        ASSERT_NE(first, 0);
        const int folSal =
            int(demo.number("SELECT FOLIO_SAL FROM VENTA WHERE TIPO_DOC=3 AND FOLIO=:F", {{"F", first}}));
        const auto [copy, xml] = stampedNote(savedNote(invoice, true, "4.0", {}, folSal), "4.0");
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
    const int note = savedNote(invoice, false, "4.0");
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
