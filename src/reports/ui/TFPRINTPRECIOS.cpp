/*
 * Collects products and prints price labels for them. Entries arrive from a barcode or from the
 * search dialog and are kept twice, in list_ for printing and as text lines in LBPROD, with the
 * same row numbers in both. The chosen format sets the default text sizes, which the user can
 * change before BBprintClick() passes everything to printPriceLabels(). Connections are opened for
 * a single barcode or print and committed at its end.
 */
#include "reports/ui/TFPRINTPRECIOS.h"
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFindmaterial.h"
#include "platform/ui/UiMessages.h"
#include "reports/print/PriceLabels.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
const QStringList kFormats = {"MEDIANO TC", "GRANDE TC", "TICKET 8 CM", "ETIQUETAS 201 (PEQUEÑA)",
                              "ETIQUETAS 202 (GRANDE)"};
}

TFPRINTPRECIOS::TFPRINTPRECIOS(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("IMPRESION DE PRECIOS");
    setProperty("formClass", "TFPRINTPRECIOS");
    auto* layout = new QVBoxLayout(this);
    auto* entry = new QHBoxLayout;
    entry->addWidget(new QLabel("COD BAR"));
    EDCODBAR = new QLineEdit;
    entry->addWidget(EDCODBAR);
    SpeedButton2 = new QPushButton("BUSCAR");
    entry->addWidget(SpeedButton2);
    layout->addLayout(entry);
    LBPROD = new QListWidget;
    layout->addWidget(LBPROD, 1);
    auto* actions = new QHBoxLayout;
    BitBtn1 = new QPushButton("ELIMINAR");
    BBprint = new QPushButton("Imprimir");
    actions->addWidget(BitBtn1);
    actions->addStretch();
    actions->addWidget(BBprint);
    layout->addLayout(actions);

    PC1 = new QTabWidget;
    auto* printing = new QWidget;
    auto* printingLayout = new QVBoxLayout(printing);
    auto* kind = new QGroupBox("TIPO IMPRESION");
    auto* kindLayout = new QGridLayout(kind);
    RG = new QButtonGroup(this);
    // The button's id is its index in kFormats, and format() passes that id to the size defaults
    // and to printing, so reordering the names changes what each one prints. The options fill two
    // columns: index 3 goes to row 1, column 1, and index 4 to row 2, column 0.
    for (int i = 0; i < kFormats.size(); ++i) {
        auto* option = new QRadioButton(kFormats[i]);
        RG->addButton(option, i);
        kindLayout->addWidget(option, i / 2, i % 2);
    }
    // One option is checked from the start, so format() does not return -1, the id of an exclusive
    // group with nothing checked.
    RG->button(0)->setChecked(true);
    printingLayout->addWidget(kind);
    PC1->addTab(printing, "IMPRESION");
    auto* parameters = new QWidget;
    auto* parametersLayout = new QGridLayout(parameters);
    ED_PROD_NAME_SIZE = new QSpinBox;
    ED_PRECIO_SIZE = new QSpinBox;
    // A spin box clamps to its range: a default size of 120 would show as 100.
    for (QSpinBox* size : {ED_PROD_NAME_SIZE, ED_PRECIO_SIZE})
        size->setRange(0, 100);
    CHBHIDEPRECIO = new QCheckBox("MOSTRAR PRECIO");
    CHBHIDEPRECIO->setChecked(true);
    parametersLayout->addWidget(new QLabel("TAMAÑO NOMBRE"), 0, 0);
    parametersLayout->addWidget(ED_PROD_NAME_SIZE, 0, 1);
    parametersLayout->addWidget(new QLabel("TAMAÑO PRECIO"), 1, 0);
    parametersLayout->addWidget(ED_PRECIO_SIZE, 1, 1);
    parametersLayout->addWidget(CHBHIDEPRECIO, 2, 0, 1, 2);
    parametersLayout->setRowStretch(3, 1);
    PC1->addTab(parameters, "PARAMETROS");
    layout->addWidget(PC1);
    // Set before the signals are connected. Adding the first tab emits currentChanged, which would
    // otherwise already run SET_SIZES_LABELS() during construction.
    ED_PROD_NAME_SIZE->setValue(20);
    ED_PRECIO_SIZE->setValue(60);
    resize(560, 560);

    connect(EDCODBAR, &QLineEdit::returnPressed, this, [this] { ui::guarded(this, [this] { EDCODBARKeyPress(); }); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { SpeedButton2Click(); }); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { BitBtn1Click(); }); });
    connect(BBprint, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { BBprintClick(); }); });
    connect(RG, &QButtonGroup::idClicked, this, [this] { SET_SIZES_LABELS(); });
    connect(PC1, &QTabWidget::currentChanged, this, [this] { SET_SIZES_LABELS(); });
}

int TFPRINTPRECIOS::format() const { return RG->checkedId(); }

void TFPRINTPRECIOS::setFormat(int index)
{
    // Checking a button from code does not emit idClicked, so the sizes have to be refreshed
    // explicitly. The index must be one of the ids 0 to 4, as button() returns null for others.
    RG->button(index)->setChecked(true);
    SET_SIZES_LABELS();
}

// Runs on a format click and on a tab change, so a typed size lasts only until the next of these
// when the format has defaults. A format without defaults leaves both boxes as they are.
void TFPRINTPRECIOS::SET_SIZES_LABELS()
{
    if (const auto sizes = PriceLabelList::defaultSizes(format())) {
        ED_PROD_NAME_SIZE->setValue(sizes->first.toInt());
        ED_PRECIO_SIZE->setValue(sizes->second.toInt());
    }
}

void TFPRINTPRECIOS::add(const TPRECIOS& entry)
{
    list_.add(entry);
    LBPROD->addItem(PriceLabelList::lineOf(entry));
}

// An empty field opens the product search instead. Otherwise the barcode may add several entries
// or none, so the count before the call marks where the new ones begin: going from 3 entries to 5
// adds lines for indexes 3 and 4. This relies on new entries being appended at the end.
void TFPRINTPRECIOS::EDCODBARKeyPress()
{
    if (EDCODBAR->text().isEmpty()) {
        SpeedButton2Click();
        return;
    }
    TDMod& dmod = TDMod::current();
    std::unique_ptr<TCON_DB> conn = dmod.newConnection();
    const int before = int(list_.entries().size());
    list_.addByBarcode(EDCODBAR->text(), dmod.CIA, dmod.PARAMS.value("IVA"), *conn);
    TCON_DB::COMMIT(conn.get(), true);
    for (int i = before; i < list_.entries().size(); ++i)
        LBPROD->addItem(PriceLabelList::lineOf(list_.entries()[i]));
    EDCODBAR->clear();
}

void TFPRINTPRECIOS::SpeedButton2Click()
{
    TFindmaterial search(this);
    // An accepted dialog whose product has an empty CVE_ALM is treated like a cancelled one.
    if (search.exec() != QDialog::Accepted || search.selected().CVE_ALM.isEmpty())
        return;
    const TMATERIA& m = search.selected();
    add({m.NOMBRE.trimmed(), m.PRECIO1, m.COD_BAR.trimmed(), m.UNIDAD.trimmed()});
}

void TFPRINTPRECIOS::BitBtn1Click()
{
    // The same row is removed from both lists to keep them aligned. With nothing selected it is
    // -1: takeItem() then returns null, whose deletion does nothing, but list_.remove() receives
    // the -1 too. A taken item no longer belongs to the widget, hence the delete.
    const int row = LBPROD->currentRow();
    list_.remove(row);
    delete LBPROD->takeItem(row);
}

void TFPRINTPRECIOS::BBprintClick()
{
    std::unique_ptr<TCON_DB> conn = TDMod::current().newConnection();
    // Printing leaves list_ and LBPROD unchanged, so the same labels can be printed again in
    // another format.
    printPriceLabels(
        format(), list_.entries(),
        PriceLabelList::options(ED_PROD_NAME_SIZE->text(), ED_PRECIO_SIZE->text(), CHBHIDEPRECIO->isChecked()), *conn);
    TCON_DB::COMMIT(conn.get(), true);
}
