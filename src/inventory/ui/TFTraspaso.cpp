/*
 * Runs a barcode-driven transfer of boxes from one warehouse to another. Choosing an origin fills
 * the destinations, ACEPTAR fixes the warehouses and unlocks scanning, then scanCode or
 * captureDirect adds boxes until GUARDAR stores them. The folio, counts, weight and box list live
 * in scan_, and the widgets are repainted from it after each step. Two buttons also carry state: a
 * disabled BBACEPTAR means the choices were already submitted, and an enabled BBSAVE means boxes
 * may still be added.
 */
#include "inventory/ui/TFTraspaso.h"
#include "core/rules/TDMod.h"
#include "inventory/ui/TFCAP_CAJA.h"
#include "platform/ui/UiMessages.h"
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

// Only the font is taken from parent. The label itself starts without an owner and gets one when a
// panel's layout adds it.
QLabel* bigLabel(QWidget* parent)
{
    auto* label = new QLabel;
    QFont big = parent->font();
    big.setPointSize(14);
    big.setBold(true);
    label->setFont(big);
    return label;
}

}  // namespace

TFTraspaso::TFTraspaso(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("TRASPASO DE CAJAS");
    scan_ = std::make_unique<BoxTransferScan>(TDMod::current());

    auto* layout = new QVBoxLayout(this);
    auto* choices = new QFormLayout;
    layout->addLayout(choices);
    DBLBALMA = new QComboBox;
    DBLBPROD = new QComboBox;
    DBLBALMA2 = new QComboBox;
    BBACEPTAR = new QPushButton("Aceptar");
    choices->addRow("ALMACEN ORIGEN", DBLBALMA);
    choices->addRow("PRODUCTOR", DBLBPROD);
    choices->addRow("ALMACEN DESTINO", DBLBALMA2);
    choices->addRow(QString(), BBACEPTAR);

    Panel2 = new QWidget;
    Panel2->setObjectName("Panel2");
    auto* folio = new QHBoxLayout(Panel2);
    Label4 = bigLabel(this);
    LFOL = bigLabel(this);
    LN_CAJAS = bigLabel(this);
    folio->addWidget(Label4);
    folio->addWidget(LFOL);
    folio->addStretch();
    folio->addWidget(new QLabel("CAJAS"));
    folio->addWidget(LN_CAJAS);
    layout->addWidget(Panel2);

    Panel3 = new QWidget;
    Panel3->setObjectName("Panel3");
    auto* code = new QFormLayout(Panel3);
    EDCB = new QLineEdit;
    // The filter catches Enter before the edit handles it, which is how a typed or scanned code
    // reaches scanCode.
    EDCB->installEventFilter(this);
    LPRODUCTO = bigLabel(this);
    LCVE = new QLabel;
    LPESO = bigLabel(this);
    code->addRow("COD. BARRAS", EDCB);
    code->addRow("PRODUCTO", LPRODUCTO);
    code->addRow("CVE", LCVE);
    code->addRow("PESO", LPESO);
    layout->addWidget(Panel3);

    Panel4 = new QWidget;
    Panel4->setObjectName("Panel4");
    auto* list = new QVBoxLayout(Panel4);
    LBcajas = new QListWidget;
    list->addWidget(LBcajas, 1);
    auto* bottom = new QHBoxLayout;
    list->addLayout(bottom);
    Label9 = new QLabel("<a href=\"#\">INGRESAR CAJA DIRECTA</a>");
    BBSAVE = new QPushButton("GUARDAR");
    BBprint = new QPushButton("Imprimir");
    BBprint->hide();
    BBSAVE->setEnabled(false);
    bottom->addWidget(Label9);
    bottom->addStretch();
    bottom->addWidget(BBSAVE);
    bottom->addWidget(BBprint);
    layout->addWidget(Panel4, 1);
    // LPRODUCTO also tells why there is no scan, so it stays in sight before accepting.
    for (QWidget* panel : {Panel2, Panel4})
        panel->hide();
    EDCB->setEnabled(false);

    // origins_ keeps the same order as the DBLBALMA items, so chooseOrigin can use the combo's row
    // as an index into it.
    origins_ = scan_->origins();
    for (const auto& w : origins_)
        DBLBALMA->addItem(w.DESCRIPCION, w.CLAVE);
    for (const auto& [name, key] : scan_->producers())
        DBLBPROD->addItem(name, key);

    // Connected after the combos are filled, because adding the first item moves the index from -1
    // to 0 and would fire these slots during construction.
    connect(DBLBALMA, &QComboBox::currentIndexChanged, this, [this] { ui::guarded(this, [this] { chooseOrigin(); }); });
    connect(DBLBPROD, &QComboBox::currentIndexChanged, this, [this] {
        ui::guarded(this, [this] {
            // Before accepting, the producer needs no handling here: ACEPTAR reads the combo
            // itself.
            if (!BBACEPTAR->isEnabled())
                changeProducer();
        });
    });
    connect(BBACEPTAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { ACEPTAR(); }); });
    connect(Label9, &QLabel::linkActivated, this, [this] { ui::guarded(this, [this] { captureDirect(); }); });
    connect(BBSAVE, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { GUARDAR(); }); });
    // The initial selection was made before the signals were connected, so its destinations and
    // captions are loaded by hand.
    chooseOrigin();
}

TFTraspaso::~TFTraspaso() = default;

bool TFTraspaso::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == EDCB && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Returning true after this consumes the key, so neither EDCB nor the base class
            // handles the same Enter.
            ui::guarded(this, [this] { scanCode(); });
            return true;
        }
    }
    return Tfwingen2::eventFilter(watched, event);
}

void TFTraspaso::chooseOrigin()
{
    // The index is -1 when there are no origins, and the screen then keeps its current captions
    // and destinations.
    const int row = DBLBALMA->currentIndex();
    if (row < 0 || row >= origins_.size())
        return;
    scan_->setOrigin(origins_[row]);
    Label4->setText(scan_->modeCaption());
    setWindowTitle(scan_->windowCaption());
    DBLBALMA2->clear();
    destinations_ = scan_->destinations(origins_[row].CLAVE);
    for (const auto& w : destinations_)
        DBLBALMA2->addItem(w.DESCRIPCION, w.CLAVE);
    // Preselects the last destination: with three entries the index is 2, and with none it is -1,
    // which means no selection.
    DBLBALMA2->setCurrentIndex(DBLBALMA2->count() - 1);
}

// Both warehouses and the button are locked whether or not scan_ accepts. The producer combo stays
// enabled, so after a refusal picking another producer leads to changeProducer, which can open the
// panels instead.
void TFTraspaso::ACEPTAR()
{
    DBLBALMA->setEnabled(false);
    DBLBALMA2->setEnabled(false);
    if (scan_->accept(DBLBPROD->currentData().toString(), DBLBALMA2->currentData().toString())) {
        for (QWidget* panel : {Panel2, Panel3, Panel4})
            panel->show();
        LFOL->setText(QString::number(scan_->folio()));
        BBSAVE->setEnabled(true);
        EDCB->setEnabled(true);
        EDCB->setFocus();
    } else {
        LPRODUCTO->setText(scan_->label());
    }
    LN_CAJAS->setText("0");
    BBACEPTAR->setEnabled(false);
    LBcajas->clear();
}

// Repeats the unlocking of ACEPTAR for a new producer, but leaves the box list and count alone. A
// producer that cannot be used only shows its reason and closes the scan field.
void TFTraspaso::changeProducer()
{
    const bool usable = scan_->changeProducer(DBLBPROD->currentData().toString());
    if (usable) {
        for (QWidget* panel : {Panel2, Panel3, Panel4})
            panel->show();
        LFOL->setText(QString::number(scan_->folio()));
        // A transfer that is already saved must not become saveable again through a change of
        // producer.
        BBSAVE->setEnabled(!scan_->saved());
        EDCB->setFocus();
    } else {
        LPRODUCTO->setText(scan_->label());
    }
    EDCB->setEnabled(usable && !scan_->saved());
}

void TFTraspaso::scanCode()
{
    const QString code = EDCB->text();
    if (code.isEmpty())
        return;
    // A code that does not parse raises, and the edit keeps it for the user to see.
    const bool stored = scan_->scan(code);
    EDCB->clear();
    // The label is shown for both outcomes, while the key, count and list change only when the box
    // was stored.
    LPRODUCTO->setText(scan_->label());
    if (stored) {
        LCVE->setText(scan_->productKey());
        showBoxes();
    }
}

void TFTraspaso::captureDirect()
{
    // The link has no disabled state of its own, so BBSAVE decides whether a direct box may be
    // entered: not before accepting and not after saving.
    if (!BBSAVE->isEnabled())
        return;
    TDMod& dm = TDMod::current();
    {
        // The inner block destroys the dialog before its result is read from the shared dm.CAJAG.
        // An empty MATERIAL there means there is no box to add.
        TFCAP_CAJA dialog(this);
        dialog.onlyWarehouse(DBLBALMA->currentData().toString());
        dialog.exec();
    }
    if (dm.CAJAG.MATERIAL.isEmpty())
        return;
    scan_->addDirect(dm.CAJAG);
    LCVE->setText(scan_->productKey());
    LPRODUCTO->setText(scan_->label());
    showBoxes();
}

void TFTraspaso::GUARDAR()
{
    // Switched off before saving so a second click or scan cannot follow. Nothing here turns them
    // back on, even when save returns a message; changeProducer does so if scan_ is still unsaved.
    BBSAVE->setEnabled(false);
    EDCB->setEnabled(false);
    const QString message = scan_->save();
    if (!message.isEmpty())
        ui::error(message, this);
}

void TFTraspaso::showBoxes()
{
    LN_CAJAS->setText(QString::number(scan_->boxCount()));
    LPESO->setText(QString::number(scan_->lastWeight()));
    // The list is rebuilt from scan_ instead of appended to, so it matches the stored boxes after
    // either way of adding one.
    LBcajas->clear();
    LBcajas->addItems(scan_->boxes());
}
