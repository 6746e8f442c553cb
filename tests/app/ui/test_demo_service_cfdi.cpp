#include "DemoCfdiDocuments.h"
#include "StampDoubles.h"
#include "cfdi/rules/CfdiSatRefusals.h"
#include "cfdi/rules/TraceFile.h"
#include "core/base/FormatFloat.h"
#include "core/base/TUTILS_DB.h"
#include "core/ui/TGridModel.h"
#include "core/ui/grid/EditGridModel.h"
#include "einvoice_admin/rules/CfdiCancellation.h"
#include "einvoice_admin/ui/TFAC_ELEC_ADM_TIMBRAR.h"
#include "finance/rules/CreditNoteRoom.h"
#include "finance/ui/TFDOCTO.h"
#include "sales/rules/ServiceCreditNote.h"
#include "sales/ui/TFNOTASCRED_SERV.h"
#include "sales/ui/TFVENTADIR_MOD_PRE.h"
#include "sales/ui/TFVentaServicios.h"
#include "support/CfdiChecker.h"
#include "support/PrintTo.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableView>

using demo_road::screen;

namespace {

// The demo with its service screens and the stamping administration, CFDI of either version.
class DemoServiceCfdi : public demo_cfdi::DemoCfdiDocuments {
protected:
    void useVersion(const QString& version)
    {
        demo.dmod->PARAMS["VERSION"] = version;
        demo.dmod->PARAMS["VERSION_CFDI"] = version;
    }

    static void setCell(TGridModel* grid, int row, const QString& title, const QString& text)
    {
        for (int c = 0; c < grid->columnCount(); ++c)
            if (grid->columns().at(c).title == title) {
                ASSERT_TRUE(grid->setData(grid->index(row, c), text, Qt::EditRole)) << title.toStdString();
                return;
            }
        FAIL() << title.toStdString();
    }

    // Saves on the screen a cash document to customer 2, paid in cash (PUE, 01), or one on credit
    // (PPD, 99), of two lines: "LAVADO" typed at 100.00 before VAT and two LECHE (its barcode) at
    // 250.00, unless milk says another quantity. Its folio.
    int saveTwoLines(TFVentaServicios& s, const QString& milk = "2", bool onCredit = false)
    {
        chooseCustomer2(s);
        s.SET_DATOS_CLI();
        (onCredit ? s.RB_CREDITO : s.RB_CONTADO)->setChecked(true);
        s.RB_FACTURA->setChecked(true);
        s.CBFORMA_PAGO->setCurrentIndex(onCredit ? 1 : 0);
        if (onCredit)
            s.CHB_CAT_SAT->setChecked(true);
        s.CBTIPO_PAGO->setCurrentIndex(s.CBTIPO_PAGO->findText(onCredit ? "POR DEFINIR" : "EFECTIVO"));
        s.BBGENERAR->click();
        s.BBADD->click();
        setCell(s.lines(), 0, "DESCRIPCION", "LAVADO");
        setCell(s.lines(), 0, "PRECIO UNITARIO", "100");
        QTest::keyClicks(s.ED_COD_BAR, "7501000000012");
        QTest::keyClick(s.ED_COD_BAR, Qt::Key_Return);
        EXPECT_EQ(s.lines()->rowCount(), 2) << said().toStdString();
        setCell(s.lines(), 1, "CANTIDAD VENDIDA", milk);
        setCell(s.lines(), 1, "PRECIO UNITARIO", "250");
        s.BBSAVE->click();
        return s.stored().folio;
    }

    static void chooseCustomer2(TFVentaServicios& s)
    {
        s.CBCLI->setCurrentIndex(s.CBCLI->findText("COMERCIALIZADORA", Qt::MatchStartsWith));
    }
    // What invoice serie-folio owes, at cents.
    QString owed(const QString& serie, int folio) const
    {
        return QString::number(demo.number("SELECT IMPORTE-PAGADO FROM CARTERA WHERE TIPO_DOC=1 AND SERIE=:S AND "
                                           "FOLIO=:F",
                                           {{"S", serie}, {"F", folio}}),
                               'f', 2);
    }
    // Builds and stamps the document as stamped() does, the provider giving it the UUID.
    QByteArray stampedAs(const QString& uuid, int tipoDoc, const QString& serie, int folio, const QString& version)
    {
        rest.uuid = uuid;
        return stamped(tipoDoc, serie, folio, version);
    }

    static QString attribute(const QString& xml, const QString& name)
    {
        return QRegularExpression(QString("\\s%1=\"([^\"]*)\"").arg(name)).match(xml).captured(1);
    }

    // Saves on "DOCUMENTO" a manual invoice of 116.00 to customer 2 under the folio: a total
    // and no lines.
    void manualInvoice(int folio)
    {
        auto* documents = screen<TFDOCTO>(*demo.main, "TFDOCTO");
        ASSERT_NE(documents, nullptr) << said().toStdString();
        TGridModel* customers = documents->customers();
        for (int i = 0; i < customers->rowCount(); ++i)
            if (customers->value(i, "NOMBRE").startsWith("COMERCIALIZADORA"))
                documents->DBGrid1->setCurrentIndex(customers->index(i, 0));
        documents->EDFOL->setText(QString::number(folio));
        documents->EdTOT->setText("116");
        documents->BitBtn1->click();
        documents->parentWidget()->close();
        ASSERT_EQ(demo.number("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=1 AND FOLIO=:F AND CLIENTE=2", {{"F", folio}}),
                  1)
            << said().toStdString();
    }
    static bool selectInvoice(TFAC_ELEC_ADM_TIMBRAR& s, int folio)
    {
        QAbstractItemModel* rows = s.DBGrid5->model();
        for (int i = 0; i < rows->rowCount(); ++i)
            if (rows->index(i, 1).data().toInt() == folio) {
                s.DBGrid5->setCurrentIndex(rows->index(i, 0));
                return true;
            }
        return false;
    }
};

}  // namespace

// A service invoice on credit and a credit note on services crediting it, each of a line typed at
// 16 % and one of a catalog product, saved as CFDI 4.0 and 3.3 and stamped: each concept is a stored line with its
// product key, description, quantity, price before taxes, amount, VAT and the SAT keys of its
// product (the typed line's service product has none: "No existe en el catálogo", pieces);
// SubTotal, VAT and Total are the stored ones; the SAT's schemas and the checker take it, and the
// printed CFDI of the invoice lists both lines.
TEST_F(DemoServiceCfdi, AServiceDocumentsCfdiCarriesItsLines)
{
    for (const QString version : {"4.0", "3.3"}) {
        useVersion(version);
        const auto checkCfdi = [&](int tipoDoc, const QString& docSerie, int folio) {
            SCOPED_TRACE(QString("CFDI %1, kind %2").arg(version).arg(tipoDoc).toStdString());
            const QByteArray xml =
                stampedAs(QString("A1B2C3D4-0000-4000-8000-0000000000%1%2").arg(tipoDoc).arg(version == "4.0" ? 4 : 3),
                          tipoDoc, docSerie, folio, version);
            EXPECT_TRUE(cfdichecker::passes(xml));
            const QString text = QString::fromUtf8(xml).remove("cfdi:");
            const QStringList concepts = [&] {
                QStringList found;
                for (const auto& m : QRegularExpression("<Concepto [^>]*>").globalMatch(text))
                    found << m.captured(0);
                return found;
            }();
            ASSERT_EQ(concepts.size(), 2) << text.toStdString();
            const auto expectConcept = [&](const QString& product, const QStringList& expected) {
                const QString found = concepts.filter(QString("NoIdentificacion=\"%1\"").arg(product)).value(0);
                for (const QString& part : expected)
                    EXPECT_TRUE(found.contains(part)) << part.toStdString() << " in " << found.toStdString();
            };
            expectConcept("SERV01", {"Importe=\"100.00\"", "ClaveProdServ=\"01010101\"", "Cantidad=\"1.000000\"",
                                     "ClaveUnidad=\"H87\"", "Descripcion=\"LAVADO\"", "ValorUnitario=\"100.000000\""});
            expectConcept("LEC001", {"Importe=\"500.00\"", "ClaveProdServ=\"50131700\"", "Cantidad=\"2.000000\"",
                                     "ClaveUnidad=\"H87\"", "Unidad=\"PIEZA\"", "Descripcion=\"LECHE ENTERA 1 L\"",
                                     "ValorUnitario=\"250.000000\""});
            EXPECT_TRUE(text.contains("Base=\"100.00\" Impuesto=\"002\" TipoFactor=\"Tasa\" TasaOCuota=\"0.160000\" "
                                      "Importe=\"16.00\""))
                << text.toStdString();
            EXPECT_TRUE(text.contains("Base=\"500.00\" Impuesto=\"002\" TipoFactor=\"Tasa\" TasaOCuota=\"0.160000\" "
                                      "Importe=\"80.00\""))
                << text.toStdString();
            const QVariantMap key{{"TD", tipoDoc}, {"S", docSerie}, {"F", folio}};
            const auto stored = [&](const char* column) {
                return QString::number(
                    demo.number(
                        QString("SELECT %1 FROM VENTA WHERE TIPO_DOC=:TD AND SERIE=:S AND FOLIO=:F").arg(column), key),
                    'f', 2);
            };
            EXPECT_EQ(stored("TOTAL"), "696.00");
            EXPECT_EQ(attribute(text, "SubTotal"), stored("SUBTOTAL"));
            EXPECT_EQ(attribute(text, "TotalImpuestosTrasladados"), stored("IVA"));
            EXPECT_EQ(attribute(text, "Total"), stored("TOTAL"));
        };
        auto* sale = screen<TFVentaServicios>(*demo.main, "TFVentaServicios");
        ASSERT_NE(sale, nullptr) << said().toStdString();
        const int invoice = saveTwoLines(*sale, "2", true);
        ASSERT_GT(invoice, 0) << said().toStdString();
        const QString serie = sale->LSERIE->text().trimmed();
        sale->parentWidget()->close();
        checkCfdi(1, serie, invoice);

        // The note credits the invoice, stamped: it picks it in "DOC. REL.".
        auto* note = screen<TFNOTASCRED_SERV>(*demo.main, "TFNOTASCRED_SERV");
        ASSERT_NE(note, nullptr) << said().toStdString();
        chooseCustomer2(*note);
        ASSERT_TRUE(pickInvoice(*note, serie, invoice));
        const int credit = saveTwoLines(*note);
        ASSERT_GT(credit, 0) << said().toStdString();
        const QString noteSerie = note->LSERIE->text().trimmed();
        note->parentWidget()->close();
        checkCfdi(3, noteSerie, credit);

        auto admin = demo_cfdi::todaysAdministration();
        ASSERT_TRUE(selectInvoice(*admin, invoice)) << said().toStdString();
        admin->cbtopdf->setChecked(false);
        const qsizetype printed = demo.outlet.printouts.size();
        admin->BBPRINT->click();
        ASSERT_EQ(demo.outlet.printouts.size(), printed + 1) << said().toStdString();
        const QString page = demo.outlet.printouts.last().text;
        for (const char* line : {"LAVADO", "LECHE ENTERA 1 L", "SERV01", "LEC001", "696.00"})
            EXPECT_TRUE(page.contains(line)) << line << " in " << page.toStdString();
    }
}

// "NOTA DE CREDITO DE SERVICIOS" names the invoice it credits and credits it, as CFDI 4.0 and 3.3:
// service invoice A of 1,000.00 + VAT (1,160.00) to customer 2 on credit, stamped. A note with
// no invoice picked in "DOC. REL." is refused in Spanish before its question and its folio, with
// nothing stored. A note of 400.00 + VAT that picks it leaves the invoice owing 696.00, and one of
// 600.00 + VAT for the rest leaves it at 0.00 and no longer listed; each note's CFDI is an
// expense relating the invoice's UUID with TipoRelacion 01, which the SAT's schemas and the
// checker take. The first note cancelled at the provider gives its 464.00 back. The screen fits
// the 1024×768 window.
TEST_F(DemoServiceCfdi, ANoteOnServicesCreditsTheStampedInvoiceItNames)
{
    SatStatusDouble sat{ledger};
    const auto noteCounter = [this] {
        auto conn = demo.dmod->newConnection();
        return TUTILS_DB::GET_FOLIO("Z", 0, *conn);
    };
    for (const QString version : {"4.0", "3.3"}) {
        SCOPED_TRACE(version.toStdString());
        useVersion(version);
        const QString tag = version == "4.0" ? "4" : "3";
        auto* sale = screen<TFVentaServicios>(*demo.main, "TFVentaServicios");
        ASSERT_NE(sale, nullptr) << said().toStdString();
        chooseCustomer2(*sale);
        sale->SET_DATOS_CLI();
        sale->RB_FACTURA->setChecked(true);
        sale->RB_CREDITO->setChecked(true);
        sale->CBFORMA_PAGO->setCurrentIndex(1);
        sale->CHB_CAT_SAT->setChecked(true);
        sale->CBTIPO_PAGO->setCurrentIndex(sale->CBTIPO_PAGO->findText("POR DEFINIR"));
        sale->BBGENERAR->click();
        sale->BBADD->click();
        setCell(sale->lines(), 0, "DESCRIPCION", "MANTENIMIENTO");
        setCell(sale->lines(), 0, "PRECIO UNITARIO", "1000");
        sale->BBSAVE->click();
        const int invoice = sale->stored().folio;
        ASSERT_GT(invoice, 0) << said().toStdString();
        const QString serie = sale->LSERIE->text().trimmed();
        sale->parentWidget()->close();
        const QString invoiceUuid = "C1000000-0000-4000-8000-00000000010" + tag;
        ASSERT_TRUE(cfdichecker::passes(stampedAs(invoiceUuid, 1, serie, invoice, version)));
        EXPECT_EQ(owed(serie, invoice), "1160.00");

        // A note typed at the price before VAT; with the invoice picked unless not.
        const auto typeNote = [&](const QString& price, bool pick) -> TFNOTASCRED_SERV* {
            auto* note = screen<TFNOTASCRED_SERV>(*demo.main, "TFNOTASCRED_SERV");
            if (!note)
                return nullptr;
            chooseCustomer2(*note);
            note->SET_DATOS_CLI();
            if (pick) {
                EXPECT_TRUE(pickInvoice(*note, serie, invoice)) << "listed";
            }
            note->BBGENERAR->click();
            note->BBADD->click();
            setCell(note->lines(), 0, "DESCRIPCION", "BONIFICACION");
            setCell(note->lines(), 0, "PRECIO UNITARIO", price);
            return note;
        };

        {
            TFNOTASCRED_SERV* note = typeNote("400", false);
            ASSERT_NE(note, nullptr) << said().toStdString();
            QStringList unreachable = unreachableControls(qobject_cast<QMdiSubWindow*>(note->parentWidget()));
            unreachable.removeIf(
                [](const QString& c) { return c.startsWith("QHeaderView:") || c.startsWith("QTableCornerButton:"); });
            EXPECT_EQ(unreachable, QStringList());
            const int folio = noteCounter();
            const double notes = demo.number("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=3");
            demo.messages.clear();
            note->BBSAVE->click();
            // The refusal says what "DOC. REL." lists, the invoice with all it takes among them.
            ASSERT_EQ(demo.messages.size(), 1) << said().toStdString();
            EXPECT_TRUE(demo.messages.first().startsWith(ServiceCreditNote::kNone.arg(QString())))
                << said().toStdString();
            EXPECT_TRUE(
                demo.messages.first().contains(serie + "-" + QString::number(invoice) + " POR ACREDITAR 1,160.00"))
                << said().toStdString();
            EXPECT_TRUE(note->BBSAVE->isEnabled());
            EXPECT_EQ(noteCounter(), folio) << "no folio taken";
            EXPECT_EQ(demo.number("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=3"), notes);
            EXPECT_EQ(owed(serie, invoice), "1160.00");
            note->parentWidget()->close();
        }

        QList<std::pair<QString, int>> credits;
        for (const auto& [price, left] : {std::pair{"400", "696.00"}, std::pair{"600", "0.00"}}) {
            if (credits.size() == 1) {
                // A note of 928.00 past the 696.00 left is refused before its folio: nothing stored,
                // stamped or credited.
                TFNOTASCRED_SERV* past = typeNote("800", true);
                ASSERT_NE(past, nullptr) << said().toStdString();
                const int folio = noteCounter();
                const double notes = demo.number("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=3");
                demo.messages.clear();
                past->BBSAVE->click();
                EXPECT_EQ(demo.messages, QStringList{CreditNoteRoom::kPastLeft.arg(
                                             "928.00", "LA FACTURA " + serie + "-" + QString::number(invoice), "696.00",
                                             "1,160.00", "464.00")});
                EXPECT_EQ(noteCounter(), folio) << "no folio taken";
                EXPECT_EQ(demo.number("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=3"), notes);
                EXPECT_EQ(owed(serie, invoice), "696.00");
                past->parentWidget()->close();
            }
            TFNOTASCRED_SERV* note = typeNote(price, true);
            ASSERT_NE(note, nullptr) << said().toStdString();
            note->BBSAVE->click();
            const int credit = note->stored().folio;
            ASSERT_GT(credit, 0) << said().toStdString();
            const QString noteSerie = note->LSERIE->text().trimmed();
            note->parentWidget()->close();
            EXPECT_EQ(owed(serie, invoice), left);
            const QString uuid = QString("C1000000-0000-4000-8000-0000000003%1%2").arg(credits.size()).arg(tag);
            const QByteArray sent = stampedAs(uuid, 3, noteSerie, credit, version);
            EXPECT_TRUE(cfdichecker::passes(sent));
            const QString xml = QString::fromUtf8(sent).remove("cfdi:");
            EXPECT_EQ(attribute(xml, "TipoDeComprobante"), "E");
            EXPECT_TRUE(QRegularExpression(R"(<CfdiRelacionados TipoRelacion="01">\s*<CfdiRelacionado UUID=")"
                                           + invoiceUuid + R"("\s*/>\s*</CfdiRelacionados>)")
                            .match(xml)
                            .hasMatch())
                << xml.toStdString();
            credits << std::pair{noteSerie, credit};
        }
        {
            auto* another = screen<TFNOTASCRED_SERV>(*demo.main, "TFNOTASCRED_SERV");
            ASSERT_NE(another, nullptr);
            chooseCustomer2(*another);
            EXPECT_FALSE(pickInvoice(*another, serie, invoice)) << "an invoice credited whole is not listed";
            another->parentWidget()->close();
        }

        // The first note cancelled: its credit is owed again. The SAT's status service answers as
        // row 6, after the provider's cancellation.
        exec("DELETE FROM FAC_ELEC_WS WHERE ID_WS=6");
        exec("INSERT INTO FAC_ELEC_WS (ID_WS,DESC_WS,URL,PORT,SERVICE,ACTIVO,USUARIO,PASS,TIMEOUT,TOKEN) "
             "VALUES (6,'SAT',:URL,'','',0,'','',0,'')",
             {{"URL", sat.soap().url()}});
        auto conn = demo.dmod->newConnection();
        QuietProgress progress;
        TraceFile trace("logcancel.txt");
        const CfdiCancellation::Resultado cancelled =
            CfdiCancellation(*conn, {{"RFC_CIA", "EKU9003173C9"}, {"VERSION_CFDI", version}}, progress)
                .cancelar({1, 3, credits[0].second, credits[0].first, "C1000000-0000-4000-8000-00000000030" + tag, 0},
                          {"ERROR EN EL IMPORTE", "02", ""}, trace);
        EXPECT_TRUE(cancelled.correcto) << cancelled.memo.toStdString();
        EXPECT_EQ(owed(serie, invoice), "464.00");
    }
}

// A manual invoice of "DOCUMENTO" (a total and no lines) is listed in the stamping
// administration among the invoices to stamp; stamped from there, as CFDI 4.0 or 3.3, the build
// refuses it for having no concept before any request to the provider, the administration says
// so, and nothing is stored as stamped.
TEST_F(DemoServiceCfdi, AManualInvoiceWithoutLinesIsNeverSentToStamp)
{
    int folio = 9000;
    for (const QString version : {"4.0", "3.3"}) {
        SCOPED_TRACE(version.toStdString());
        useVersion(version);
        ++folio;
        ASSERT_NO_FATAL_FAILURE(manualInvoice(folio));
        const QVariantMap key{{"F", folio}};

        auto admin = demo_cfdi::todaysAdministration();
        ASSERT_TRUE(selectInvoice(*admin, folio)) << said().toStdString();
        ASSERT_TRUE(admin->GEN_CFDI->isEnabled());
        admin->GEN_CFDI->click();
        EXPECT_EQ(admin->LRESULT->text(), "ERROR EN TIMBRADO");
        EXPECT_TRUE(admin->Memo1->toPlainText().contains(cfdirefusal::kSinConceptos))
            << admin->Memo1->toPlainText().toStdString();
        EXPECT_EQ(rest.requests().size(), 0);
        EXPECT_EQ(demo.number("SELECT COUNT(*) FROM FAC_ELEC_DATOS WHERE FOLIO_REMISION=:F", key), 0);
        ASSERT_TRUE(selectInvoice(*admin, folio));
        EXPECT_TRUE(admin->currentRow()->value("UUID").isEmpty());
    }
}

// An invoice whose stored total parts from its lines by more than ten cents (as the total of an
// invoice of many tickets could) is stamped from the stamping administration, as CFDI 4.0 or 3.3:
// the build refuses it for a Total that is not its SubTotal plus its taxes, before any request to
// the provider; the administration says so, and nothing is stored as stamped nor corrected.
TEST_F(DemoServiceCfdi, AnInvoiceWhoseTotalDoesNotAddUpIsNeverSentToStamp)
{
    for (const QString version : {"4.0", "3.3"}) {
        SCOPED_TRACE(version.toStdString());
        useVersion(version);
        auto* sale = screen<TFVentaServicios>(*demo.main, "TFVentaServicios");
        ASSERT_NE(sale, nullptr) << said().toStdString();
        const int invoice = saveTwoLines(*sale);
        ASSERT_GT(invoice, 0) << said().toStdString();
        const QString serie = sale->LSERIE->text().trimmed();
        sale->parentWidget()->close();
        const QVariantMap key{{"S", serie}, {"F", invoice}};
        exec("UPDATE VENTA SET TOTAL=TOTAL+0.5 WHERE TIPO_DOC=1 AND SERIE=:S AND FOLIO=:F", key);
        const QString total = "SELECT TOTAL FROM VENTA WHERE TIPO_DOC=1 AND SERIE=:S AND FOLIO=:F";
        const double stored = demo.number(total, key);
        const qsizetype requests = rest.requests().size();

        auto admin = demo_cfdi::todaysAdministration();
        ASSERT_TRUE(selectInvoice(*admin, invoice)) << said().toStdString();
        ASSERT_TRUE(admin->GEN_CFDI->isEnabled());
        admin->GEN_CFDI->click();
        EXPECT_EQ(admin->LRESULT->text(), "ERROR EN TIMBRADO");
        EXPECT_TRUE(admin->Memo1->toPlainText().contains(
            QString("Error: EL TOTAL %1 NO ES EL SUBTOTAL ").arg(stored, 0, 'f', 2)))
            << admin->Memo1->toPlainText().toStdString();
        EXPECT_EQ(rest.requests().size(), requests);
        EXPECT_EQ(demo.number("SELECT COUNT(*) FROM FAC_ELEC_DATOS WHERE TIPO_CFDI=1 AND FOLIO_REMISION=:F",
                              {{"F", invoice}}),
                  0);
        EXPECT_NEAR(demo.number(total, key), stored, 1e-9);
    }
}

// A service invoice with a line of quantity 0 or -1 is refused at its save, naming the line,
// before anything is stored or its folio is taken: the SAT takes no concept of such a quantity.
TEST_F(DemoServiceCfdi, AServiceLineOfNoQuantityIsRefusedAtTheSave)
{
    for (const QString quantity : {"0", "-1"}) {
        SCOPED_TRACE(quantity.toStdString());
        auto* sale = screen<TFVentaServicios>(*demo.main, "TFVentaServicios");
        ASSERT_NE(sale, nullptr) << said().toStdString();
        const double invoices = demo.number("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=1");
        demo.messages.clear();
        EXPECT_EQ(saveTwoLines(*sale, quantity), 0);
        EXPECT_TRUE(said().contains("Error: LA PARTIDA 2 (LECHE ENTERA 1 L) TIENE CANTIDAD " + quantity
                                    + " Y EL SAT SOLO ACEPTA CANTIDADES MAYORES QUE 0"))
            << said().toStdString();
        EXPECT_EQ(demo.number("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=1"), invoices);
        sale->parentWidget()->close();
    }
}

// "TIMBRAR TODAS" from the first invoice of the day over a service invoice and a manual invoice
// without lines: each goes through its monitor, which closes by itself; the service invoice is
// stamped, and the manual one, refused by the build before any request, stays listed with the
// refusal once the run is over.
TEST_F(DemoServiceCfdi, StampingAllListsWhatItCouldNotStamp)
{
    useVersion("4.0");
    auto* sale = screen<TFVentaServicios>(*demo.main, "TFVentaServicios");
    ASSERT_NE(sale, nullptr) << said().toStdString();
    const int valid = saveTwoLines(*sale);
    ASSERT_GT(valid, 0) << said().toStdString();
    const QString serie = sale->LSERIE->text().trimmed();
    sale->parentWidget()->close();
    ASSERT_NO_FATAL_FAILURE(manualInvoice(9001));
    const QString lineless =
        readCommitted(demo.database(), "SELECT TRIM(SERIE) FROM VENTA WHERE TIPO_DOC=1 AND FOLIO=9001").toString();

    auto admin = demo_cfdi::todaysAdministration();
    admin->DBGrid5->setCurrentIndex(admin->DBGrid5->model()->index(0, 0));
    admin->CHBTIMBRARALL->setChecked(true);
    ASSERT_TRUE(admin->GEN_CFDI->isEnabled());
    admin->GEN_CFDI->click();

    ASSERT_EQ(rest.requests().size(), 1) << admin->Memo1->toPlainText().toStdString();
    const HttpRecord request = rest.requests().last();
    const QByteArray sent =
        request.target.endsWith("b64") ? QByteArray::fromBase64(uploadOf(request).data) : uploadOf(request).data;
    EXPECT_TRUE(cfdichecker::passes(sent));
    EXPECT_TRUE(sent.contains("Descripcion=\"LAVADO\"")) << sent.toStdString();
    const auto stamps = [&](const QString& s, int folio) {
        return demo.number("SELECT COUNT(*) FROM FAC_ELEC_DATOS WHERE TIPO_CFDI=1 AND SERIE_FOLIO_REMISION=:S "
                           "AND FOLIO_REMISION=:F AND UUID IS NOT NULL",
                           {{"S", s}, {"F", folio}});
    };
    EXPECT_EQ(stamps(serie, valid), 1);
    EXPECT_EQ(stamps(lineless, 9001), 0);
    EXPECT_EQ(admin->LRESULT->text(), "NOTAS NO TIMBRADAS: 1");
    const QStringList listed = admin->Memo1->toPlainText().split('\n');
    ASSERT_EQ(listed.size(), 1) << listed.join('|').toStdString();
    EXPECT_TRUE(listed[0].startsWith(lineless + "-9001: ")) << listed[0].toStdString();
    EXPECT_TRUE(listed[0].contains(cfdirefusal::kSinConceptos)) << listed[0].toStdString();
}

// "VENTA DE SERVICIOS", customer 2 on credit, an invoice of 25 typed lines at odd quantities and
// prices before VAT (the quantities 1.755, 2.345, 0.755, 1.5 and 3 in turn, each at 7.89, 17.241379,
// 100, 19.99 and 23.50 in turn), and "NOTA DE CREDITO DE SERVICIOS" of the same lines crediting
// it (it then owes 0.00), as CFDI 4.0 and 3.3: the total the screen shows is what the document and the invoice's
// receivable keep and the CFDI's Total, the document's subtotal and VAT are the CFDI's and add up
// to its total, the SAT's schemas and the checker take it, and its stamp rewrites neither the
// document nor the receivable.
TEST_F(DemoServiceCfdi, AServiceSaleStoresAndSendsTheTotalItShows)
{
    const QStringList quantities{"1.755", "2.345", "0.755", "1.5", "3"};
    const QStringList prices{"7.89", "17.241379", "100", "19.99", "23.50"};
    const auto typeLines = [&](TFVentaServicios& s) {
        s.CBCLI->setCurrentIndex(s.CBCLI->findText("COMERCIALIZADORA", Qt::MatchStartsWith));
        s.SET_DATOS_CLI();
        s.RB_FACTURA->setChecked(true);
        s.RB_CREDITO->setChecked(true);
        s.CHB_CAT_SAT->setChecked(true);
        s.CBTIPO_PAGO->setCurrentIndex(s.CBTIPO_PAGO->findText("POR DEFINIR"));
        s.BBGENERAR->click();
        for (int i = 0; i < 25; ++i) {
            s.BBADD->click();
            setCell(s.lines(), i, "DESCRIPCION", QString("SERVICIO %1").arg(i + 1));
            setCell(s.lines(), i, "CANTIDAD VENDIDA", quantities[i % 5]);
            setCell(s.lines(), i, "PRECIO UNITARIO", prices[i % 5]);
        }
    };
    const auto money = [](double value) { return QString::number(value, 'f', 2); };
    for (const QString version : {"4.0", "3.3"}) {
        useVersion(version);
        const auto check = [&](int tipoDoc, const QString& docSerie, int folio, const QString& shown) {
            SCOPED_TRACE(QString("CFDI %1, kind %2").arg(version).arg(tipoDoc).toStdString());
            const QVariantMap key{{"TD", tipoDoc}, {"S", docSerie}, {"F", folio}};
            const auto stored = [&] {
                return readCommitted(demo.database(),
                                     "SELECT V.SUBTOTAL||'|'||V.IVA||'|'||V.TOTAL||'|'||COALESCE(C.IMPORTE,-1) FROM "
                                     "VENTA V LEFT JOIN CARTERA C ON C.CIA=V.CIA AND C.TIPO_DOC=V.TIPO_DOC AND "
                                     "C.SERIE=V.SERIE AND C.FOLIO=V.FOLIO WHERE V.TIPO_DOC=:TD AND V.SERIE=:S AND "
                                     "V.FOLIO=:F",
                                     key)
                    .toString();
            };
            const QString before = stored();
            const QStringList figures = before.split('|');
            ASSERT_EQ(figures.size(), 4) << before.toStdString();
            const double subtotal = figures[0].toDouble(), vat = figures[1].toDouble(), total = figures[2].toDouble();
            EXPECT_EQ(shown, "1,335.55");
            EXPECT_EQ(shown, formatFloat("###,###,##0.00", total));
            if (tipoDoc == 1) {
                EXPECT_EQ(money(figures[3].toDouble()), money(total)) << "the receivable";
            }
            EXPECT_EQ(money(subtotal + vat), money(total));

            const QString xml = QString::fromUtf8(
                stampedAs(QString("B1B2C3D4-0000-4000-8000-0000000000%1%2").arg(tipoDoc).arg(version == "4.0" ? 4 : 3),
                          tipoDoc, docSerie, folio, version));
            EXPECT_TRUE(cfdichecker::passes(xml.toUtf8()));
            EXPECT_EQ(attribute(xml, "SubTotal"), money(subtotal));
            EXPECT_EQ(attribute(xml, "TotalImpuestosTrasladados"), money(vat));
            EXPECT_EQ(attribute(xml, "Total"), money(total));
            EXPECT_EQ(stored(), before) << "the stamp rewrites nothing";
        };
        auto* sale = screen<TFVentaServicios>(*demo.main, "TFVentaServicios");
        ASSERT_NE(sale, nullptr) << said().toStdString();
        typeLines(*sale);
        const QString shownOnSale = sale->LTOT->text();
        // After a refresh each line's amount without VAT is the one the save stores.
        sale->refreshLines();
        double shownWithoutVat = 0;
        for (int i = 0; i < 25; ++i) {
            const double amount = sale->lines()->value(i, "TOTALSINIVA").toDouble();
            EXPECT_EQ(QString::number(amount, 'f', 6).toStdString(), (QString::number(amount, 'f', 2) + "0000").toStdString())
                << "line " << i;
            shownWithoutVat += amount;
        }
        sale->BBSAVE->click();
        const int invoice = sale->stored().folio;
        ASSERT_GT(invoice, 0) << said().toStdString();
        const QString serie = sale->LSERIE->text().trimmed();
        EXPECT_EQ(money(shownWithoutVat),
                  money(readCommitted(demo.database(),
                                      "SELECT SUBTOTAL FROM VENTA WHERE TIPO_DOC=1 AND SERIE=:S AND FOLIO=:F",
                                      {{"S", serie}, {"F", invoice}})
                            .toDouble()));
        sale->parentWidget()->close();
        check(1, serie, invoice, shownOnSale);

        // The note credits the invoice, stamped: it picks it in "DOC. REL.".
        auto* note = screen<TFNOTASCRED_SERV>(*demo.main, "TFNOTASCRED_SERV");
        ASSERT_NE(note, nullptr) << said().toStdString();
        chooseCustomer2(*note);
        ASSERT_TRUE(pickInvoice(*note, serie, invoice));
        typeLines(*note);
        const QString shownOnNote = note->LTOT->text();
        note->BBSAVE->click();
        const int credit = note->stored().folio;
        ASSERT_GT(credit, 0) << said().toStdString();
        const QString noteSerie = note->LSERIE->text().trimmed();
        note->parentWidget()->close();
        check(3, noteSerie, credit, shownOnNote);
        EXPECT_EQ(owed(serie, invoice), "0.00");
    }
}

// "VENTA DIR PRECIO MOD", customer 2 on credit, an invoice with its discounts shown ("FACTURA CON
// DESCUENTOS") as CFDI 4.0 and 3.3 of 6 colas at their credit price of 20.00 less 10 % ("% DESC"),
// and of 7 biscuits (IEPS 8 %) less 10 % with their IEPS broken out ("DESGLOSAR IEPS") or in their
// price: the invoice's discount is the CFDI's Descuento (for the colas 10.35: the 6 colas before
// it without VAT at cents, 103.45, less the 93.10 after it; with the IEPS in the price, it carries
// its IEPS as the concept does), its subtotal before the discount the CFDI's SubTotal, its total
// the screen's, its receivable's and the CFDI's Total, the CFDI adds up and passes, and the stamp
// rewrites neither the invoice nor its receivable.
TEST_F(DemoServiceCfdi, AShownDiscountIsStoredAsItsCfdiCarriesIt)
{
    struct Case {
        QString barcode;
        double quantity;
        bool iepsApart;
        QString discount;  // empty: only as the CFDI carries it
    };
    const QList<Case> cases{{"7501000000067", 6, false, "10.35"},
                            {"7501000000050", 7, false, ""},
                            {"7501000000050", 7, true, ""}};
    for (const QString version : {"4.0", "3.3"})
        for (const Case& c : cases) {
            SCOPED_TRACE(QString("CFDI %1, %2, IEPS desglosado %3").arg(version, c.barcode).arg(c.iepsApart).toStdString());
            useVersion(version);
            auto* sale = screen<TFVENTADIR_MOD_PRE>(*demo.main, "TFVENTADIR_MOD_PRE");
            ASSERT_NE(sale, nullptr) << said().toStdString();
            demo_road::toCustomer2OnCredit(*sale);
            sale->RB_FACTURA->setChecked(true);
            sale->CHB_FAC_DESC->setChecked(true);
            sale->ChBdesglosarIEPS->setChecked(c.iepsApart);
            if (version == "3.3")
                sale->EDID_USOCFDI->setText("G03");
            demo_road::sell(*sale, {c.barcode});
            EditGridModel* lines = sale->detailLines();
            ASSERT_EQ(lines->recordCount(), 1) << said().toStdString();
            for (const auto& [title, value] : {std::pair<QString, double>{"CANTIDAD", c.quantity}, {"% DESC", 10}}) {
                int column = 0;
                while (column < lines->columnCount() && lines->headerData(column, Qt::Horizontal).toString() != title)
                    ++column;
                ASSERT_TRUE(lines->setData(lines->index(0, column), value)) << title.toStdString();
                QCoreApplication::processEvents();
            }
            const double onScreen = sale->totals.total;
            const QVariantMap exitFolio{{"F", sale->get_folio_salida()}};
            QTest::keyClick(sale->ED_COD_BAR, Qt::Key_F12);
            sale->parentWidget()->close();

            const QString invoice = "SELECT %1 FROM VENTA WHERE TIPO_DOC=1 AND FOLIO_SAL=:F";
            ASSERT_EQ(demo.number(invoice.arg("COUNT(*)"), exitFolio), 1) << said().toStdString();
            const QString serie = readCommitted(demo.database(), invoice.arg("TRIM(SERIE)"), exitFolio).toString();
            const int folio = int(demo.number(invoice.arg("FOLIO"), exitFolio));
            const auto stored = [&] {
                return readCommitted(demo.database(),
                                     "SELECT V.SUBTOTAL||'|'||V.DESCUENTO||'|'||V.IVA||'|'||V.TOTAL||'|'||C.IMPORTE||'|'||"
                                     "V.IEPS FROM VENTA V JOIN CARTERA C ON C.CIA=V.CIA AND C.TIPO_DOC=V.TIPO_DOC AND "
                                     "C.SERIE=V.SERIE AND C.FOLIO=V.FOLIO WHERE V.TIPO_DOC=1 AND V.SERIE=:S AND "
                                     "V.FOLIO=:F",
                                     {{"S", serie}, {"F", folio}})
                    .toString();
            };
            const QString before = stored();
            const QStringList figures = before.split('|');
            ASSERT_EQ(figures.size(), 6) << before.toStdString();
            const auto money = [](double value) { return QString::number(value, 'f', 2); };
            const double subtotal = figures[0].toDouble(), discount = figures[1].toDouble(),
                         vat = figures[2].toDouble(), total = figures[3].toDouble();
            // The stored subtotal is after the discount and carries the IEPS; the CFDI's taxes carry
            // it when it is broken out.
            const double iepsApart = c.iepsApart ? figures[5].toDouble() : 0;
            if (!c.discount.isEmpty()) {
                EXPECT_EQ(money(discount), c.discount) << before.toStdString();
            }
            EXPECT_GT(discount, 0) << before.toStdString();
            EXPECT_EQ(money(total), money(onScreen));
            EXPECT_EQ(money(figures[4].toDouble()), money(total)) << "the receivable";
            EXPECT_EQ(money(subtotal + vat), money(total));

            const QString xml = QString::fromUtf8(stamped(1, serie, folio, version));
            EXPECT_TRUE(cfdichecker::passes(xml.toUtf8()));
            EXPECT_EQ(attribute(xml, "Descuento"), money(discount)) << xml.toStdString();
            EXPECT_EQ(attribute(xml, "SubTotal"), money(subtotal - iepsApart + discount));
            EXPECT_EQ(attribute(xml, "TotalImpuestosTrasladados"), money(vat + iepsApart));
            EXPECT_EQ(attribute(xml, "Total"), money(total));
            EXPECT_EQ(stored(), before) << "the stamp rewrites nothing";
        }
}
