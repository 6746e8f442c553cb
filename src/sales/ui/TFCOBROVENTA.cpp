/*
 * Collects payment lines against a debt until the sale can be accepted. The amounts and rules live
 * in pay_; the dialog turns clicks and keys into calls on it and then redraws the grid, the totals
 * and the accept button from its state. Before showing the dialog the caller supplies the payment
 * types, the sale kind and the debt, then calls ACTION_INI_dATA(). After acceptance, result()
 * holds the outcome.
 */
#include "sales/ui/TFCOBROVENTA.h"
#include "core/base/TCONVERS_.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/rules/TDMod.h"
#include "platform/ui/UiMessages.h"
#include "sales/rules/CashCollection.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Throws instead of handing out a null reference. The constructor uses it too, so the dialog
// cannot be built without a data module.
TDMod& dataModule()
{
    if (!TDMod::instance())
        throw AppError("No hay modulo de datos");
    return *TDMod::instance();
}

QLabel* amountLabel()
{
    auto* label = new QLabel("0");
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont f = label->font();
    f.setPointSize(13);
    f.setBold(true);
    label->setFont(f);
    label->setMinimumWidth(140);
    return label;
}

}  // namespace

TFCOBROVENTA::TFCOBROVENTA(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("COBRO VENTA");
    auto* layout = new QVBoxLayout(this);

    auto* entry = new QGridLayout;
    CBTIPO_PAGO = new QComboBox;
    EDIMPORTE = new QLineEdit;
    EDIMPORTE->setAlignment(Qt::AlignRight);
    // The filter sees Enter in the amount before the line edit does; eventFilter() uses it to add
    // a line.
    EDIMPORTE->installEventFilter(this);
    CHBANTICIPO = new QCheckBox("RECIBIR ANTICIPO");
    entry->addWidget(new QLabel("TIPO DE PAGO (F4)"), 0, 0);
    entry->addWidget(CBTIPO_PAGO, 0, 1);
    entry->addWidget(new QLabel("IMPORTE (F5)"), 1, 0);
    entry->addWidget(EDIMPORTE, 1, 1);
    entry->addWidget(CHBANTICIPO, 2, 1);
    layout->addLayout(entry);

    auto* buttons = new QHBoxLayout;
    BTNAGREGAR = new QPushButton("AGREGAR (F2)");
    BTNELIMINAR = new QPushButton("ELIMINAR (F7)");
    BTNACEPTAR = new QPushButton("ACEPTAR (F3)");
    for (QPushButton* b : {BTNAGREGAR, BTNELIMINAR, BTNACEPTAR}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    rows_ = new QStandardItemModel(0, 3, this);
    rows_->setHorizontalHeaderLabels({"ID", "TIPO DE PAGO", "IMPORTE"});
    SGPAGOS = new QTableView;
    SGPAGOS->setModel(rows_);
    SGPAGOS->setSelectionBehavior(QAbstractItemView::SelectRows);
    SGPAGOS->setSelectionMode(QAbstractItemView::SingleSelection);
    SGPAGOS->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SGPAGOS->verticalHeader()->hide();
    SGPAGOS->horizontalHeader()->setStretchLastSection(true);
    SGPAGOS->setColumnWidth(0, 50);
    SGPAGOS->setColumnWidth(1, 200);
    layout->addWidget(SGPAGOS);

    auto* totals = new QFormLayout;
    LTOTAL = amountLabel();
    LRECIBE = amountLabel();
    LADEUDO = amountLabel();
    LCAMBIO = amountLabel();
    totals->addRow("TOTAL", LTOTAL);
    totals->addRow("RECIBE", LRECIBE);
    totals->addRow("ADEUDO", LADEUDO);
    totals->addRow("CAMBIO", LCAMBIO);
    layout->addLayout(totals);

    FRAME_COMISION = new QFrame;
    FRAME_COMISION->setFrameShape(QFrame::StyledPanel);
    auto* commission = new QHBoxLayout(FRAME_COMISION);
    LCOMISION = new QLabel("COMISION   %0");
    ST_COMISION = amountLabel();
    commission->addWidget(LCOMISION);
    commission->addWidget(ST_COMISION);
    layout->addWidget(FRAME_COMISION);
    resize(480, 520);

    // Opening: nothing to collect yet, no lines, accepting off.
    CHBANTICIPO->setChecked(false);
    BTNACEPTAR->setEnabled(false);
    // Read once here, so a later change of the setting does not affect a dialog that is already
    // built.
    ALLOW_ADD_COMISION = TMANAGER_LIST::FIND_IN_LIST_TO_BOOLEAN(dataModule().PARAMS, "ALLOW_ADD_PORC_COBRO_BY_TP");
    FRAME_COMISION->setVisible(ALLOW_ADD_COMISION);
    UPDATE_TEXT();

    // currentIndexChanged also fires for changes made by code, so the commission follows a type
    // chosen by ACTION_INI_dATA(). activated below fires only for the user's choice, so only that
    // moves the focus to the amount.
    connect(CBTIPO_PAGO, &QComboBox::currentIndexChanged, this,
            [this] { ui::guarded(this, [this] { VALIDAR_COMISIONXCOBRO(); }); });
    connect(CBTIPO_PAGO, &QComboBox::activated, EDIMPORTE, [this] { EDIMPORTE->setFocus(); });
    // Only a credit sale enables this box. Ticking it opens the amount and the payment type for an
    // advance, and unticking locks them again; toggles made while it is disabled change nothing.
    connect(CHBANTICIPO, &QCheckBox::toggled, this, [this](bool on) {
        if (!CHBANTICIPO->isEnabled())
            return;
        EDIMPORTE->setEnabled(on);
        CBTIPO_PAGO->setEnabled(on);
    });
    connect(EDIMPORTE, &QLineEdit::textChanged, this, [this] { UPDATE_TEXT(); });
    connect(BTNAGREGAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { ACTION_ADD(); }); });
    connect(BTNELIMINAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { ACTION_DEL(); }); });
    connect(BTNACEPTAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { ACTION_ACEPTAR(); }); });
}

void TFCOBROVENTA::SET_TIPOVENTA(int VTIPOVENTA) { pay_.setSaleKind(VTIPOVENTA); }

void TFCOBROVENTA::setDeudaOr(double importeor) { pay_.setDebtBeforeCommission(importeor); }

// Updates the texts but not the accept button. ACTION_INI_dATA() evaluates that, so it has to come
// after the debt is set.
void TFCOBROVENTA::SET_DEUDA(double VIMPORTE)
{
    pay_.setDebt(VIMPORTE);
    LTOTAL->setText(CashCollection::format(VIMPORTE));
    UPDATE_TEXT();
}

void TFCOBROVENTA::ACTION_INI_dATA(const QString& ID_PAGO)
{
    // The position in LIST_CVE is used as the position in the combo, so both need the same order.
    // An unknown id gives -1 and leaves the current type as it is.
    const int index = LIST_D_TP.LIST_CVE.indexOf(ID_PAGO);
    if (index >= 0 && index < CBTIPO_PAGO->count())
        CBTIPO_PAGO->setCurrentIndex(index);
    HAB_BTN_ACEPTAR();
    const bool credit = pay_.credit();
    // A credit sale starts with an amount of 0 and with amount and type locked, since it needs no
    // payment unless an advance is taken.
    if (credit) {
        EDIMPORTE->setText("0");
        EDIMPORTE->setEnabled(false);
    }
    CHBANTICIPO->setEnabled(credit);
    CBTIPO_PAGO->setEnabled(!credit);
}

// Gives empty text when nothing is selected or the combo has more items than the id list.
QString TFCOBROVENTA::selectedTypeId() const
{
    const int index = CBTIPO_PAGO->currentIndex();
    return index >= 0 && index < LIST_D_TP.LIST_CVE.size() ? LIST_D_TP.LIST_CVE[index].trimmed() : QString();
}

// The setting holds a fraction, not a percentage. For type id 4 the key is COMISION_COBRO_TP_4,
// and a value of 0.05 appears in LCOMISION as %5.
double TFCOBROVENTA::GET_VALUES_PROCENTAJE_COBRO()
{
    return TCONVERS_::STRTOFLOAT_(
        TMANAGER_LIST::FIND_IN_LIST(dataModule().PARAMS, "COMISION_COBRO_TP_" + selectedTypeId()).trimmed());
}

void TFCOBROVENTA::VALIDAR_COMISIONXCOBRO()
{
    if (!ALLOW_ADD_COMISION)
        return;
    const double rate = GET_VALUES_PROCENTAJE_COBRO();
    LCOMISION->setText("COMISION   %" + TCONVERS_::FLOATTOSTR_(rate * 100));
    // The debt, commission and lines are all read back from pay_ after the rate is applied, so the
    // screen shows what it worked out rather than a second calculation made here.
    pay_.applyCommissionRate(rate);
    LTOTAL->setText(CashCollection::format(pay_.debt()));
    ST_COMISION->setText(CashCollection::format(pay_.commission()));
    FILL_GRID_FROM_LIST();
    UPDATE_TEXT();
    HAB_BTN_ACEPTAR();
}

void TFCOBROVENTA::ACTION_ADD()
{
    const int index = CBTIPO_PAGO->currentIndex();
    const qint16 id = qint16(TCONVERS_::STRTOINT_(selectedTypeId()));
    // If add() throws, the steps below are skipped and the typed amount stays in the field. On
    // success the field is cleared and keeps the focus for the next line.
    pay_.add(id, index >= 0 ? CBTIPO_PAGO->itemText(index) : QString(), CashCollection::readAmount(EDIMPORTE->text()));
    FILL_GRID_FROM_LIST();
    EDIMPORTE->clear();
    EDIMPORTE->setFocus();
    UPDATE_TEXT();
    HAB_BTN_ACEPTAR();
}

void TFCOBROVENTA::ACTION_DEL()
{
    const QModelIndex current = SGPAGOS->currentIndex();
    if (!current.isValid())
        return;
    // The grid row is used directly as the position in pay_. That holds because
    // FILL_GRID_FROM_LIST() writes the lines in their own order; sorting the grid would remove the
    // wrong line.
    pay_.remove(current.row());
    FILL_GRID_FROM_LIST();
    UPDATE_TEXT();
    HAB_BTN_ACEPTAR();
}

void TFCOBROVENTA::ACTION_ACEPTAR()
{
    // F3 calls this method without going through the button, so the disabled state has to be
    // checked here as well.
    if (!BTNACEPTAR->isEnabled())
        return;
    // The result is stored before accept() ends the dialog, so the caller finds it ready when
    // exec() returns.
    result_ = pay_.accept(dataModule().CAMBIO);
    accept();
}

void TFCOBROVENTA::HAB_BTN_ACEPTAR()
{
    BTNACEPTAR->setEnabled(pay_.canAccept());
    CHBANTICIPO->setEnabled(pay_.credit());
}

// Counts the amount still being typed towards the change, while RECIBE and ADEUDO cover only the
// lines already added. CAMBIO and ADEUDO exclude each other: a change of 20 shows 20 and a debt of
// 0, and a change of 0 or less shows 0 and what is owed.
void TFCOBROVENTA::UPDATE_TEXT()
{
    const double typed = CashCollection::readAmount(EDIMPORTE->text());
    LRECIBE->setText(CashCollection::format(pay_.paid()));
    const double change = pay_.change(typed);
    LCAMBIO->setText(change > 0 ? CashCollection::format(change) : "0");
    LADEUDO->setText(change > 0 ? "0" : CashCollection::format(pay_.owed()));
}

void TFCOBROVENTA::FILL_GRID_FROM_LIST()
{
    // The grid is rebuilt from pay_ each time, never edited in place. The model owns the items
    // appended to it and deletes them with the rows.
    rows_->removeRows(0, rows_->rowCount());
    for (const TDATA_PAGO& line : pay_.lines()) {
        auto* amount = new QStandardItem(CashCollection::format(line.importe));
        amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        rows_->appendRow({new QStandardItem(QString::number(line.ID_PAGO)), new QStandardItem(line.DESC_PAGO), amount});
    }
}

void TFCOBROVENTA::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A cash sale opens in the amount, so the first digits typed are not lost.
    if (pay_.credit())
        BTNACEPTAR->setFocus();
    else if (EDIMPORTE->isEnabled())
        EDIMPORTE->setFocus();
}

void TFCOBROVENTA::keyPressEvent(QKeyEvent* event)
{
    ui::guarded(this, [&] {
        switch (event->key()) {
        case Qt::Key_F2:
            ACTION_ADD();
            break;
        case Qt::Key_F3:
            ACTION_ACEPTAR();
            break;
        case Qt::Key_F4:
            CBTIPO_PAGO->setFocus();
            break;
        case Qt::Key_F5:
            EDIMPORTE->setFocus();
            break;
        case Qt::Key_F7:
            ACTION_DEL();
            break;
        default:
            // Other keys go to QDialog, which is what keeps Escape closing the dialog.
            QDialog::keyPressEvent(event);
        }
    });
}

bool TFCOBROVENTA::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == EDIMPORTE && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ui::guarded(this, [this] { ACTION_ADD(); });
            // This has to follow ACTION_ADD(), which puts the focus back on the amount. Once a
            // cash sale is covered, the focus moves on to the accept button instead.
            if (pay_.canAccept() && !pay_.credit())
                BTNACEPTAR->setFocus();
            // Enter is consumed even when adding the line failed, so neither the line edit nor the
            // dialog acts on it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
