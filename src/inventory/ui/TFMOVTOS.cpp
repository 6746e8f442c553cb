/*
 * Captures a direct stock entry or exit for one product in one warehouse and hands it to
 * DirectMovement, which holds the rules for lookup, stock, totals and saving. A product arrives by
 * barcode or by the search dialog; both put it in MATERIA_SEL of the data module, from which
 * showProduct fills the form. refreshStock stores the stock in stock_, and recompute derives
 * subtotal and total from it, so the stock has to be refreshed first. save collects the fields as
 * typed and resets the amounts after a successful posting.
 */
#include "inventory/ui/TFMOVTOS.h"
#include "core/base/TCON_DB.h"
#include "core/data/TCATALOGOSDAO.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFindmaterial.h"
#include "inventory/rules/DirectMovement.h"
#include "platform/ui/UiMessages.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Gathers from the data module what the rules need to work apart from the screen: database access,
// company, user, warehouse, IVA and the parameters.
DirectMovement::Run runOf(const TDMod& dm)
{
    return {dm.DBZUVA.databaseName,
            dm.DBZUVA.params.value(0),
            dm.DBZUVA.params.value(1),
            dm.CIA,
            dm.ID_USER,
            dm.ALMACEN.GET_ALM().trimmed(),
            dm.PARAMS.value("IVA"),
            dm.PARAMS};
}

// A caption that opens the product search when clicked.
QLabel* searchLabel(const QString& caption, TFMOVTOS* screen, bool fill)
{
    // The link target is a dummy: writing the caption as a link is what makes the label emit
    // linkActivated. With fill false the search opens, but the pick is not copied into the form.
    auto* label = new QLabel("<a href=\"#\">" + caption + "</a>");
    QObject::connect(label, &QLabel::linkActivated, screen,
                     [screen, fill] { ui::guarded(screen, [screen, fill] { screen->searchProduct(fill); }); });
    return label;
}

}  // namespace

TFMOVTOS::TFMOVTOS(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("MOVIMIENTOS DIRECTOS DE ALMACEN");
    setProperty("formClass", "TFMOVTOS");
    TDMod& dm = TDMod::current();
    rules_ = std::make_unique<DirectMovement>(runOf(dm));

    ComboBox1 = new QComboBox;
    // The order matters: recompute and save cast the current index straight to
    // DirectMovement::Kind, so 0 is the prompt, 1 the entry and 2 the exit.
    ComboBox1->addItems({"<ELIGIR MOVIMIENTO>", "<ENTRADA ALMACEN>", "<SALIDA ALMACEN>"});
    DBLookupComboBox1 = new QComboBox;
    {
        // This connection serves the warehouse list alone and ends with the block, so the screen
        // holds none open while the user types.
        TCON_DB conn(dm.DBZUVA.databaseName, dm.DBZUVA.params.value(0), dm.DBZUVA.params.value(1));
        const TLIST_DATOS_CVE list = TCATALOGOSDAO(conn).GET_CATALOGO("CLAVE", "DESCRIPCION", "ALMACEN", "DESCRIPCION");
        TCON_DB::COMMIT(&conn, true);
        // A key "01 " with the name CENTRAL is shown as "01 - CENTRAL" and stored as "01", the
        // value almacen() returns.
        for (int i = 0; i < list.LIST_CVE.size(); ++i)
            DBLookupComboBox1->addItem(list.LIST_CVE[i].trimmed() + " - " + list.LIST_DATO.value(i),
                                       list.LIST_CVE[i].trimmed());
        // The plain names are kept in list order, so the index handler can show the name without
        // splitting the item text.
        DBLookupComboBox1->setProperty("names", list.LIST_DATO);
    }
    // Starts with no warehouse chosen, so the user has to pick one. It runs before the handlers
    // are connected and so does not set off a stock lookup.
    DBLookupComboBox1->setCurrentIndex(-1);
    DBText1 = new QLabel;
    Edit2 = new QLineEdit("INVENTARIO INICIAL");
    Edit2->setEnabled(false);
    EDCODBAR = new QLineEdit;
    EdMAT = new QLineEdit;
    LMAT = new QLabel;
    LUNIDAD = new QLabel;
    edObs = new QLineEdit;
    edObs->setMaxLength(40);
    ED_PC = new QLineEdit("0");
    CBUPDATE_PC = new QCheckBox("Actualizar Precio Compra");
    EDCAJAS = new QLineEdit("0");
    STEXIS = new QLabel("0");
    EdCANTI = new QLineEdit("0");
    STFAC_CONV = new QLabel;
    STSUBTOTAL = new QLabel;
    EDTOTAL = new QLineEdit;
    EDTOTAL->setPlaceholderText("UNIDADES TOTALES");
    EDTOTAL->setReadOnly(true);
    BitBtn1 = new QPushButton("Guardar");
    BitBtn2 = new QPushButton("Cancelar");

    auto* form = new QGridLayout;
    int r = 0;
    form->addWidget(new QLabel("MOVIMIENTO"), r, 0);
    form->addWidget(ComboBox1, r++, 1, 1, 3);
    form->addWidget(new QLabel("ALMACEN"), r, 0);
    form->addWidget(DBLookupComboBox1, r, 1);
    form->addWidget(DBText1, r++, 2, 1, 2);
    form->addWidget(new QLabel("PROVEEDOR"), r, 0);
    form->addWidget(Edit2, r++, 1, 1, 3);
    form->addWidget(new QLabel("COD BAR"), r, 0);
    form->addWidget(EDCODBAR, r++, 1, 1, 3);
    form->addWidget(searchLabel("PRODUCTO", this, true), r, 0);
    form->addWidget(EdMAT, r, 1);
    form->addWidget(LMAT, r++, 2, 1, 2);
    form->addWidget(searchLabel("UNIDAD", this, true), r, 0);
    form->addWidget(LUNIDAD, r++, 1, 1, 3);
    form->addWidget(searchLabel("OBSERVACCOINES", this, true), r, 0);
    form->addWidget(edObs, r++, 1, 1, 3);
    form->addWidget(searchLabel("PRECIO COMPRA UNITARIO", this, false), r, 0);
    form->addWidget(ED_PC, r, 1);
    form->addWidget(CBUPDATE_PC, r++, 2, 1, 2);
    form->addWidget(searchLabel("CAJAS", this, false), r, 0);
    form->addWidget(EDCAJAS, r, 1);
    form->addWidget(searchLabel("EXISTENCIAS", this, false), r, 2);
    form->addWidget(STEXIS, r++, 3);
    form->addWidget(searchLabel("CANTIDAD", this, false), r, 0);
    form->addWidget(EdCANTI, r, 1);
    form->addWidget(searchLabel("FAC. CONV", this, false), r, 2);
    form->addWidget(STFAC_CONV, r++, 3);
    form->addWidget(searchLabel("SUBTOTAL", this, false), r, 2);
    form->addWidget(STSUBTOTAL, r++, 3);
    form->addWidget(searchLabel("TOTAL", this, false), r, 2);
    form->addWidget(EDTOTAL, r++, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addStretch();

    // Amounts typed for one kind of movement are not carried over to another. Replacing a
    // different quantity with 0 also runs recompute, through textChanged.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] {
        EdCANTI->setText("0");
        EDCAJAS->setText("0");
    });
    connect(DBLookupComboBox1, &QComboBox::currentIndexChanged, this, [this](int index) {
        // With index -1, value() returns an empty string and the name is blanked.
        DBText1->setText(DBLookupComboBox1->property("names").toStringList().value(index));
        ui::guarded(this, [this] { refreshStock(); });
    });
    connect(EDCODBAR, &QLineEdit::returnPressed, this, [this] { ui::guarded(this, [this] { lookupBarcode(); }); });
    // editingFinished comes both on Enter and when the field loses focus, so a typed key is looked
    // up either way.
    connect(EdMAT, &QLineEdit::editingFinished, this, [this] { ui::guarded(this, [this] { EdMATExit(); }); });
    connect(EdCANTI, &QLineEdit::textChanged, this, [this] { recompute(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { save(); }); });
}

TFMOVTOS::~TFMOVTOS() = default;

// With no warehouse selected the item data is invalid and converts to an empty string, which
// refreshStock tests for.
QString TFMOVTOS::almacen() const { return DBLookupComboBox1->currentData().toString(); }

void TFMOVTOS::refreshStock()
{
    if (almacen().isEmpty()) {
        STEXIS->setText("0");
        return;
    }
    // The number is kept in stock_ for recompute, while the label gets its formatted text.
    stock_ = rules_->stock(almacen(), EdMAT->text());
    STEXIS->setText(DirectMovement::stockText(stock_));
}

void TFMOVTOS::recompute()
{
    // An empty quantity means no movement yet, so the total repeats the stock: with 25 in stock it
    // shows 25.
    if (EdCANTI->text().isEmpty()) {
        EDTOTAL->setText(STEXIS->text());
        return;
    }
    const double subtotal = DirectMovement::subtotal(EdCANTI->text(), STFAC_CONV->text());
    STSUBTOTAL->setText(QString::number(subtotal));
    // The movement kind decides how the subtotal acts on the stock, so the total depends on the
    // combo as well as on the quantity.
    EDTOTAL->setText(DirectMovement::totalText(
        DirectMovement::total(DirectMovement::Kind(ComboBox1->currentIndex()), stock_, subtotal)));
}

void TFMOVTOS::showProduct()
{
    const TMATERIA& product = TDMod::current().MATERIA_SEL;
    // A product without a key leaves the form as it is; just the barcode box is cleared.
    if (!product.MATERIAL.trimmed().isEmpty()) {
        EdMAT->setText(product.MATERIAL.trimmed());
        LMAT->setText(product.NOMBRE.trimmed());
        LUNIDAD->setText(product.UNIDAD.trimmed());
        // Has to be set before recompute, which reads the conversion factor back from this label.
        STFAC_CONV->setText(QString::number(product.FAC_CONV));
        refreshStock();
        recompute();
        EdCANTI->setFocus();
    }
    EDCODBAR->clear();
}

void TFMOVTOS::lookupBarcode()
{
    const DirectMovement::Lookup found = rules_->lookup(EDCODBAR->text());
    // On an error the barcode stays in its box and the selected product is not replaced.
    if (!found.error.isEmpty())
        return ui::error(found.error, this);
    TDMod::current().MATERIA_SEL = found.product;
    showProduct();
}

void TFMOVTOS::EdMATExit()
{
    if (EdMAT->text().trimmed().isEmpty())
        return;
    // A key the rules do not find shows "?" in place of a name, and the stock is still looked up
    // with the typed text.
    LMAT->setText(rules_->productName(EdMAT->text()).value_or("?"));
    refreshStock();
}

void TFMOVTOS::searchProduct(bool fill)
{
    TDMod& dm = TDMod::current();
    // Saved because the selection is emptied before the search, which is how a dialog closed
    // without a pick is recognised by its blank CVE_ALM. In that case the earlier product is put
    // back, so a later save still has it.
    const TMATERIA before = dm.MATERIA_SEL;
    dm.MATERIA_SEL = TMATERIA();
    {
        TFindmaterial search(this);
        search.setWindowTitle("BUSQUEDA DE MATERIAL");
        search.exec();
    }
    if (!fill || dm.MATERIA_SEL.CVE_ALM.trimmed().isEmpty()) {
        if (dm.MATERIA_SEL.CVE_ALM.trimmed().isEmpty())
            dm.MATERIA_SEL = before;
        return;
    }
    showProduct();
}

void TFMOVTOS::save()
{
    DirectMovement::Entry entry;
    // Numbers go over as the texts typed; reading them is left to the rules, which also receive
    // the selected product.
    entry.kind = DirectMovement::Kind(ComboBox1->currentIndex());
    entry.almacen = almacen();
    entry.material = EdMAT->text();
    entry.cantidad = EdCANTI->text();
    entry.precio = ED_PC->text();
    entry.cajas = EDCAJAS->text();
    entry.observ = edObs->text();
    entry.updatePrice = CBUPDATE_PC->isChecked();
    const DirectMovement::Result result = rules_->save(entry, TDMod::current().MATERIA_SEL);
    // Messages are shown whether or not the movement was saved, so they come before the test
    // below.
    for (const QString& message : result.messages)
        ui::info(message, this);
    // A refused movement leaves the fields filled, so the user can correct them and save again.
    if (!result.saved)
        return;
    // Reads the stock again after the posting, so the totals start from the new figure. Setting
    // the quantity to 0 afterwards runs recompute once more if it held something else.
    refreshStock();
    recompute();
    EdCANTI->setText("0");
    EDCAJAS->setText("0");
    ED_PC->setText("0");
}
