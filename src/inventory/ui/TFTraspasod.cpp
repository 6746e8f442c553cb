/*
 * Captures a warehouse transfer by product line, with quantities typed by hand or loaded from a
 * quotation or packing lists. SB_START_PROC resets the capture, ACEPTAR fixes the warehouses and
 * opens the line panel, the line actions change the transfer, and GUARDAR and IMPRIMIR finish it.
 * DirectTransfer holds the rules and the data; showLines and showState copy its lines and
 * permissions back to the widgets. Warehouses work in two modes: destinations either depend on the
 * chosen origin or, with validarAlmacenes, on the movement type.
 */
#include "inventory/ui/TFTraspasod.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/records/TDATA_GEN.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFindmaterial.h"
#include "core/ui/TGridModel.h"
#include "inventory/ui/TFROMANEOFIND.h"
#include "platform/ui/UiMessages.h"
#include "reports/print/TLOAD_REPORT.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>

namespace {

// Holds the one picker shared by all instances of the screen. Until setQuotationPicker replaces
// it, asking for a quotation throws an AppError. As a local static it is built on first use, so it
// can be set at any point of start-up.
TFTraspasod::QuotationPicker& quotationPicker()
{
    static TFTraspasod::QuotationPicker picker = [](QWidget*) -> int {
        throw AppError("Error: COTIZACIONES NO DISPONIBLES");
    };
    return picker;
}

}  // namespace

// Also affects screens already open, because SBADDFOLIOS_CLICK fetches the picker at each click.
void TFTraspasod::setQuotationPicker(QuotationPicker picker) { quotationPicker() = std::move(picker); }

TFTraspasod::TFTraspasod(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("TRASPASO DE CAJAS");
    transfer_ = std::make_unique<DirectTransfer>(TDMod::current());

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    layout->addLayout(top);
    auto* choices = new QFormLayout;
    top->addLayout(choices, 1);
    DBLBALMA = new QComboBox;
    DBLBALMA2 = new QComboBox;
    choices->addRow("ALMACEN ORIGEN", DBLBALMA);
    choices->addRow("ALMACEN DESTINO", DBLBALMA2);
    auto* capture = new QHBoxLayout;
    chblasttrx = new QCheckBox("Ultima captura");
    EdLastTrx = new QLineEdit;
    EdLastTrx->setEnabled(false);
    BBACEPTAR = new QPushButton("Aceptar");
    capture->addWidget(chblasttrx);
    capture->addWidget(EdLastTrx);
    capture->addWidget(BBACEPTAR);
    choices->addRow(QString(), capture);

    auto* side = new QVBoxLayout;
    top->addLayout(side);
    RGTM = new QGroupBox("TIPO MOVIMIENTO");
    auto* items = new QHBoxLayout(RGTM);
    RGTM_ITEMS = new QButtonGroup(this);
    // The button ids are the values VALIDAR_ALMACENES hands to the transfer: 0 for SALIDA, 1 for
    // ENTRADA.
    for (const auto& [id, caption] : {std::pair{0, "SALIDA"}, std::pair{1, "ENTRADA"}}) {
        auto* radio = new QRadioButton(caption);
        RGTM_ITEMS->addButton(radio, id);
        items->addWidget(radio);
    }
    RGTM_ITEMS->button(0)->setChecked(true);
    side->addWidget(RGTM);
    auto* tools = new QHBoxLayout;
    SB_START = new QToolButton;
    SB_START->setText("NUEVO");
    SBADDFOLIOS = new QToolButton;
    SBADDFOLIOS->setText("COTIZACION");
    Button1 = new QPushButton("ROMANEO");
    tools->addWidget(SB_START);
    tools->addWidget(SBADDFOLIOS);
    tools->addWidget(Button1);
    side->addLayout(tools);
    auto* folio = new QHBoxLayout;
    Label4 = new QLabel;
    LFOL = new QLabel;
    QFont big = font();
    big.setPointSize(14);
    big.setBold(true);
    Label4->setFont(big);
    LFOL->setFont(big);
    folio->addWidget(Label4);
    folio->addWidget(LFOL);
    side->addLayout(folio);

    LinePanel = new QWidget;
    auto* line = new QHBoxLayout(LinePanel);
    line->setContentsMargins(0, 0, 0, 0);
    edcb = new QLineEdit;
    edcb->installEventFilter(this);
    LPRODUCTO = new QLabel;
    LUNIDAD = new QLabel;
    LFACTOR = new QLabel;
    Edit1 = new QLineEdit("1");
    EDCANTIDAD = new QLineEdit("0.0");
    BBADD = new QPushButton("Agregar");
    BBDEL = new QPushButton("Eliminar");
    line->addWidget(new QLabel("CODIGO"));
    line->addWidget(edcb);
    line->addWidget(LPRODUCTO, 1);
    line->addWidget(LUNIDAD);
    line->addWidget(LFACTOR);
    line->addWidget(new QLabel("CAJAS"));
    line->addWidget(Edit1);
    line->addWidget(new QLabel("CANTIDAD"));
    line->addWidget(EDCANTIDAD);
    line->addWidget(BBADD);
    line->addWidget(BBDEL);
    LUNIDAD->setMinimumWidth(110);
    LFACTOR->setMinimumWidth(40);
    Edit1->setMaximumWidth(50);
    EDCANTIDAD->setMaximumWidth(80);
    layout->addWidget(LinePanel);

    DBGrid1 = new QTableView;
    grid_ = new TGridModel(this);
    grid_->setColumns({{"ID_MATERIAL", "PRODUCTO", 100, {}},
                       {"NOMBRE", "NOMBRE DEL PRODUCTO", 320, {}},
                       {"N_CAJAS", "CAJAS", 70, {}},
                       {"DESC_UNIDAD", "UNIDAD", 110, {}},
                       {"KGS", "CANTIDAD", 90, {}}});
    TGridModel::setUp(DBGrid1, grid_, false);
    layout->addWidget(DBGrid1, 1);

    auto* bottom = new QHBoxLayout;
    EDOBS = new QLineEdit;
    CBTICKET = new QCheckBox("TICKET");
    BBSAVE = new QPushButton("GUARDAR");
    BBprint = new QPushButton("Imprimir");
    bottom->addWidget(new QLabel("OBSERVACIONES"));
    bottom->addWidget(EDOBS, 1);
    bottom->addWidget(CBTICKET);
    bottom->addWidget(BBSAVE);
    bottom->addWidget(BBprint);
    layout->addLayout(bottom);

    RGTM->setVisible(transfer_->validarAlmacenes());
    // When only exits are allowed, SALIDA is forced and the group locked, so the id can never
    // become 1.
    if (transfer_->onlyExit()) {
        RGTM_ITEMS->button(0)->setChecked(true);
        RGTM->setEnabled(false);
    }
    fillWarehouses();

    // Turns a member function into a slot run through ui::guarded. The lambda takes no arguments,
    // so the same wrapper fits signals that carry an index, an id or a checked flag.
    auto slot = [this](auto work) { return [this, work] { ui::guarded(this, [this, work] { (this->*work)(); }); }; };
    // activated fires only on a user's choice, unlike currentIndexChanged, so refilling the combo
    // in fillWarehouses does not call chooseOrigin a second time.
    connect(DBLBALMA, &QComboBox::activated, this, slot(&TFTraspasod::chooseOrigin));
    connect(RGTM_ITEMS, &QButtonGroup::idClicked, this, slot(&TFTraspasod::VALIDAR_ALMACENES));
    connect(chblasttrx, &QCheckBox::toggled, this, slot(&TFTraspasod::ULTIMA_CAPTURA));
    connect(BBACEPTAR, &QPushButton::clicked, this, slot(&TFTraspasod::ACEPTAR));
    connect(SB_START, &QToolButton::clicked, this, slot(&TFTraspasod::SB_START_PROC));
    connect(SBADDFOLIOS, &QToolButton::clicked, this, slot(&TFTraspasod::SBADDFOLIOS_CLICK));
    connect(Button1, &QPushButton::clicked, this, slot(&TFTraspasod::ROMANEO));
    connect(BBADD, &QPushButton::clicked, this, slot(&TFTraspasod::AGREGAR));
    connect(BBDEL, &QPushButton::clicked, this, slot(&TFTraspasod::ELIMINAR));
    connect(BBSAVE, &QPushButton::clicked, this, slot(&TFTraspasod::GUARDAR));
    connect(BBprint, &QPushButton::clicked, this, slot(&TFTraspasod::IMPRIMIR));
    // A new screen begins in the same state that NUEVO gives; this needs every widget and the grid
    // to exist already.
    SB_START_PROC();
}

TFTraspasod::~TFTraspasod() = default;

bool TFTraspasod::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edcb && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // With a code in the edit this selects that product, and with an empty edit it opens
            // the search dialog. The key is consumed either way.
            ui::guarded(this, [this] { chooseProduct(); });
            return true;
        }
    }
    return Tfwingen2::eventFilter(watched, event);
}

// Reloads both combos for the current mode. With validarAlmacenes the destinations are loaded
// here; otherwise chooseOrigin loads them, since it must first tell the transfer which origin is
// selected.
void TFTraspasod::fillWarehouses()
{
    DBLBALMA->clear();
    for (const auto& w : transfer_->origins())
        DBLBALMA->addItem(w.DESCRIPCION, w.CLAVE);
    if (transfer_->validarAlmacenes()) {
        DBLBALMA2->clear();
        for (const auto& w : transfer_->destinations())
            DBLBALMA2->addItem(w.DESCRIPCION, w.CLAVE);
    } else {
        chooseOrigin();
    }
    Label4->setText(transfer_->modeCaption());
    setWindowTitle(transfer_->windowCaption());
}

void TFTraspasod::VALIDAR_ALMACENES()
{
    // The movement type must be set before the refill, which asks the transfer for its origins and
    // destinations again.
    transfer_->VALIDAR_ALMACENES(RGTM_ITEMS->checkedId());
    fillWarehouses();
}

void TFTraspasod::chooseOrigin()
{
    // In this mode the destinations do not follow the origin, so a new origin must not replace the
    // list or the user's choice in it.
    if (transfer_->validarAlmacenes())
        return;
    transfer_->setOrigin(DBLBALMA->currentData().toString());
    DBLBALMA2->clear();
    for (const auto& w : transfer_->destinations())
        DBLBALMA2->addItem(w.DESCRIPCION, w.CLAVE);
    // Selects the last destination, for example index 3 of four, or -1 when the list is empty.
    DBLBALMA2->setCurrentIndex(DBLBALMA2->count() - 1);
    Label4->setText(transfer_->modeCaption());
    setWindowTitle(transfer_->windowCaption());
}

void TFTraspasod::SB_START_PROC()
{
    // The transfer is reset first because the product, number and button states below are read
    // back from it.
    transfer_->start();
    EdLastTrx->setText(QString::number(transfer_->TRX_GEN()));
    // If the box was ticked, this emits toggled and runs ULTIMA_CAPTURA, which writes EdLastTrx
    // again with the value for an unticked box.
    chblasttrx->setChecked(false);
    LFOL->clear();
    EDOBS->clear();
    showProduct();
    LinePanel->hide();
    grid_->clear();
    // lines_ is emptied along with the grid, since ELIMINAR uses the grid's row as an index into
    // it.
    lines_.clear();
    showState();
}

void TFTraspasod::ULTIMA_CAPTURA()
{
    EdLastTrx->setEnabled(chblasttrx->isChecked());
    // The tick decides which number the transfer returns, so the edit is rewritten when the box is
    // cleared as well as when it is ticked.
    EdLastTrx->setText(QString::number(transfer_->lastCapture(chblasttrx->isChecked())));
}

void TFTraspasod::ACEPTAR()
{
    // With the box ticked the typed number is used: " 125 " gives 125, and text that is not a
    // number gives 0. Otherwise the transfer's own initial number is taken and the edit is
    // ignored.
    const int trx = chblasttrx->isChecked() ? EdLastTrx->text().trimmed().toInt() : transfer_->TRX_INICIAL();
    const QString message =
        transfer_->accept(trx, DBLBALMA->currentData().toString(), DBLBALMA2->currentData().toString());
    LFOL->setText(QString::number(transfer_->folio()));
    // The message is only information: the line panel opens after it all the same. If accept
    // throws instead, nothing below runs and the panel stays as it was.
    if (!message.isEmpty())
        ui::info(message, this);
    LinePanel->show();
    // The lines are read back from the transfer, not assumed to be empty, because a previous
    // capture may have been asked for.
    showLines();
    showState();
}

void TFTraspasod::chooseProduct()
{
    const QString cb = edcb->text().trimmed();
    if (!cb.isEmpty()) {
        transfer_->selectProduct(cb);
    } else {
        TFindmaterial find(this);
        // Cancelling, or accepting without a warehouse key, leaves the product chosen earlier in
        // place.
        if (find.exec() == QDialog::Accepted && !find.selected().CVE_ALM.isEmpty())
            transfer_->setProduct(find.selected());
    }
    showProduct();
}

void TFTraspasod::showProduct()
{
    const TMATERIA& p = transfer_->product();
    LPRODUCTO->setText(p.NOMBRE);
    LUNIDAD->setText(p.UNIDAD);
    // Without a product the factor is left blank, so that no number appears beside an empty name.
    LFACTOR->setText(p.MATERIAL.isEmpty() ? QString() : QString::number(p.FAC_CONV));
}

void TFTraspasod::AGREGAR()
{
    // Both texts go to the transfer as typed, quantity first and boxes second. The edits are not
    // cleared, so their values stay for the next line.
    transfer_->add(EDCANTIDAD->text(), Edit1->text());
    showLines();
}

void TFTraspasod::ELIMINAR()
{
    // The row is -1 when no cell is current. A valid row finds its line because showLines builds
    // the grid rows and lines_ in the same order.
    const int row = DBGrid1->currentIndex().row();
    if (row < 0 || row >= lines_.size())
        return;
    if (!ui::confirm("¿Estas seguro de eliminar estas cajas?", this))
        return;
    transfer_->remove(lines_[row]);
    showLines();
}

void TFTraspasod::SBADDFOLIOS_CLICK()
{
    const int picked = quotationPicker()(this);
    // Zero or a negative number means no quotation was picked, and the transfer stays untouched.
    if (picked <= 0)
        return;
    transfer_->addQuotation(picked);
    showLines();
}

void TFTraspasod::ROMANEO()
{
    // Asked before the dialog opens, so the user does not select packing lists that would then be
    // refused.
    if (const QString refusal = transfer_->romaneoRefusal(); !refusal.isEmpty()) {
        ui::info(refusal, this);
        return;
    }
    TDMod& dm = TDMod::current();
    TFROMANEOFIND find(this);
    // The search uses the warehouse held in dm.ALMACEN, not the origin selected in DBLBALMA.
    find.SETIDALMCEN(dm.ALMACEN.GET_ALM());
    find.exec();
    // The selection comes through the shared dm.ROMANEOS_SELECCIONADOS and is read only after the
    // dialog closes.
    const QString message = transfer_->loadPackingLists(dm.ROMANEOS_SELECCIONADOS);
    showLines();
    showState();
    // Shown last, so the loaded lines and the new button states are already on screen behind the
    // message.
    if (!message.isEmpty())
        ui::info(message, this);
}

void TFTraspasod::GUARDAR()
{
    QString warning;
    try {
        warning = transfer_->save(EDOBS->text());
    } catch (...) {
        // A failed save may still have changed what the transfer allows, so the buttons are
        // refreshed before the same exception goes on to ui::guarded.
        showState();
        throw;
    }
    // The folio is read again after saving, so the label shows the transfer's current one. A
    // warning does not stop this refresh; it is displayed afterwards.
    LFOL->setText(QString::number(transfer_->folio()));
    showLines();
    showState();
    if (!warning.isEmpty())
        ui::error(warning, this);
}

void TFTraspasod::IMPRIMIR()
{
    TDMod& dm = TDMod::current();
    TDATA_GEN datos;
    datos.FOL = transfer_->folio();
    datos.NOM_CIA = TMANAGER_LIST::FIND_IN_LIST(dm.PARAMS, "NOM_SYS", true);
    datos.PARAMS_S = &dm.PARAMS;
    // The report runs on its own connection. printing owns it and datos.CONN only borrows the
    // pointer, so printing must outlive the report call and the commit.
    std::unique_ptr<TCON_DB> printing = dm.newConnection();
    datos.CONN = printing.get();
    const QString answer =
        TLOAD_REPORT().CHOOSE_SIMPLE_REPORT(CBTICKET->isChecked() ? "TFqrtraspasoTICKET" : "TFQRTRASPASO2", 0, datos);
    TCON_DB::COMMIT(printing.get(), true);
    // An empty answer and "OK" both count as success and stay silent; other text is shown to the
    // user.
    if (!answer.isEmpty() && answer != "OK")
        ui::info(answer, this);
}

void TFTraspasod::showLines()
{
    // lines_ is the copy ELIMINAR picks from, so it must be replaced together with the grid rows.
    // Call this after each change to the transfer's lines.
    lines_ = transfer_->lines();
    TListMapString rows;
    for (const auto& l : lines_)
        rows << TMapString{{"ID_MATERIAL", l.ID_MATERIAL},
                           {"NOMBRE", l.NOMBRE},
                           {"N_CAJAS", QString::number(l.N_CAJAS)},
                           {"DESC_UNIDAD", l.DESC_UNIDAD},
                           {"KGS", QString::number(l.KGS)}};
    grid_->setRows(rows);
}

// Sets the buttons and choices from the transfer's own answers, so it has to run after any step
// that can change them. Once accepted, the warehouses and capture number stay locked until NUEVO
// starts over; SB_START itself is never disabled here.
void TFTraspasod::showState()
{
    const bool accepted = transfer_->accepted();
    DBLBALMA->setEnabled(!accepted);
    DBLBALMA2->setEnabled(!accepted);
    BBACEPTAR->setEnabled(!accepted);
    chblasttrx->setEnabled(!accepted);
    // Needs both conditions: a capture not yet accepted and the box ticked. Otherwise the number
    // is the transfer's and not for typing.
    EdLastTrx->setEnabled(!accepted && chblasttrx->isChecked());
    SBADDFOLIOS->setEnabled(transfer_->canQuote());
    Button1->setEnabled(transfer_->canQuote());
    BBADD->setEnabled(transfer_->canAdd());
    BBDEL->setEnabled(transfer_->canAdd());
    BBSAVE->setEnabled(transfer_->canSave());
    BBprint->setEnabled(transfer_->canPrint());
}
