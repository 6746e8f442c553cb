/*
 * Narrows the inherited payables window to its invoice page and adds a row there for fixing the
 * physical status of the current purchase. DsfacDataChange keeps that row in step with the grid:
 * it runs once at construction, after each model reset and on each change of current row. Fixing a
 * status passes the row's FOLIO and CVE_PROV with the chosen text to PurchaseVerification, then
 * calls the inherited SBFINDFACClick.
 */
#include "finance/ui/TFVERIFICACOMPRA.h"
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/TGridModel.h"
#include "platform/ui/UiMessages.h"
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>

namespace {

constexpr int kFacturas = 2;

}  // namespace

TFVERIFICACOMPRA::TFVERIFICACOMPRA(QWidget* parent) : TFCcuentasxpag(parent)
{
    setWindowTitle("VERIFICAR COMPRA");
    // Selected before the other tabs are hidden, because hiding the current tab would make Qt move
    // to another one.
    PAGES->setCurrentIndex(kFacturas);
    PAGES->setTabVisible(0, false);
    PAGES->setTabVisible(1, false);
    for (QWidget* w : std::initializer_list<QWidget*>{RGGENERAL->parentWidget(), CHBEXPORT, BitBtn2})
        w->hide();

    TDMod& run = TDMod::current();
    // Takes the inherited connection plus a function that opens further ones when called.
    verification_ = std::make_unique<PurchaseVerification>(connection(), [&run] { return run.newConnection(); });
    CBSTATUSCOMPRA = new QComboBox;
    CBSTATUSCOMPRA->addItems(verification_->LIST_D_STATUSCOMPRA().LIST_DATO);
    CBSTATUSCOMPRA->setCurrentIndex(0);
    STFOLIO = new QLabel;
    STFOLIO->setMinimumWidth(100);
    SBfixStatus = new QPushButton("FIJAR");
    SBfixStatus->setToolTip("FIJAR ESTATUS");
    auto* status = new QHBoxLayout;
    status->addWidget(new QLabel("FOLIO"));
    status->addWidget(STFOLIO);
    status->addWidget(new QLabel("ESTATUS"));
    status->addWidget(CBSTATUSCOMPRA);
    status->addWidget(SBfixStatus);
    status->addStretch();
    // The cast gives null for any other layout kind, so the invoice page must keep a box layout;
    // position 1 puts the row after its first item.
    qobject_cast<QBoxLayout*>(PAGES->widget(kFacturas)->layout())->insertLayout(1, status);

    // Needed besides the row signal below: a selection model that is reset drops its current row
    // without emitting anything.
    connect(GRID5, &QAbstractItemModel::modelReset, this, [this] { ui::guarded(this, [this] { DsfacDataChange(); }); });
    // Bound to the selection model in place now; giving DBGrid5 another model later would replace
    // it and lose this connection.
    connect(DBGrid5->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { ui::guarded(this, [this] { DsfacDataChange(); }); });
    connect(SBfixStatus, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { SBfixStatusClick(); }); });
    DsfacDataChange();
}

TFVERIFICACOMPRA::~TFVERIFICACOMPRA() = default;

bool TFVERIFICACOMPRA::pageChangeAllowed(int, int to) { return to == kFacturas; }

void TFVERIFICACOMPRA::DsfacDataChange()
{
    // Cleared before the row check, so an empty grid or no current row (row -1) leaves no old
    // folio and a disabled button.
    SBfixStatus->setEnabled(false);
    STFOLIO->clear();
    const int row = DBGrid5->currentIndex().row();
    if (GRID5->rowCount() == 0 || row < 0)
        return;
    STFOLIO->setText(GRID5->value(row, "FOLIO"));
    // Text that is not a number becomes 0 here, and 0 then decides both the button and the combo
    // entry.
    const int statusFisico = GRID5->value(row, "STATUS_FISICO").toInt();
    SBfixStatus->setEnabled(PurchaseVerification::canFix(statusFisico));
    sincronizar_cb_status(statusFisico);
}

void TFVERIFICACOMPRA::sincronizar_cb_status(int statusFisico)
{
    CBSTATUSCOMPRA->setCurrentIndex(verification_->statusIndex(statusFisico));
}

void TFVERIFICACOMPRA::SBfixStatusClick()
{
    const int row = DBGrid5->currentIndex().row();
    if (row < 0)
        return;
    ui::info(verification_->udpateStatus(GRID5->value(row, "FOLIO"), GRID5->value(row, "CVE_PROV"),
                                         CBSTATUSCOMPRA->currentText()),
             this);
    SBFINDFACClick();
}
