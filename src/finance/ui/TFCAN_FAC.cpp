#include "finance/ui/TFCAN_FAC.h"
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/TGridModel.h"
#include "platform/ui/UiMessages.h"
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
const QString AMOUNT = "###,###,###.00";
constexpr int INVOICE = 1;
}  // namespace

TFCAN_FAC::TFCAN_FAC(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("CANCELACIÓN FACTURAS");
    TDMod& run = TDMod::current();
    conn_ = run.newConnection();
    cancellation_ = std::make_unique<InvoiceCancellation>(
        [&run] { return run.newConnection(); },
        InvoiceCancellation::Session{run.CIA, run.ALMACEN.GET_ALM(), run.ID_USER});

    IBQDIAS = new TGridModel(this);
    IBQDIAS->setColumns({{"FOLIO", "FACTURA", 70, {}},
                         {"SERIE", "SERIE FACTURA", 50, {}},
                         {"FECHA", "FECHA FACTURA", 130, {}},
                         {"CLIENTE", "CVE", 50, {}},
                         {"NOMBRE", "NOMBRE DEL CLIENTE", 220, {}},
                         {"IMPORTE", "IMPORTE FACTURA", 90, AMOUNT},
                         {"PAGADO", "ABONO", 90, AMOUNT},
                         {"DIF", "SALDO", 90, AMOUNT, true},
                         {"FECHA_VCTO", "VCTO", 90, {}},
                         {"DIAS", "DIAS TRANSCURRIDOS", 50, {}}});
    DBGrid5 = new QTableView;
    TGridModel::setUp(DBGrid5, IBQDIAS, false);
    DBGrid5->setSortingEnabled(false);
    BitBtn1 = new QPushButton("!CANCELACIÓN DE FACTURA¡");

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid5, 1);
    layout->addLayout(buttons);

    connect(DBGrid5, &QTableView::doubleClicked, this, [this] { ui::guarded(this, [this] { DBGrid5DblClick(); }); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { BitBtn1Click(); }); });
    FormCreate();
    resize(sizeHint());
}

TFCAN_FAC::~TFCAN_FAC() { IBQDIAS->releaseQuery(); }

void TFCAN_FAC::FormCreate()
{
    IBQDIAS->releaseQuery();
    TCON_DB::COMMIT(conn_.get(), false);
    InvoiceCancellation::openList(TDMod::current().CIA, rows_, *conn_);
    IBQDIAS->setQuery(&rows_);
}

void TFCAN_FAC::DBGrid5DblClick()
{
    const int row = DBGrid5->currentIndex().row();
    if (row < 0)
        return;
    const InvoiceCancellation::Invoice invoice = InvoiceCancellation::invoiceOf(IBQDIAS->row(row));
    // The document kind is the invoice's; its lines are services or goods by its invoice kind.
    TDMod::current().INI_FORM_DET(invoice.serie, invoice.folio, INVOICE, invoice.tipoFac);
}

void TFCAN_FAC::BitBtn1Click()
{
    const int row = DBGrid5->currentIndex().row();
    if (row < 0)
        return;
    const InvoiceCancellation::Invoice invoice = InvoiceCancellation::invoiceOf(IBQDIAS->row(row));
    if (!ui::confirm(InvoiceCancellation::question(invoice), this))
        return;
    const QString outcome = cancellation_->cancel(invoice);
    if (!outcome.isEmpty())
        ui::error(outcome, this);
    FormCreate();
}

void TFCAN_FAC::closeEvent(QCloseEvent* event)
{
    IBQDIAS->releaseQuery();
    rows_.close();
    ui::guarded(this, [this] { TCON_DB::COMMIT(conn_.get(), true); });
    Tfwingen2::closeEvent(event);
}
