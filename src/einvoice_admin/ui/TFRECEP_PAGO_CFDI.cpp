/*
 * Adds to the sale-entry screen a page with a customer's account state and the data of a payment.
 * The page's combo boxes are copies of those on the inherited form, and their positions are
 * matched against the same key lists. Button1Click runs the inherited step, puts currency and
 * payment form on their starting entries and shows the balance of the customer chosen on the page.
 * The customer search only moves that choice.
 */
#include "einvoice_admin/ui/TFRECEP_PAGO_CFDI.h"
#include "core/base/FormatFloat.h"
#include "core/base/TCON_DB.h"
#include "core/ui/TFWidgetFunctions.h"
#include "core/ui/TFindClientes.h"
#include "einvoice_admin/ui/CfdiSaleScreen.h"
#include "finance/rules/TCTAXCOB.h"
#include "platform/ui/UiMessages.h"
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>

namespace {

const QString kMascara = "$###,###,###.00";

// Copies the texts in order and nothing else, so entry i of the copy still corresponds to key i of
// the inherited list. Sorting or inserting entries in the copy would pair texts with the wrong
// keys, and later changes to the source are not followed.
void copyItems(const QComboBox* from, QComboBox* to)
{
    for (int i = 0; i < from->count(); ++i)
        to->addItem(from->itemText(i));
}

}  // namespace

TFRECEP_PAGO_CFDI::TFRECEP_PAGO_CFDI(QWidget* parent) : TFVENTASGRAL("TFRECEP_PAGO_CFDI", parent)
{
    setWindowTitle("RECEPCION PAGO Y CFDI");
    FormCreate();
}

void TFRECEP_PAGO_CFDI::FormCreate()
{
    TFVENTASGRAL::FormCreate();
    // The page is built after the base form because it copies the entries of CBCLI, CBTIPO_PAGO
    // and CB_MONEDA, which have to be filled by then.
    addLinesPage(*this, buildProcessPage(), "TSPROC");
}

QWidget* TFRECEP_PAGO_CFDI::buildProcessPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    CB_CLI2 = new QComboBox;
    CB_CLI2->setEditable(true);
    CB_CLI2->setMaximumWidth(320);
    copyItems(CBCLI, CB_CLI2);
    SpeedButton3 = new QPushButton("...");
    grid->addWidget(CB_CLI2, 0, 0);
    grid->addWidget(SpeedButton3, 0, 1);
    auto* saldo = new QGroupBox("ESTADO DE CUENTA");
    auto* saldoForm = new QFormLayout(saldo);
    LCARGOS = new QLabel;
    LABONOS = new QLabel;
    LSALDO = new QLabel;
    saldoForm->addRow("CARGOS", LCARGOS);
    saldoForm->addRow("ABONOS", LABONOS);
    saldoForm->addRow("SALDO", LSALDO);
    grid->addWidget(saldo, 1, 0, 1, 2);

    auto* pago = new QGroupBox("DATOS PAGO");
    auto* pagoForm = new QFormLayout(pago);
    DTPAGO = new QDateEdit(QDate::currentDate());
    DTPAGO->setDisplayFormat("dd/MM/yyyy");
    CBFP_2 = new QComboBox;
    copyItems(CBTIPO_PAGO, CBFP_2);
    CBMONEDA2 = new QComboBox;
    copyItems(CB_MONEDA, CBMONEDA2);
    edTipoCambio = new QLineEdit("1");
    EDPago = new QLineEdit("0.0");
    pagoForm->addRow("FECHA_PAGO", DTPAGO);
    pagoForm->addRow("FORMADEPAGO", CBFP_2);
    pagoForm->addRow("MONEDAP", CBMONEDA2);
    pagoForm->addRow("TIPO CAMBIO", edTipoCambio);
    pagoForm->addRow("MONTO", EDPago);
    grid->addWidget(pago, 0, 2, 2, 1);

    DBGrid2 = new QTableView;
    // A view does not own the model it is given, so the model gets the view as parent and is freed
    // with it.
    auto* columns = new QStandardItemModel(0, 6, DBGrid2);
    columns->setHorizontalHeaderLabels({"FECHA", "FACTURA", "SERIE", "IMPORTE", "ABONO", "SALDO"});
    DBGrid2->setModel(columns);
    DBGrid2->setEnabled(false);
    grid->addWidget(DBGrid2, 2, 0, 1, 3);
    grid->setColumnStretch(3, 1);
    connect(SpeedButton3, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { SpeedButton3Click(); }); });
    return page;
}

void TFRECEP_PAGO_CFDI::Button1Click()
{
    TFVENTASGRAL::Button1Click();
    // Walks keys and entries together up to the shorter of the two: keys "3", "0", "1" select
    // index 1. Without a key "0" the current entry stays.
    const auto selectKeyZero = [](QComboBox* box, const TLIST_DATOS_CVE& list) {
        for (int i = 0; i < list.LIST_CVE.size() && i < box->count(); ++i)
            if (list.LIST_CVE[i].trimmed() == "0")
                return box->setCurrentIndex(i);
    };
    selectKeyZero(CBMONEDA2, currencies());
    selectKeyZero(CBFP_2, paymentTypes());
    // The chosen text is turned back into its customer key through the inherited list; a result
    // that is not a number becomes 0.
    SHOW_SALDO(TFWidgetFunctions::GET_IDVALUE_OF_STR_LIST_FROM_TCOMBOBOX(CB_CLI2, "CLIENTE", customers()).toInt());
}

void TFRECEP_PAGO_CFDI::SHOW_SALDO(int cliente)
{
    TCTAXCOB cxc(*connection(), 1);
    // GET_SALDO_CLI returns the three figures through its last arguments, so the members keep the
    // unformatted amounts behind the labels.
    cxc.GET_SALDO_CLI(1, cliente, VCARGOS, VABONOS, VSALDO);
    TCON_DB::COMMIT(connection(), false);
    LCARGOS->setText(formatFloat(kMascara, VCARGOS));
    LABONOS->setText(formatFloat(kMascara, VABONOS));
    LSALDO->setText(formatFloat(kMascara, VSALDO));
}

void TFRECEP_PAGO_CFDI::SpeedButton3Click()
{
    TFindClientes search(*connection(), this);
    search.exec();
    TCON_DB::COMMIT(connection(), false);
    // Zero or less means the search was closed without choosing a customer, and the page stays as
    // it was.
    if (search.CLAVE_SEL <= 0)
        return;
    // The position in the key list is also the position in CB_CLI2; -1 means the customer found is
    // not among those loaded in this screen.
    const int index = int(customers().LIST_CVE.indexOf(QString::number(search.CLAVE_SEL)));
    if (index < 0)
        return ui::info("CLIENTE NO ENCONTRADO ...", this);
    // Only the selection moves here; SHOW_SALDO is not called, so the figures shown stay those of
    // the last customer queried.
    CB_CLI2->setCurrentIndex(index);
}
