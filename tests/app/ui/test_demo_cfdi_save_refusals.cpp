#include "DemoCfdiDocuments.h"
#include "cfdi/rules/TCartaPorteService.h"
#include "core/base/TERRORSDAO.h"
#include "core/base/TUTILS_DB.h"
#include "core/ui/TCategoryPanel.h"
#include "core/ui/TFPARAM_SAT.h"
#include "core/ui/grid/EditGridModel.h"
#include "einvoice_admin/ui/TFFAC_TICKETS.h"
#include "einvoice_admin/ui/TFTICKETSTOFAC.h"
#include "inventory/rules/TTRASLADOSERVICE.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/EngineErrors.h"
#include "sales/rules/SaleSave.h"
#include "sales/ui/ElidedLabel.h"
#include "sales/ui/TFCAMBIO.h"
#include "sales/ui/TFVENTADIR_MOD_PRE.h"
#include "support/CartaPorteFixture.h"
#include "support/CfdiChecker.h"
#include "support/SentDiscounts.h"
#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <ibase.h>

namespace {

using demo_cfdi::kUuid;
using demo_road::screen;

// The demo company with invoice A-30 stamped and 300.00 of it paid; the complement editor picks a
// payment of 580.00 of it.
class DemoCfdiSaveRefusals : public demo_cfdi::DemoCfdiDocuments {
protected:
    void SetUp() override
    {
        DemoCfdiDocuments::SetUp();
        payA30();
    }
    // The number the document's counter gave last: a series id (an invoice's) or a folio letter.
    int counter(const QVariant& which) const
    {
        auto conn = demo.dmod->newConnection();
        return which.typeId() == QMetaType::Int ? TUTILS_DB::GET_FOLIO_FAC(which.toInt(), 0, *conn)
                                                : TUTILS_DB::GET_FOLIO(which.toString(), 0, *conn);
    }
};

void choose(QComboBox* box, const QString& text) { box->setCurrentIndex(box->findText(text)); }

// Counts the collection dialogs that open and answers each as a cashier who takes 100.00 in cash
// and accepts.
class CashierAtTheDialogs : public QObject {
public:
    CashierAtTheDialogs() { qApp->installEventFilter(this); }
    ~CashierAtTheDialogs() override { qApp->removeEventFilter(this); }
    int opened = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        if (auto* lines = qobject_cast<TFCOBROVENTA*>(watched)) {
            ++opened;
            QTimer::singleShot(0, lines, [lines] {
                QTest::keyClicks(lines->EDIMPORTE, "100");
                QTest::keyClick(lines->EDIMPORTE, Qt::Key_Return);
                QTest::keyClick(lines, Qt::Key_F3);
            });
        } else if (auto* cash = qobject_cast<TFCAMBIO*>(watched)) {
            ++opened;
            QTimer::singleShot(0, cash, [cash] {
                QTest::keyClicks(cash->EDRECIBO, "100");
                cash->bbaceptar->click();
            });
        }
        return false;
    }
};

// The files under the folder, with their sizes and times, but the company's databases.
QStringList filesUnder(const QString& path)
{
    QStringList files;
    QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        if (f.suffix().compare("FDB", Qt::CaseInsensitive) != 0)
            files << QString("%1 %2 %3")
                         .arg(QDir(path).relativeFilePath(f.filePath()))
                         .arg(f.size())
                         .arg(f.lastModified().toMSecsSinceEpoch());
    }
    files.sort();
    return files;
}

// The keys the SAT catalog's picker offers from a key box (Enter), picking `chosen` when offered.
QStringList offeredFrom(QLineEdit* box, const QString& chosen)
{
    QStringList offered;
    onNextModal<TFPARAM_SAT>([&offered, chosen](TFPARAM_SAT* picker) {
        picker->RGIPOBUSQ->button(TFPARAM_SAT::Todo)->click();
        for (int row = 0; row < picker->DBG->model()->rowCount(); ++row) {
            const QString key = picker->DBG->model()->index(row, 0).data().toString();
            offered << key;
            if (key == chosen)
                picker->DBG->setCurrentIndex(picker->DBG->model()->index(row, 0));
        }
        picker->SELEC_DATA();
        picker->accept();
    });
    QTest::keyClick(box, Qt::Key_Return);
    offered.sort();
    return offered;
}

}  // namespace

// On every screen that saves a CFDI document, what stamping would refuse of the header it saves is
// refused at the save, before anything is stored or its counter moves: the payment form against
// the payment method (PUE with 99, PPD with another), the payment use on a payment document,
// related CFDI without their relation type, a foreign currency whose day has no rate above 0
// in the catalog, whatever rate was typed, and an export (Exportacion 02) on a credit or charge
// note, which carries no Comercio Exterior: the note is asked for another export key.
TEST_F(DemoCfdiSaveRefusals, EachDocumentScreenRefusesAtTheSaveWhatStampingWouldRefuse)
{
    const QString dayWithoutRate = "Error: NO HAY TIPO DE CAMBIO DE USD PARA EL ";
    const auto noteExport = [](const QString& note) {
        return "Error: EL SAT NO ACEPTA UN CFDI 4.0 CON Exportacion 02 (DEFINITIVA CON CLAVE A1) SIN SU COMPLEMENTO "
               "DE COMERCIO EXTERIOR, QUE "
               + note + " NO LLEVA: ELIJA EN \"EXPORTACION\" OTRA CLAVE, COMO 01 (NO APLICA)";
    };
    const auto exportKey = [](TFVENTASGRAL& s) { s.EdExportacion->setText("02"); };
    const QString related = "INSERT INTO FAC_ELEC_CFDI_REL (FOL_SAL, UUID_REL) VALUES (:F, :U)";
    const struct {
        const char* menuItem;
        int tipoDoc;
        QVariant counter;  // the invoice series' id, else the folio letter
        std::function<void(TFVENTASGRAL&)> prepare;
        QString refusal;
    } cases[] = {
        {"TFNOTA_CREDITO_CFDI", 3, "Z", [](TFVENTASGRAL& s) { choose(s.CBTIPO_PAGO, "POR DEFINIR"); },
         "Error: LA FormaPago 99 (POR DEFINIR) NO LA ACEPTA EL SAT CON MetodoPago PUE: ELIJA LA FORMA CON QUE SE "
         "PAGA, O HAGALA A CREDITO (PPD)"},
        {"TFNOTA_CREDITO_CFDI", 3, "Z", [](TFVENTASGRAL& s) { s.cbformaPago->setCurrentIndex(1); },
         "Error: LA FormaPago 01 NO LA ACEPTA EL SAT CON MetodoPago PPD: DEBE SER 99 (POR DEFINIR)"},
        {"TFNOTA_CREDITO_CFDI", 3, "Z",
         [&](TFVENTASGRAL& s) {
             exec(related, {{"F", s.get_folio_salida()}, {"U", kUuid}});
             s.EDRELCFDI->clear();
         },
         "Error: EL DOCUMENTO TIENE CFDI RELACIONADOS Y NO TIENE TIPO DE RELACION"},
        {"TFNOTA_CREDITO_CFDI", 3, "Z", exportKey, noteExport("UNA NOTA DE CREDITO")},
        {"TFNOTA_CARGO_CFDI", 7, "S", exportKey, noteExport("UNA NOTA DE CARGO")},
        {"TFANTICIPOS_CFDI", 4, "A",
         [](TFVENTASGRAL& s) {
             s.cbformaPago->setCurrentIndex(1);
             choose(s.CBTIPO_PAGO, "TRANSFERENCIA");
         },
         "Error: LA FormaPago 03 NO LA ACEPTA EL SAT CON MetodoPago PPD: DEBE SER 99 (POR DEFINIR)"},
        {"TFANTICIPOS_CFDI", 4, "A", [](TFVENTASGRAL& s) { choose(s.CBTIPO_PAGO, "POR DEFINIR"); },
         "Error: LA FormaPago 99 (POR DEFINIR) NO LA ACEPTA EL SAT CON MetodoPago PUE: ELIJA LA FORMA CON QUE SE "
         "PAGA, O HAGALA A CREDITO (PPD)"},
        {"TFNOTA_CARGO_CFDI", 7, "S",
         [](TFVENTASGRAL& s) {
             choose(s.CB_MONEDA, "DOLAR AMERICANO");
             s.EDTCAMBIO->setText("17.5");
         },
         dayWithoutRate},
        {"TFNOTA_CARGO_CFDI", 7, "S",
         [&](TFVENTASGRAL& s) {
             exec(related, {{"F", s.get_folio_salida()}, {"U", kUuid}});
             s.EDRELCFDI->clear();
         },
         "Error: EL DOCUMENTO TIENE CFDI RELACIONADOS Y NO TIENE TIPO DE RELACION"},
        {"TFPAGOS_CFDI_2", 10, "X",
         [](TFVENTASGRAL& s) {
             addPayment(static_cast<TFPAGOS_CFDI_2&>(s));
             s.EDID_USOCFDI->setText("G03");
         },
         "Error: EL UsoCFDI G03 NO LO ACEPTA EL SAT EN UN CFDI DE PAGO: DEBE SER CP01"},
        {"TFTRASLADOS", 6, "P",
         [&](TFVENTASGRAL& s) {
             exec(related, {{"F", s.get_folio_salida()}, {"U", kUuid}});
         },
         "Error: EL DOCUMENTO TIENE CFDI RELACIONADOS Y NO TIENE TIPO DE RELACION"},
        // A dollar invoice on credit with a rate typed on a day whose rate row holds 0; were it not
        // refused, its collection would be accepted and it would be stored.
        {"TFVENTADIRECTA", 1, 1,
         [&](TFVENTASGRAL& s) {
             exec("INSERT INTO TIPO_CAMBIO (FECHA, MONEDA, TIPO_CAMBIO) VALUES (CURRENT_DATE, 1, 0)");
             s.RB_FACTURA->setChecked(true);
             s.RB_CREDITO->setChecked(true);
             choose(s.CB_MONEDA, "DOLAR AMERICANO");
             s.EDTCAMBIO->setText("17.5");
             demo_road::whenModal<TFCOBROVENTA>([](TFCOBROVENTA* pay) { QTest::keyClick(pay, Qt::Key_F3); }, 100);
         },
         dayWithoutRate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1: %2").arg(c.menuItem, c.refusal).toStdString());
        auto* s = screen<TFVENTASGRAL>(*demo.main, c.menuItem);
        ASSERT_NE(s, nullptr) << said().toStdString();
        start(*s);
        aLine(*s);
        ASSERT_EQ(s->detailLines()->recordCount(), 1) << said().toStdString();
        c.prepare(*s);
        const int folio = counter(c.counter);
        demo.messages.clear();
        QTest::keyClick(s->ED_COD_BAR, Qt::Key_F12);
        EXPECT_TRUE(said().contains(c.refusal)) << said().toStdString();
        EXPECT_EQ(demo.number("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=:TD AND FOLIO_SAL=:F",
                              {{"TD", c.tipoDoc}, {"F", s->get_folio_salida()}}),
                  0);
        EXPECT_EQ(counter(c.counter), folio) << "no folio taken";
        s->parentWidget()->close();
        QApplication::processEvents();
    }
}

// Each screen that saves a CFDI starts a document with a use of the catalog of the company's
// version, shown with that use's description in the SAT catalog: under 4.0 the credit note and the
// transfer "S01", the payment "CP01", the charge note, the advance and the direct sale the
// customer's own; under 3.3, whose catalog has P01 (por definir) and neither S01 nor CP01, "P01",
// also for a customer whose use is S01. The use picker, there and on the invoices of tickets,
// offers exactly the uses of the version's catalog, and a long description is cut to the screen's
// width, whole in its tooltip. A use the version's catalog lacks is refused at the save, before
// anything is stored or the folio is taken; the credit note saved under 3.3 goes out as the SAT's
// 3.3 schema takes it.
TEST_F(DemoCfdiSaveRefusals, EachDocumentScreenStartsWithAUseOfItsVersionsCatalog)
{
    const struct {
        const char *menuItem, *customer, *use40, *use33;
    } screens[] = {
        {"TFNOTA_CREDITO_CFDI", "COMERCIALIZADORA", "S01", "P01"},
        {"TFNOTA_CARGO_CFDI", "COMERCIALIZADORA", "G03", "P01"},
        {"TFPAGOS_CFDI_2", "COMERCIALIZADORA", "CP01", "P01"},
        {"TFANTICIPOS_CFDI", "COMERCIALIZADORA", "G03", "P01"},
        {"TFTRASLADOS", "COMERCIALIZADORA", "S01", "P01"},
        {"TFVENTADIRECTA", "PUBLICO EN GENERAL", "S01", "P01"},
    };
    const QMap<QString, QString> described = {
        {"S01", "Sin efectos fiscales."}, {"G03", "Gastos en general."}, {"CP01", "Pagos"}, {"P01", "Por definir"}};
    const QStringList personal = {"D01", "D02", "D03", "D04", "D05", "D06", "D07", "D08", "D09", "D10"};
    const QStringList business = {"G01", "G02", "G03", "I01", "I02", "I03", "I04", "I05", "I06", "I07", "I08"};
    const QMap<QString, QStringList> catalogs = {{"4.0", business + personal + QStringList{"S01", "CP01", "CN01"}},
                                                 {"3.3", business + personal + QStringList{"P01"}}};
    for (const QString version : {"4.0", "3.3"}) {
        demo.dmod->PARAMS["VERSION"] = version;
        demo.dmod->PARAMS["VERSION_CFDI"] = version;
        for (const auto& d : screens) {
            SCOPED_TRACE(QString("%1, CFDI %2").arg(d.menuItem, version).toStdString());
            auto* s = screen<TFVENTASGRAL>(*demo.main, d.menuItem);
            ASSERT_NE(s, nullptr) << said().toStdString();
            s->CBCLI->setCurrentIndex(s->CBCLI->findText(d.customer, Qt::MatchStartsWith));
            s->CBCLIExit();
            QTest::keyClick(s->EDFOLSAL, Qt::Key_F6);
            const QString use = version == "4.0" ? d.use40 : d.use33;
            EXPECT_EQ(s->EDID_USOCFDI->text(), use);
            EXPECT_EQ(s->LDESC_USOCFDI->text(), described.value(use));
            s->parentWidget()->close();
            QApplication::processEvents();
        }

        SCOPED_TRACE("CFDI " + version.toStdString());
        QStringList expected = catalogs.value(version);
        expected.sort();
        // The invoices of tickets.
        const auto offeredByTickets = [&](const char* menuItem, auto* tickets) {
            ASSERT_NE(tickets, nullptr) << menuItem << said().toStdString();
            EXPECT_EQ(offeredFrom(tickets->EDID_USOCFDI, {}), expected) << menuItem;
            tickets->parentWidget()->close();
            QApplication::processEvents();
        };
        offeredByTickets("TFFAC_TICKETS", screen<TFFAC_TICKETS>(*demo.main, "TFFAC_TICKETS"));
        offeredByTickets("TFTICKETSTOFAC", screen<TFTICKETSTOFAC>(*demo.main, "TFTICKETSTOFAC"));
        auto* s = screen<TFVENTASGRAL>(*demo.main, "TFNOTA_CREDITO_CFDI");
        ASSERT_NE(s, nullptr) << said().toStdString();
        EXPECT_EQ(offeredFrom(s->EDID_USOCFDI, "D05"), expected);

        // The longest use of both catalogs, cut to fit the note's panel at 1024×768.
        const QString d05 = "Intereses reales efectivamente pagados por créditos hipotecarios (casa habitación).";
        EXPECT_EQ(s->EDID_USOCFDI->text(), "D05");
        EXPECT_EQ(s->LDESC_USOCFDI->text(), d05);
        EXPECT_EQ(s->LDESC_USOCFDI->toolTip(), d05);
        s->CPDATOS_FP->setExpanded(true);  // the panel of the CFDI fields
        QApplication::processEvents();
        const QScrollArea* scroll = s->findChild<QScrollArea*>();
        EXPECT_LE(scroll->widget()->minimumSizeHint().width(), scroll->viewport()->width());
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
        EXPECT_LE(s->parentWidget()->width(), 1024);
        if (version == "3.3")
            s->parentWidget()->grab().save(
                QDir(QCoreApplication::applicationDirPath()).filePath("nota_credito_33.png"));
        s->parentWidget()->close();
        QApplication::processEvents();
    }

    auto* s = screen<TFVENTASGRAL>(*demo.main, "TFNOTA_CREDITO_CFDI");
    ASSERT_NE(s, nullptr) << said().toStdString();
    start(*s);
    QTest::keyClicks(s->ED_COD_BAR, "7501000000067");
    QTest::keyClick(s->ED_COD_BAR, Qt::Key_Return);
    ASSERT_EQ(s->detailLines()->recordCount(), 1) << said().toStdString();
    const QString refused = "Error: EL UsoCFDI S01 NO EXISTE EN CFDI 3.3: ELIJA EL USO DEL CFDI DEL CLIENTE";
    s->EDID_USOCFDI->setText("S01");
    const int folio = counter("Z");
    demo.messages.clear();
    QTest::keyClick(s->ED_COD_BAR, Qt::Key_F12);
    EXPECT_TRUE(said().contains(refused)) << said().toStdString();
    EXPECT_EQ(demo.number("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=3"), 0);
    EXPECT_EQ(counter("Z"), folio) << "no folio taken";

    s->EDID_USOCFDI->setText("P01");
    QTest::keyClick(s->ED_COD_BAR, Qt::Key_F12);
    const auto [serie, saved] = last(3);
    ASSERT_EQ(saved, folio + 1) << said().toStdString();
    const QByteArray xml = stamped(3, serie, saved, "3.3");
    EXPECT_TRUE(xml.contains(" UsoCFDI=\"P01\"")) << xml.toStdString();
    EXPECT_TRUE(cfdichecker::passes(xml));
}

// At 1024×768 each screen of the sale's documents, under CFDI 4.0 and 3.3, fits its window with
// every panel open and the longest descriptions its invoice fields show: no horizontal
// scrollbar, nothing out of view on the right.
TEST_F(DemoCfdiSaveRefusals, EachDocumentScreenFitsTheScreenWithEveryPanelOpen)
{
    const char* menuItems[] = {"TFVENTADIRECTA", "TFVENTADIR_MOD_PRE", "TFNOTA_CREDITO_CFDI", "TFNOTA_CARGO_CFDI",
                               "TFPAGOS_CFDI_2", "TFANTICIPOS_CFDI",   "TFTRASLADOS"};
    const QString pictures = QCoreApplication::applicationDirPath();
    for (const QString version : {"4.0", "3.3"}) {
        demo.dmod->PARAMS["VERSION"] = demo.dmod->PARAMS["VERSION_CFDI"] = version;
        for (const QString menuItem : menuItems) {
            SCOPED_TRACE(QString("%1, CFDI %2").arg(menuItem, version).toStdString());
            auto* s = screen<TFVENTASGRAL>(*demo.main, menuItem);
            ASSERT_NE(s, nullptr) << said().toStdString();
            start(*s);
            choose(s->CBTIPO_PAGO, "TRANSFERENCIA");  // "Transferencia electrónica de fondos"
            offeredFrom(s->EDRELCFDI, "03");          // "Devolución de mercancía sobre facturas o traslados previos"
            offeredFrom(s->EDID_USOCFDI, "D05");
            for (TCategoryPanel* panel : s->findChildren<TCategoryPanel*>())
                panel->setExpanded(true);
            QApplication::processEvents();
            ASSERT_FALSE(s->ST_DeScTP->text().isEmpty());
            ASSERT_FALSE(s->ST_DESC_REL_CFDI->text().isEmpty());
            // What a narrowed field cuts is read whole in its tooltip.
            EXPECT_EQ(s->ST_DeScTP->toolTip(), s->ST_DeScTP->text());
            EXPECT_EQ(s->ST_DESC_REL_CFDI->toolTip(), s->ST_DESC_REL_CFDI->text());
            EXPECT_EQ(s->CBTIPO_PAGO->toolTip(), "TRANSFERENCIA");
            const QScrollArea* scroll = s->findChild<QScrollArea*>();
            EXPECT_LE(scroll->widget()->minimumSizeHint().width(), scroll->viewport()->width());
            EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
            EXPECT_LE(s->parentWidget()->width(), 1024);
            if (menuItem == "TFVENTADIRECTA" || menuItem == "TFNOTA_CREDITO_CFDI")
                s->parentWidget()->grab().save(
                    QDir(pictures).filePath(QString("%1_%2_abierta.png").arg(menuItem.toLower(), version)));
            s->parentWidget()->close();
            QApplication::processEvents();
        }
    }
}

// Under CFDI 3.3 a direct invoice to a customer whose use the 3.3 catalog lacks (S01) starts
// with P01, the SAT's "Por definir", and goes with it: saved, and taken by the 3.3 schema.
TEST_F(DemoCfdiSaveRefusals, UnderCfdi33AnInvoiceGoesWithTheUseToBeDefined)
{
    demo.dmod->PARAMS["VERSION"] = demo.dmod->PARAMS["VERSION_CFDI"] = "3.3";
    exec("UPDATE CLIENTES SET USO_CFDI_DEFAULT = 'S01' WHERE CLAVE = 2");
    auto* sale = screen<TFVENTADIRECTA>(*demo.main, "TFVENTADIRECTA");
    ASSERT_NE(sale, nullptr) << said().toStdString();
    demo_road::toCustomer2OnCredit(*sale);
    sale->RB_FACTURA->setChecked(true);
    EXPECT_EQ(sale->EDID_USOCFDI->text(), "P01");
    const QString invoices = "SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=1";
    const double before = demo.number(invoices);
    demo_road::sell(*sale, {"7501000000067"});
    QTest::keyClick(sale->ED_COD_BAR, Qt::Key_F12);
    ASSERT_EQ(demo.number(invoices), before + 1) << said().toStdString();
    const auto [serie, folio] = last(1);
    const QByteArray xml = stamped(1, serie, folio, "3.3");
    EXPECT_TRUE(xml.contains(" UsoCFDI=\"P01\"")) << xml.toStdString();
    EXPECT_TRUE(cfdichecker::passes(xml));
    sale->parentWidget()->close();
}

// The remarks typed stay on the screen through a save that stores nothing (a refusal of the header,
// a collection cancelled) and go with the document the next save stores; then the box is empty.
TEST_F(DemoCfdiSaveRefusals, TheRemarksTypedGoWithTheDocumentTheNextSaveStores)
{
    const auto collectWith = [](Qt::Key key) {
        demo_road::whenModal<TFCOBROVENTA>([key](TFCOBROVENTA* pay) {
            QTest::keyClicks(pay->EDIMPORTE, "100");
            QTest::keyClick(pay->EDIMPORTE, Qt::Key_Return);
            QTest::keyClick(pay, key);
        });
    };
    const struct {
        const char* menuItem;
        int tipoDoc;
        std::function<void(TFVENTASGRAL&)> spoil, mend;
    } cases[] = {
        {"TFNOTA_CREDITO_CFDI", 3, [](TFVENTASGRAL& s) { choose(s.CBTIPO_PAGO, "POR DEFINIR"); },
         [](TFVENTASGRAL& s) { choose(s.CBTIPO_PAGO, "EFECTIVO"); }},
        {"TFVENTADIRECTA", 1,
         [&](TFVENTASGRAL& s) {
             s.RB_FACTURA->setChecked(true);
             collectWith(Qt::Key_Escape);
         },
         [&](TFVENTASGRAL&) { collectWith(Qt::Key_F3); }},
    };
    const QString remarks = "ENTREGAR EN LA BODEGA 2";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.menuItem);
        auto* s = screen<TFVENTASGRAL>(*demo.main, c.menuItem);
        ASSERT_NE(s, nullptr) << said().toStdString();
        start(*s);
        aLine(*s);
        ASSERT_EQ(s->detailLines()->recordCount(), 1) << said().toStdString();
        QTest::keyClicks(s->ED_OBSERV, remarks);
        const QVariantMap document{{"TD", c.tipoDoc}, {"F", s->get_folio_salida()}};
        const QString stored = "SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=:TD AND FOLIO_SAL=:F";
        c.spoil(*s);
        QTest::keyClick(s->ED_COD_BAR, Qt::Key_F12);
        ASSERT_EQ(demo.number(stored, document), 0) << said().toStdString();
        EXPECT_EQ(s->ED_OBSERV->text(), remarks);
        c.mend(*s);
        QTest::keyClick(s->ED_COD_BAR, Qt::Key_F12);
        ASSERT_EQ(demo.number(stored, document), 1) << said().toStdString();
        EXPECT_EQ(readCommitted(demo.database(), "SELECT TRIM(OBSERV) FROM VENTA WHERE TIPO_DOC=:TD AND FOLIO_SAL=:F",
                                document)
                      .toString(),
                  remarks);
        EXPECT_TRUE(s->ED_OBSERV->text().isEmpty());
        s->parentWidget()->close();
        QApplication::processEvents();
    }
}

// On every CFDI document screen, a document to the general public saved after another asks for its
// global information at the save: closed without it, the save is refused before anything is stored
// or its counter moves; answered, the document is stored with it and its CFDI carries it. A note
// relates an invoice of its own customer: A-30 of customer 2, then A-31 of the general public.
TEST_F(DemoCfdiSaveRefusals, ADocumentToTheGeneralPublicAsksForItsGlobalInformationAtTheSave)
{
    const struct {
        const char* menuItem;
        int tipoDoc;
        const char* counter;
        bool related;
    } screens[] = {
        {"TFNOTA_CREDITO_CFDI", 3, "Z", true}, {"TFNOTA_CARGO_CFDI", 7, "S", true}, {"TFANTICIPOS_CFDI", 4, "A", false},
        {"TFPAGOS_CFDI_2", 10, "X", false},    {"TFTRASLADOS", 6, "P", false},
    };
    const QString month = QDate::currentDate().toString("MM"), year = QDate::currentDate().toString("yyyy");
    const QString ofThePublic = "6F2E8C1A-3B4D-4E5F-9A0B-000000000031";
    stampedInvoice(31, 1, ofThePublic);
    for (const auto& d : screens) {
        SCOPED_TRACE(d.menuItem);
        auto* s = screen<TFVENTASGRAL>(*demo.main, d.menuItem);
        ASSERT_NE(s, nullptr) << said().toStdString();
        const auto prepare = [&](const QString& uuid) {
            if (d.related)
                relate(*s, uuid);
            aLine(*s);
            if (auto* payment = qobject_cast<TFPAGOS_CFDI_2*>(s)) {
                payA30(100);
                addPayment(*payment, 100);
            }
        };
        start(*s);
        prepare(kUuid);
        QTest::keyClick(s->ED_COD_BAR, Qt::Key_F12);
        ASSERT_EQ(demo.number("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=:TD", {{"TD", d.tipoDoc}}), 1)
            << said().toStdString();

        s->CBCLI->setCurrentIndex(s->CBCLI->findText("PUBLICO EN GENERAL", Qt::MatchStartsWith));
        s->CBCLIExit();
        QTest::keyClick(s->EDFOLSAL, Qt::Key_F6);
        prepare(ofThePublic);
        const QVariantMap document{{"TD", d.tipoDoc}, {"F", s->get_folio_salida()}};
        const QString stored = "SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=:TD AND FOLIO_SAL=:F";
        const int folio = counter(d.counter);
        demo_road::whenModal<TFFAC_ELEC_EXTRADATA>([](TFFAC_ELEC_EXTRADATA* dialog) { dialog->reject(); });
        demo.messages.clear();
        QTest::keyClick(s->ED_COD_BAR, Qt::Key_F12);
        EXPECT_TRUE(said().contains("Error: FALTA LA INFORMACION GLOBAL DE LA FACTURA AL PUBLICO EN GENERAL"))
            << said().toStdString();
        EXPECT_EQ(demo.number(stored, document), 0);
        EXPECT_EQ(counter(d.counter), folio) << "no folio taken";

        demo_road::answerGlobalInformation();
        QTest::keyClick(s->ED_COD_BAR, Qt::Key_F12);
        ASSERT_EQ(demo.number(stored, document), 1) << said().toStdString();
        const auto [serie, number] = last(d.tipoDoc);
        const QString xml = QString::fromUtf8(stamped(d.tipoDoc, serie, number, "4.0", 1));
        EXPECT_TRUE(xml.contains(
            QString("<cfdi:InformacionGlobal Periodicidad=\"01\" Meses=\"%1\" Año=\"%2\"/>").arg(month, year)))
            << xml.toStdString();
        s->parentWidget()->close();
        QApplication::processEvents();
    }
}

// A cash invoice or credit note of milk and a cola whose "DESC" is 25, more than its price of
// 19.00, its discounts shown: the CFDI's build refuses the cola's discount, and that refusal is
// shown when F12 is pressed, before any collection dialog opens ("COBRO VENTA", or "PAGO DE
// CUENTA" with "COBRO_EFECTIVO"), so no cashier takes money for a sale that is not stored; nothing
// is stored and no counter moves. Once the discount is mended the same sale is collected and stored.
TEST_F(DemoCfdiSaveRefusals, WhatTheBuildRefusesIsRefusedBeforeTheCollectionDialogOpens)
{
    const struct {
        const char* menuItem;
        int tipoDoc;
        QVariant counter;  // the invoice series' id, else the folio letter
        bool cobroEfectivo;
    } cases[] = {
        {"TFVENTADIRECTA", 1, 1, false},     {"TFVENTADIR_MOD_PRE", 1, 1, false},
        {"TFVENTADIRECTA", 1, 1, true},      {"TFVENTADIR_MOD_PRE", 1, 1, true},
        {"TFNOTA_CREDITO_CFDI", 3, "Z", true},
    };
    const QString milk = "7501000000012", cola = "7501000000067";
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1, COBRO_EFECTIVO %2").arg(c.menuItem).arg(c.cobroEfectivo).toStdString());
        demo.dmod->PARAMS["COBRO_EFECTIVO"] = c.cobroEfectivo ? "1" : "0";
        auto* s = screen<TFVENTASGRAL>(*demo.main, c.menuItem);
        ASSERT_NE(s, nullptr) << said().toStdString();
        start(*s);
        if (c.tipoDoc == 3)
            relate(*s);
        else
            s->RB_FACTURA->setChecked(true);
        s->RB_CONTADO->setChecked(true);
        s->CHB_FAC_DESC->setChecked(true);
        for (const QString& cb : {milk, cola}) {
            QTest::keyClicks(s->ED_COD_BAR, cb);
            QTest::keyClick(s->ED_COD_BAR, Qt::Key_Return);
        }
        ASSERT_EQ(s->detailLines()->recordCount(), 2) << said().toStdString();
        const QVariantMap colaLine{{"F", s->get_folio_salida()}, {"CB", cola}};
        const QString discount = "UPDATE SAL_PROD SET IMPORTE_DESC_UNI=:D, PORC_DESC_UNI=:D/19*100 "
                                 "WHERE FOLIO=:F AND CB=:CB";
        exec(discount, {{"D", 25}, {"F", colaLine["F"]}, {"CB", cola}});
        const QVariantMap document{{"TD", c.tipoDoc}, {"F", s->get_folio_salida()}};
        const QString stored = "SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=:TD AND FOLIO_SAL=:F";
        const double payments = demo.number("SELECT COUNT(*) FROM PAGOS");
        const int folio = counter(c.counter);
        CashierAtTheDialogs cashier;
        demo.messages.clear();
        QTest::keyClick(s->ED_COD_BAR, Qt::Key_F12);
        EXPECT_TRUE(said().contains("NO ESTA ENTRE 0 Y SU IMPORTE")) << said().toStdString();
        EXPECT_EQ(cashier.opened, 0) << "the refusal comes before the collection";
        EXPECT_EQ(demo.number(stored, document), 0);
        EXPECT_EQ(demo.number("SELECT COUNT(*) FROM PAGOS"), payments);
        EXPECT_EQ(counter(c.counter), folio) << "no folio taken";

        exec(discount, {{"D", 1}, {"F", colaLine["F"]}, {"CB", cola}});
        demo.messages.clear();
        QTest::keyClick(s->ED_COD_BAR, Qt::Key_F12);
        EXPECT_EQ(cashier.opened, 1);
        EXPECT_EQ(demo.number(stored, document), 1) << said().toStdString();
        s->parentWidget()->close();
        QApplication::processEvents();
    }
    demo.dmod->PARAMS["COBRO_EFECTIVO"] = "0";
}

// Biscuits stored before their screen refused the rate, at an IEPS of 304 % (a 30.4 mistyped),
// sold on "VENTA DIRECTA" as a cash invoice with the IEPS apart: F12 refuses the sale naming the
// line, its rate and the rates the SAT's catalogue c_TasaOCuota holds, before the collection
// dialog, with no document, folio or stock taken; at 160 % the same sale is stored and its CFDI
// carries 1.600000. CFDI 4.0 and 3.3.
TEST_F(DemoCfdiSaveRefusals, AGoodStoredAtARateTheSatDoesNotListIsRefusedBeforeItsFolio)
{
    const QString refusal =
        "Error: EL TRASLADO IEPS Tasa 3.040000 DEL CONCEPTO 1 (GALLETAS SURTIDAS 500 G) NO ESTA EN EL CATALOGO "
        "c_TasaOCuota DEL SAT, QUE SOLO TIENE 0.000000, 0.030000, 0.060000, 0.070000, 0.080000, 0.090000, "
        "0.250000, 0.265000, 0.300000, 0.304000, 0.500000, 0.530000 O 1.600000: CORRIJA LA TASA DEL PRODUCTO";
    const QString rate = "UPDATE MATERIA SET PORC_IEPS=:P WHERE MATERIAL='GAL001'";
    const QString stock = "SELECT SUM(FINAL) FROM EXISTENCIA WHERE MATERIAL='GAL001'";
    for (const QString version : {"4.0", "3.3"}) {
        SCOPED_TRACE("CFDI " + version.toStdString());
        demo.dmod->PARAMS["VERSION"] = demo.dmod->PARAMS["VERSION_CFDI"] = version;
        exec(rate, {{"P", 304}});
        auto* s = screen<TFVENTASGRAL>(*demo.main, "TFVENTADIRECTA");
        ASSERT_NE(s, nullptr) << said().toStdString();
        start(*s);
        s->RB_FACTURA->setChecked(true);
        s->RB_CONTADO->setChecked(true);
        s->ChBdesglosarIEPS->setChecked(true);
        QTest::keyClicks(s->ED_COD_BAR, "7501000000050");
        QTest::keyClick(s->ED_COD_BAR, Qt::Key_Return);
        ASSERT_EQ(s->detailLines()->recordCount(), 1) << said().toStdString();
        const double units = demo.number(stock);
        const int documents = int(demo.number("SELECT COUNT(*) FROM VENTA"));
        const int folio = counter(1);
        CashierAtTheDialogs cashier;
        demo.messages.clear();
        QTest::keyClick(s->ED_COD_BAR, Qt::Key_F12);
        EXPECT_TRUE(said().contains(refusal)) << said().toStdString();
        EXPECT_EQ(cashier.opened, 0);
        EXPECT_EQ(demo.number("SELECT COUNT(*) FROM VENTA"), documents);
        EXPECT_EQ(counter(1), folio) << "no folio taken";
        EXPECT_EQ(demo.number(stock), units) << "no stock taken";

        exec(rate, {{"P", 160}});
        QTest::keyClick(s->ED_COD_BAR, Qt::Key_F12);
        EXPECT_EQ(cashier.opened, 1);
        const auto [serie, saved] = last(1);
        ASSERT_EQ(saved, folio + 1) << said().toStdString();
        EXPECT_EQ(demo.number(stock), units - 1);
        const QByteArray xml = stamped(1, serie, saved, version);
        EXPECT_TRUE(xml.contains("Impuesto=\"003\" TipoFactor=\"Tasa\" TasaOCuota=\"1.600000\"")) << xml.toStdString();
        EXPECT_TRUE(cfdichecker::passes(xml));
        s->parentWidget()->close();
        QApplication::processEvents();
    }
    exec(rate, {{"P", 8}});
    demo.dmod->PARAMS["VERSION"] = demo.dmod->PARAMS["VERSION_CFDI"] = "4.0";
}

// On "VENTA DIR PRECIO MOD" (price mode 1: the detail grid lists the lines as typed) an invoice of
// colas at 19.00 with its discounts shown: a "DESC" of 25 on one grid row is refused naming that
// row and its product, though the save stores equal lines as one (rows 1 and 2 of three colas
// go as one concept). Colas typed with "% DESC" 3, 2, 7 and 5 are stored (FAC_DET.CTRL) and sent
// (each concept's Descuento) in the order typed, not by their discounts.
TEST_F(DemoCfdiSaveRefusals, ARefusalNamesTheLineAsTheGridShowsItAndTheLinesGoAsTyped)
{
    const QString cola = "7501000000067";
    const auto typeColas = [&](TFVENTASGRAL& s, int count) {
        for (int i = 0; i < count; ++i) {
            QTest::keyClicks(s.ED_COD_BAR, cola);
            QTest::keyClick(s.ED_COD_BAR, Qt::Key_Return);
        }
        ASSERT_EQ(s.detailLines()->recordCount(), count) << said().toStdString();
    };
    const auto invoice = [&](TFVENTASGRAL& s) {
        start(s);
        s.RB_FACTURA->setChecked(true);
        s.RB_CONTADO->setChecked(true);
        s.CHB_FAC_DESC->setChecked(true);
    };
    const struct {
        int colas;
        int discountedRow;  // from 1
    } cases[] = {{2, 1}, {3, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1 colas, DESC 25 on row %2").arg(c.colas).arg(c.discountedRow).toStdString());
        auto* s = screen<TFVENTASGRAL>(*demo.main, "TFVENTADIR_MOD_PRE");
        ASSERT_NE(s, nullptr) << said().toStdString();
        invoice(*s);
        typeColas(*s, c.colas);
        demo_road::typeInCell(*s, c.discountedRow - 1, "DESC", 25);
        CashierAtTheDialogs cashier;
        demo.messages.clear();
        QTest::keyClick(s->ED_COD_BAR, Qt::Key_F12);
        EXPECT_TRUE(said().contains(
            QString("DEL CONCEPTO %1 (REFRESCO COLA 600 ML) NO ESTA ENTRE 0 Y SU IMPORTE").arg(c.discountedRow)))
            << said().toStdString();
        EXPECT_EQ(cashier.opened, 0);
        s->parentWidget()->close();
        QApplication::processEvents();
    }

    auto* s = screen<TFVENTASGRAL>(*demo.main, "TFVENTADIR_MOD_PRE");
    ASSERT_NE(s, nullptr) << said().toStdString();
    invoice(*s);
    const QList<double> typed{3, 2, 7, 5};
    typeColas(*s, int(typed.size()));
    for (int row = 0; row < typed.size(); ++row)
        demo_road::typeInCell(*s, row, "% DESC", typed[row]);
    CashierAtTheDialogs cashier;
    const int before = int(demo.number("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=1"));
    QTest::keyClick(s->ED_COD_BAR, Qt::Key_F12);
    ASSERT_EQ(demo.number("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=1"), before + 1) << said().toStdString();
    const auto [serie, folio] = last(1);
    QList<double> stored;
    auto conn = demo.dmod->newConnection();
    db::Query q;
    conn->SET_PROPERTIES(q);
    q.setSQL("SELECT PORC_DESC_UNI FROM FAC_DET WHERE TIPO_DOC=1 AND SERIE=:S AND FOLIO=:F ORDER BY CTRL");
    q.bind("S", serie).bind("F", folio).open();
    for (; !q.eof(); q.next())
        stored << q.field(0).asDouble();
    EXPECT_EQ(stored, typed);
    const QStringList sent = cfdichecker::sentDiscounts(stamped(1, serie, folio)).concepts;
    ASSERT_EQ(sent.size(), typed.size());
    for (int i = 0; i < typed.size(); ++i)
        for (int j = i + 1; j < typed.size(); ++j)
            EXPECT_EQ(sent[i].toDouble() < sent[j].toDouble(), typed[i] < typed[j])
                << "concepts " << i + 1 << " and " << j + 1 << ": " << sent.join(' ').toStdString();
    s->parentWidget()->close();
    QApplication::processEvents();
}

// A save's trial of the CFDI its document will get leaves nothing behind, whether the save is then
// refused or stored: no file in the working folder (nor its shared folder), and a transfer's Carta
// Porte that has no IdCCP yet keeps its row as it was (the stamping gives the id); only a stored
// document moves its counter. Under CFDI 3.3 a payment of an invoice whose payment method the
// system does not know is refused, as Pagos 1.0 wants each paid document's (MetodoDePagoDR), and
// goes out as the SAT's schema takes it once the invoice has one.
TEST_F(DemoCfdiSaveRefusals, ASavesTrialLeavesNothingBehind)
{
    const QString cartaPorte = "SELECT XML FROM FAC_ELEC_CARTAPORTE WHERE FOLIO_SALIDA=:F";
    const QString withoutId =
        storedCartaPorte().replace("IdCCP=\"CCC5B1D0-1A2B-4C3D-8E4F-5A6B7C8D9E0F\"", "IdCCP=\"0\"");
    const struct {
        const char* name;
        const char* menuItem;
        int tipoDoc;
        const char* counter;
        QString version;
        std::function<void(TFVENTASGRAL&)> prepare;
        QString refusal;  // empty: stored
    } cases[] = {
        {"pago 4.0", "TFPAGOS_CFDI_2", 10, "X", "4.0",
         [](TFVENTASGRAL& s) { addPayment(static_cast<TFPAGOS_CFDI_2&>(s)); }, {}},
        {"pago 4.0 con un saldo insoluto que no cuadra", "TFPAGOS_CFDI_2", 10, "X", "4.0",
         [this](TFVENTASGRAL& s) {
             addPayment(static_cast<TFPAGOS_CFDI_2&>(s));
             exec("UPDATE FAC_ELEC_PAGO_DET SET IMPSALDOINS=10 WHERE FOL_SAL=:F", {{"F", s.get_folio_salida()}});
         },
         "Error: EL SALDO INSOLUTO 10.00 DEL DOCUMENTO A-30 DEL PAGO 1 NO ES SU SALDO ANTERIOR"},
        {"pago 3.3 de una factura sin metodo de pago", "TFPAGOS_CFDI_2", 10, "X", "3.3",
         [](TFVENTASGRAL& s) {
             payA30();
             addPayment(static_cast<TFPAGOS_CFDI_2&>(s));
         },
         "Error: FALTA EL METODO DE PAGO DEL DOCUMENTO A-30 DEL PAGO 1: CAPTURE EN ADMINISTRAR COMPLEMENTOS PAGOS EL "
         "QUE TIENE SU CFDI (PUE O PPD)"},
        {"pago 3.3", "TFPAGOS_CFDI_2", 10, "X", "3.3",
         [this](TFVENTASGRAL& s) {
             exec("UPDATE VENTA SET FORMA_PAGO_CFDI='PPD' WHERE TIPO_DOC=1 AND SERIE='A' AND FOLIO=30");
             addPayment(static_cast<TFPAGOS_CFDI_2&>(s));
         },
         {}},
        {"traslado con carta porte sin IdCCP", "TFTRASLADOS", 6, "P", "4.0",
         [&](TFVENTASGRAL& s) {
             exec("INSERT INTO FAC_ELEC_CARTAPORTE (TRX_CP, FOLIO_SALIDA, TYPE_COMPLEMENTO, XML) "
                  "VALUES (:T, :F, 1, :X)",
                  {{"T", 9000 + s.get_folio_salida()}, {"F", s.get_folio_salida()}, {"X", withoutId}});
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        demo.dmod->PARAMS["VERSION"] = demo.dmod->PARAMS["VERSION_CFDI"] = c.version;
        auto* s = screen<TFVENTASGRAL>(*demo.main, c.menuItem);
        ASSERT_NE(s, nullptr) << said().toStdString();
        start(*s);
        aLine(*s);
        c.prepare(*s);
        const QVariantMap exitFolio{{"F", s->get_folio_salida()}};
        const QString complementBefore = readCommitted(demo.database(), cartaPorte, exitFolio).toString();
        const QStringList filesBefore = filesUnder(demo.dir.path());
        const int folio = counter(c.counter);
        demo.messages.clear();
        QTest::keyClick(s->ED_COD_BAR, Qt::Key_F12);
        const int stored = int(demo.number("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=:TD AND FOLIO_SAL=:F",
                                           {{"TD", c.tipoDoc}, {"F", exitFolio.value("F")}}));
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(stored, 1) << said().toStdString();
            EXPECT_EQ(counter(c.counter), folio + 1);
        } else {
            EXPECT_TRUE(said().contains(c.refusal)) << said().toStdString();
            EXPECT_EQ(stored, 0);
            EXPECT_EQ(counter(c.counter), folio) << "no folio taken";
        }
        EXPECT_EQ(readCommitted(demo.database(), cartaPorte, exitFolio).toString(), complementBefore);
        EXPECT_EQ(filesUnder(demo.dir.path()).join("\n").toStdString(), filesBefore.join("\n").toStdString());
        s->parentWidget()->close();
        QApplication::processEvents();
        if (stored == 1 && c.tipoDoc == 10) {
            const auto [serie, number] = last(10);
            const QByteArray xml = stamped(10, serie, number, c.version);
            EXPECT_TRUE(cfdichecker::passes(xml));
            if (c.version == "3.3") {
                EXPECT_TRUE(xml.contains("MetodoDePagoDR=\"PPD\"")) << xml.toStdString();
            }
        }
    }
}

// A refusal reads as one Spanish sentence that says what to do, with no routine's name, step label
// or trial folio in it; the error log (LOGS_ERRORS, module VENTASD) keeps the routines' words
// before it. Each case is saved (F12) on its screen: a credit note whose related CFDI is empty or
// names no stored CFDI, a transfer whose Carta Porte lacks its weights, and a note whose trial
// fails at its money rows (under the trial's negative folio); and a connection lost at those rows,
// as the screens show it.
TEST_F(DemoCfdiSaveRefusals, ARefusalSaysWhatToDoAndTheLogKeepsTheRoutinesWords)
{
    const QString related = "INSERT INTO FAC_ELEC_CFDI_REL (FOL_SAL, UUID_REL) VALUES (:F, :U)";
    const auto collected = [] {
        demo_road::whenModal<TFCOBROVENTA>([](TFCOBROVENTA* pay) { QTest::keyClick(pay, Qt::Key_F3); }, 100);
    };
    const QString unknown = "0F1E2D3C-4B5A-4968-8776-655443322110";
    const struct {
        const char* menuItem;
        std::function<void(TFVENTASGRAL&)> prepare;
        QString shown;   // what the user reads, whole
        QString logged;  // how the error log's row begins
    } cases[] = {
        {"TFNOTA_CREDITO_CFDI",
         [&](TFVENTASGRAL& s) {
             exec(related, {{"F", s.get_folio_salida()}, {"U", ""}});
             collected();
         },
         SaleSave::kNoRelatedCfdi, "Error UDPATE FOLIO VENTA," + SaleSave::kNoRelatedCfdi},
        {"TFNOTA_CREDITO_CFDI",
         [&](TFVENTASGRAL& s) {
             exec(related, {{"F", s.get_folio_salida()}, {"U", unknown}});
             collected();
         },
         SaleSave::kUnknownRelatedCfdi.arg(unknown),
         "Error UDPATE FOLIO VENTA," + SaleSave::kUnknownRelatedCfdi.arg(unknown)},
        {"TFTRASLADOS",
         [&](TFVENTASGRAL& s) {
             // A route of the demo's first truck and driver, which gives the Carta Porte no weights.
             exec("INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, TOTAL, FECHA, CLIENTE, STATUS, FAC_ALM, ORIGEN) "
                  "VALUES (1, 2, '0', 41, 57, CURRENT_TIMESTAMP, 2, 0, 'ALM1', 'N')");
             exec("INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, CB, NOMBRE, CANTIDAD, PRECIO, "
                  "IVA, FAC_ALM, CVE_UNIDAD, FACTOR_CONV) VALUES (1, 2, '0', 41, 1, 'LEC001', '7501000000012', "
                  "'LECHE ENTERA 1 L', 2, 28.5, 0, 'ALM1', 1, 1)");
             exec("INSERT INTO RUTA (ID_RUTA, ID_CHOFER, ID_VEHICULO) VALUES (78, 1, 1)");
             exec("INSERT INTO RUTA_DET (ID_RUTA, CIA, TIPO_DOC, SERIE, FOLIO, STATUS_RD) "
                  "VALUES (78, 1, 2, '0', 41, 0)");
             auto conn = demo.dmod->newConnection();
             TTRASLADOSERVICE::FILL_TRASLADO_Y_CARTAPORTE_FROM_RUTA(78, s.get_folio_salida(), "ALM1", *conn);
             TCON_DB::COMMIT(conn.get(), false);
         },
         TCartaPorteService::missing("PesoBrutoTotal EN LAS MERCANCIAS"),
         TCartaPorteService::missing("PesoBrutoTotal EN LAS MERCANCIAS")},
        {"TFNOTA_CREDITO_CFDI",
         [&](TFVENTASGRAL& s) {
             exec(related, {{"F", s.get_folio_salida()}, {"U", kUuid}});
             exec("CREATE EXCEPTION E_PAGO_FORZADO 'PAGO FORZADO'");
             exec("CREATE TRIGGER PAGO_FORZADO FOR PAGOS BEFORE INSERT AS BEGIN IF (NEW.FOLIO < 0) THEN "
                  "EXCEPTION E_PAGO_FORZADO; END");
             collected();
         },
         "", "INS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1: %2").arg(c.menuItem, c.logged).toStdString());
        auto* s = screen<TFVENTASGRAL>(*demo.main, c.menuItem);
        ASSERT_NE(s, nullptr) << said().toStdString();
        start(*s);
        aLine(*s);
        c.prepare(*s);
        const int logged = int(demo.number("SELECT COUNT(*) FROM LOGS_ERRORS WHERE MODULO='VENTASD'"));
        demo.messages.clear();
        QTest::keyClick(s->ED_COD_BAR, Qt::Key_F12);
        const QString row =
            readCommitted(demo.database(), "SELECT FIRST 1 ERROR_DESC FROM LOGS_ERRORS WHERE MODULO='VENTASD' "
                                           "ORDER BY ID_ERROR DESC")
                .toString();
        EXPECT_EQ(demo.number("SELECT COUNT(*) FROM LOGS_ERRORS WHERE MODULO='VENTASD'"), logged + 1);
        EXPECT_TRUE(row.startsWith(c.logged)) << row.toStdString();
        if (!c.shown.isEmpty()) {
            EXPECT_EQ(demo.messages, QStringList{c.shown});
        } else {
            // The trial's money rows: the engine's refusal alone; its step and negative folio in the log.
            ASSERT_EQ(demo.messages.size(), 1) << said().toStdString();
            EXPECT_TRUE(demo.messages.first().contains("PAGO FORZADO")) << said().toStdString();
            EXPECT_TRUE(row.contains(QRegularExpression("FOL:-\\d+.*E1:TVENTAD.INSERT_GRAL_FAC=")))
                << row.toStdString();
            exec("DROP TRIGGER PAGO_FORZADO");
            exec("DROP EXCEPTION E_PAGO_FORZADO");
        }
        for (const char* routine : {"TVENTAD", "C_TFVENTADIRECTA", "UDPATE", "FOL:-", "Error:Error", "E1:"})
            EXPECT_FALSE(said().contains(routine)) << said().toStdString();
        EXPECT_EQ(demo.number("SELECT COUNT(*) FROM VENTA WHERE FOLIO_SAL=:F", {{"F", s->get_folio_salida()}}), 0);
        s->parentWidget()->close();
        QApplication::processEvents();
    }

    // The server lost at the trial's money rows: the user reads that there is no connection and
    // to try again; the log keeps the step, the trial's folio and the engine's words.
    db::DbError lost(db::kNoServer, 0, {isc_att_shutdown}, "connection shutdown");
    lost.within("INS_PAGO CRED:TD_3 FOL:-187E1:TVENTAD.INSERT_GRAL_FAC=");
    EXPECT_EQ(db::describeError(lost), db::kNoServer);
    EXPECT_EQ(TERRORSDAO::textOf(lost),
              "INS_PAGO CRED:TD_3 FOL:-187E1:TVENTAD.INSERT_GRAL_FAC=" + db::kNoServer + " [connection shutdown]");
}
