#include "DemoRoad.h"
#include "cfdi/Fixtures.h"
#include "core/base/TUTILS_DB.h"
#include "core/ui/grid/EditGridModel.h"
#include "einvoice_admin/ui/TFADMCOMPLEPAGOS.h"
#include "einvoice_admin/ui/TFPAGOS_CFDI_2.h"
#include "sales/rules/SaleFollowUps.h"
#include <QDateEdit>
#include <QListWidget>

namespace {

using demo_road::screen;

const QString kUuid = "6F2E8C1A-3B4D-4E5F-9A0B-1C2D3E4F5A6B";

// Stands in for the process monitor: no document of these tests gets that far.
class NoMonitor : public CfdiMonitor {
public:
    void run(TCON_DB&, const CfdiMonitorJob&) override {}
};

// The demo company as shipped, with invoice A-30 of 1,160.00 to customer 2 stamped and 300.00 of
// it paid; the complement editor picks a payment of 580.00 of it.
class DemoCfdiSaveRefusals : public ::testing::Test {
protected:
    void SetUp() override
    {
        SaleFollowUps::setMonitor(std::make_unique<NoMonitor>());
        exec("INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, TOTAL, FECHA, CLIENTE, STATUS, FAC_ALM, ORIGEN, "
             "FOLIO_SAL) VALUES (1, 1, 'A', 30, 1160, CURRENT_TIMESTAMP, 2, 0, 'ALM1', 'N', 700)");
        exec("INSERT INTO CARTERA (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, CLIENTE, IMPORTE, PAGADO, TIPO_PAGO) "
             "VALUES (1, 1, 'A', 30, 'ALM1', 2, 1160, 300, 1)");
        exec("INSERT INTO FAC_ELEC_DATOS (ID_TRAN, TIPO_CFDI, SERIE_CFDI, FOLIO_CFDI, STATUS, XML, "
             "SERIE_FOLIO_REMISION, FOLIO_REMISION, UUID, TOTAL) VALUES (1, 1, 'A', 30, 0, :X, 'A', 30, :U, 1160)",
             {{"U", kUuid}, {"X", QString::fromUtf8(kStamped40)}});
        TFADMCOMPLEPAGOS::setPaymentPicker([](QWidget*, const QList<tcomplemento_pago>&, bool, int, const QString&) {
            TPAGOS p;
            p.VCIA = 1;
            p.VTD_OR = 1;
            p.VSERIE_OR = "A";
            p.VFOLIO_OR = 30;
            p.VFECHA_MOV = QDateTime::currentDateTime();
            p.VFECHA_PAGO = p.VFECHA_MOV;
            p.VTIPO_PAGO = 4;
            p.VUUID = kUuid;
            p.VMONTO_ABONO = 580;
            TDMod::current().PAGOS = p;
        });
    }
    void TearDown() override
    {
        TFADMCOMPLEPAGOS::setPaymentPicker(nullptr);
        SaleFollowUps::setMonitor(nullptr);
    }

    void exec(const QString& sql, const QVariantMap& params = {}) { execCommitted(demo.database(), sql, params); }
    QString said() const { return demo.messages.join('|'); }
    // The number the document's counter gave last: a series id (an invoice's) or a folio letter.
    int counter(const QVariant& which) const
    {
        auto conn = demo.dmod->newConnection();
        return which.typeId() == QMetaType::Int ? TUTILS_DB::GET_FOLIO_FAC(which.toInt(), 0, *conn)
                                                : TUTILS_DB::GET_FOLIO(which.toString(), 0, *conn);
    }

    DemoSession demo;
};

// The payment of A-30 added to the payment document's complement, as its editor does.
void addPayment(TFPAGOS_CFDI_2& payment)
{
    onNextModal<TFADMCOMPLEPAGOS>([](TFADMCOMPLEPAGOS* editor) {
        editor->DTPAGO->setDate(QDate::currentDate());
        editor->IBQPAGOGEN->insert();
        editor->IBQPAGOGEN->setValue("FORMADEPAGO", "03");
        editor->IBQPAGOGEN->setValue("MONTO", 580);
        editor->IBQPAGOGEN->post();
        editor->BBFINDClick();
        editor->IBQDOCTOREL->post();
        editor->close();
    });
    payment.SpeedButton1->click();
}

void choose(QComboBox* box, const QString& text) { box->setCurrentIndex(box->findText(text)); }

}  // namespace

// On every screen that saves a CFDI document, what stamping would refuse of the header it saves is
// refused at the save, before anything is stored or its counter moves: the payment form against
// the payment method (PUE with 99, PPD with another), the payment use on a payment document,
// related CFDI without their relation type, and a foreign currency whose day has no rate above 0
// in the catalog, whatever rate was typed.
TEST_F(DemoCfdiSaveRefusals, EachDocumentScreenRefusesAtTheSaveWhatStampingWouldRefuse)
{
    const QString dayWithoutRate = "Error: NO HAY TIPO DE CAMBIO DE USD PARA EL ";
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
        s->CBCLI->setCurrentIndex(s->CBCLI->findText("COMERCIALIZADORA", Qt::MatchStartsWith));
        s->CBCLIExit();
        QTest::keyClick(s->EDFOLSAL, Qt::Key_F6);
        if (s->detailLines()->isEmpty()) {
            QTest::keyClicks(s->ED_COD_BAR, "7501000000067");
            QTest::keyClick(s->ED_COD_BAR, Qt::Key_Return);
        }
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
