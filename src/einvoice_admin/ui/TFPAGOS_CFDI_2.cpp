/*
 * Issues the payment document on top of the direct-sale screen, with currency and use fixed and an
 * added page that shows its payments read only. Starting a document loads its payments and adds
 * the "CFDIPAGO" line. LOAD_PAGOS fills the list of payment numbers and SHOW_PAGO shows the chosen
 * one through a single reused query. Payments are changed only in the complement editor, which
 * works on this screen's connection and is followed by a reload of the list.
 */
#include "einvoice_admin/ui/TFPAGOS_CFDI_2.h"
#include "cfdi/data/TCOMPLEMENTOPAGODAO.h"
#include "cfdi/rules/CfdiHeaderRefusals.h"
#include "core/base/KeptWork.h"
#include "core/base/TCON_DB.h"
#include "core/data/TCFDI3_3_CAT.h"
#include "core/rules/TDMod.h"
#include "einvoice_admin/rules/PaymentDocumentCheck.h"
#include "einvoice_admin/ui/CfdiSaleScreen.h"
#include "einvoice_admin/ui/TFADMCOMPLEPAGOS.h"
#include "platform/ui/UiMessages.h"
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

namespace {

// Each name serves as caption, as key of fields_ and as column read from the payment query, so it
// must match that query; its position decides its place in the grid.
const QStringList kPaymentFields = {"FOL_SAL",         "CTRL",           "FECHA_PAGO",   "FORMADEPAGO",
                                    "MONEDAP",         "TIPO_CAMBIO",    "MONTO",        "NUM_OPERACION",
                                    "RFCEMISORCTAORD", "NOMBANCOORDEXT", "CTAORDENANTE", "RFCEMISORCTABEN",
                                    "CTABENEFICIARIO", "TIPOCADPAGO",    "CERTPAGO",     "SELLOPAGO"};

}  // namespace

TFPAGOS_CFDI_2::TFPAGOS_CFDI_2(QWidget* parent) : TFVENTADIR_MOD_PRE("TFPAGOS_CFDI_2", parent)
{
    setWindowTitle("PAGOS CFDI 2");
    FormCreate();
}

// The derived destructor body runs before the base is destroyed, so the query is closed while the
// inherited connection still exists.
TFPAGOS_CFDI_2::~TFPAGOS_CFDI_2() { IBQPAGOGEN.close(); }

void TFPAGOS_CFDI_2::FormCreate()
{
    TFVENTADIR_MOD_PRE::FormCreate();
    hideSaleChoices(*this);
    cbformaPago->hide();
    LOAD_FOLIO();
    // The query is set up on this connection here, before SHOW_PAGO opens it for the first time.
    connection()->SET_PROPERTIES(IBQPAGOGEN);
    chooseCurrency("99");
    CB_MONEDA->setEnabled(false);
    CBTIPO_PAGO->setEnabled(false);
    EDTP->clear();
    ST_DeScTP->clear();
    EDID_USOCFDI->setText(cfdiheader::paymentUse(TDMod::current().PARAMS.value("VERSION")));
    SET_DESC_USOCFDI();
    EDID_USOCFDI->setEnabled(false);  // the SAT gives a payment no other use
    addLinesPage(*this, buildPaymentsPage(), "PAGOS");
}

QWidget* TFPAGOS_CFDI_2::buildPaymentsPage()
{
    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    LisTctrl = new QListWidget;
    LisTctrl->setMaximumWidth(90);
    layout->addWidget(LisTctrl, 0, 0, 9, 1);
    // Eight fields go in each pair of columns: index 10, "CTAORDENANTE", gets row 2 with its
    // caption in column 3 and its box in column 4. The sixteen names fill rows 0 to 7, which
    // leaves row 8 for the button.
    for (int i = 0; i < kPaymentFields.size(); ++i) {
        auto* box = new QLineEdit;
        box->setReadOnly(true);
        fields_.insert(kPaymentFields[i], box);
        layout->addWidget(new QLabel(kPaymentFields[i]), i % 8, 1 + (i / 8) * 2);
        layout->addWidget(box, i % 8, 2 + (i / 8) * 2);
    }
    SpeedButton1 = new QPushButton("ADMINISTRAR COMPLEMENTOS PAGOS");
    layout->addWidget(SpeedButton1, 8, 1, 1, 4);
    connect(LisTctrl, &QListWidget::currentTextChanged, this,
            [this](const QString& ctrl) { ui::guarded(this, [&] { SHOW_PAGO(ctrl.toInt()); }); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { SpeedButton1Click(); }); });
    return page;
}

void TFPAGOS_CFDI_2::GENERAR_VENTAYFOCUSONCB()
{
    TFVENTADIR_MOD_PRE::GENERAR_VENTAYFOCUSONCB();
    if (!ED_COD_BAR->isEnabled())
        return;  // no document was started
    LOAD_PAGOS();
    addProductByCode("CFDIPAGO");
}

void TFPAGOS_CFDI_2::BBSAVEClick()
{
    // A refusal is an exception that skips the inherited save, so this check has to stay first.
    PaymentDocumentCheck::refuseUnstampable(get_folio_salida(), TDMod::current().PARAMS.value("VERSION"),
                                            *connection());
    TFVENTADIR_MOD_PRE::BBSAVEClick();
}

void TFPAGOS_CFDI_2::LOAD_PAGOS()
{
    const TListMapString ctrls = TCOMPLEMENTOPAGODAO::GET_ALL_COMPL_PAGOS_CTRL(get_folio_salida(), *connection());
    TCON_DB::COMMIT(connection(), false);
    // Filling the list would fire currentTextChanged and query payments along the way. With the
    // signals blocked, the explicit SHOW_PAGO at the end does it once, with 0 when the folio has
    // no payments.
    QSignalBlocker block(LisTctrl);
    LisTctrl->clear();
    for (const TMapString& row : ctrls)
        LisTctrl->addItem(row.value("CTRL").trimmed());
    if (LisTctrl->count() > 0)
        LisTctrl->setCurrentRow(0);
    SHOW_PAGO(LisTctrl->count() > 0 ? LisTctrl->item(0)->text().toInt() : 0);
}

void TFPAGOS_CFDI_2::SHOW_PAGO(int ctrl)
{
    TCOMPLEMENTOPAGODAO::GET_PAGO_GEN(IBQPAGOGEN, get_folio_salida(), ctrl);
    // No row found, as expected for payment 0, blanks every box, so nothing of the previous
    // payment remains. The query is closed before the commit ends the read.
    for (auto it = fields_.cbegin(); it != fields_.cend(); ++it)
        it.value()->setText(IBQPAGOGEN.eof() ? QString() : IBQPAGOGEN.field(it.key()).asString().trimmed());
    IBQPAGOGEN.close();
    TCON_DB::COMMIT(connection(), false);
}

void TFPAGOS_CFDI_2::SpeedButton1Click()
{
    SpeedButton2->click();
    KeptWork rows(*connection());
    rows.begin();
    TFADMCOMPLEPAGOS editor(this);
    // The connection is handed over before FIND_PAGOS, which needs it to read the payments of this
    // folio.
    editor.SET_CONN(*connection());
    editor.FIND_PAGOS(get_folio_salida());
    editor.set_cliente(selectedCustomer());
    editor.exec();
    try {
        // WorkLost means the rows edited under rows.begin() are gone. The list is reloaded to
        // match the database, and the rethrow skips the commit and lets the caller report the
        // loss.
        rows.refuseIfLost();
    } catch (const WorkLost&) {
        LOAD_PAGOS();  // shows what is stored
        throw;
    }
    TCON_DB::COMMIT(connection(), false);
    LOAD_PAGOS();
}
