/*
 * Records a supplier's credit note against an unpaid or paid invoice found by buscar. The window
 * keeps the found invoices in rows_ beside the grid's model, and the current row picks the invoice
 * for the movements, the labels, the purchase detail and the saving. Products are gathered in a
 * ten-row table: ADD_MATERIAL fills in the product, asignar the quantity and price, and VALIDAR
 * the amounts and the total. guardar collects the form and the filled rows into one
 * SupplierDocument::Document, saves it and searches again.
 */
#include "finance/ui/TFDOCTOSXPAGAR.h"
#include "core/base/TCON_DB.h"
#include "core/base/TCONVERS_.h"
#include "core/base/TIBQ_CONV.h"
#include "core/records/TMATERIA.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFindmaterial.h"
#include "core/ui/TGridModel.h"
#include "finance/ui/TFDET_COM.h"
#include "platform/ui/UiMessages.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString kMoney = "###,###,###.00";
constexpr int kRows = 10;
constexpr int kColumns = 7;
// The order matters in two places: the width list in the constructor follows it, and eliminar
// clears the run from kNumber to kPrice. A non-empty kNumber cell is what marks a row as filled.
enum Column { kNumber = 0, kName = 1, kKey = 2, kFactor = 3, kQuantity = 4, kPrice = 5, kAmount = 6 };

}  // namespace

TFDOCTOSXPAGAR::TFDOCTOSXPAGAR(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("GENRACION DE DOCUMENTOS X PAGAR");
    TDMod& dm = TDMod::current();
    conn_ = dm.newConnection();
    rules_ = std::make_unique<SupplierDocument>([&dm] { return dm.newConnection(); }, dm.CIA);

    auto* layout = new QVBoxLayout(this);
    auto* supplier = new QHBoxLayout;
    CBPROV = new QComboBox;
    CBPROV->setMinimumWidth(340);
    CB = new QCheckBox("PAGADAS");
    BitBtn1 = new QPushButton("BUSCAR");
    supplier->addWidget(new QLabel("PROVEEDOR"));
    supplier->addWidget(CBPROV);
    supplier->addWidget(CB);
    supplier->addWidget(BitBtn1);
    supplier->addStretch();
    layout->addLayout(supplier);

    auto* lists = new QHBoxLayout;
    invoices_ = new TGridModel(this);
    invoices_->setColumns({{"FOLIO", "FOLIO FACTURA", 90, {}},
                           {"FECHA", "FECHA FACTURA", 120, {}},
                           {"IMPORTE", "IMPORTE FACTURA", 85, kMoney},
                           {"PAGADO", "ABONO", 85, kMoney},
                           {"SALDO", "SALDO FACTURA", 85, kMoney}});
    DBGrid2 = new QTableView;
    TGridModel::setUp(DBGrid2, invoices_, false);
    lists->addWidget(DBGrid2, 1);
    auto* detail = new QVBoxLayout;
    LDETFAC = new QLabel("DETALLE FACTURA ");
    movements_ = new TGridModel(this);
    movements_->setColumns({{"FECHA", "FECHA DEL MOVIMIENTO", 120, {}},
                            {"DOCTO", "TIPO DE DOCUMENTO", 90, {}},
                            {"PAGO", "TIPO", 70, {}},
                            {"CARGO", "CARGOS", 75, kMoney},
                            {"ABONO", "ABONOS", 75, kMoney}});
    DBGrid4 = new QTableView;
    TGridModel::setUp(DBGrid4, movements_, false);
    detail->addWidget(LDETFAC);
    detail->addWidget(DBGrid4, 1);
    lists->addLayout(detail, 1);
    layout->addLayout(lists, 1);

    auto* bottom = new QHBoxLayout;
    auto* document = new QGroupBox("GENERAR");
    auto* documentLayout = new QGridLayout(document);
    LPROV = new QLabel;
    LFOLIO = new QLabel;
    ComboBox1 = new QComboBox;
    ComboBox1->addItems({"NOTA DE CREDITO", "NOTA DE CARGO"});
    // A charge note has nothing to record yet: it is shown and cannot be chosen.
    if (auto* kinds = qobject_cast<QStandardItemModel*>(ComboBox1->model()))
        kinds->item(1)->setEnabled(false);
    EDFOL = new QLineEdit;
    EDCANTIDAD = new QLineEdit;
    edconcepto = new QLineEdit;
    edconcepto->setMaxLength(100);
    BitBtn2 = new QPushButton("GUARDAR");
    // The fields take grid rows 0 to 5 in this order. line ends at 6, so the button lands on row 6
    // and the stretch on row 7.
    const QList<std::pair<const char*, QWidget*>> fields{{"PROVEEDOR", LPROV}, {"FACTURA", LFOLIO},
                                                         {"DOCUMENTO", ComboBox1}, {"FOLIO", EDFOL},
                                                         {"CANTIDAD", EDCANTIDAD}, {"CONCEPTO", edconcepto}};
    int line = 0;
    for (const auto& [caption, widget] : fields) {
        documentLayout->addWidget(new QLabel(caption), line, 0);
        documentLayout->addWidget(widget, line++, 1);
    }
    documentLayout->addWidget(BitBtn2, line, 1);
    documentLayout->setRowStretch(line + 1, 1);
    bottom->addWidget(document, 2);

    auto* products = new QGroupBox("PRODUCTOS");
    auto* productsLayout = new QVBoxLayout(products);
    SGMATERIAL = new QTableWidget(kRows, kColumns);
    SGMATERIAL->horizontalHeader()->hide();
    SGMATERIAL->verticalHeader()->hide();
    // Cells cannot be typed into; their contents come from the product search, the two boxes below
    // and VALIDAR.
    SGMATERIAL->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SGMATERIAL->setSelectionMode(QAbstractItemView::SingleSelection);
    SGMATERIAL->verticalHeader()->setDefaultSectionSize(SGMATERIAL->fontMetrics().height() + 6);
    const int widths[kColumns] = {25, 160, 70, 40, 55, 60, 65};
    for (int c = 0; c < kColumns; ++c)
        SGMATERIAL->setColumnWidth(c, widths[c]);
    // Gives the product buttons a current row from the start, since they do nothing while
    // currentRow is -1.
    SGMATERIAL->setCurrentCell(0, 0);
    productsLayout->addWidget(SGMATERIAL, 1);
    auto* panel = new QHBoxLayout;
    EDCANTIDADPROD = new QLineEdit;
    EDPRECIO = new QLineEdit;
    Button1 = new QPushButton("ASIGNAR");
    Button2 = new QPushButton("Validar");
    Button3 = new QPushButton("Eliminar");
    ChbValidarProd = new QCheckBox("Validar Productos");
    ChbValidarProd->setChecked(true);
    panel->addWidget(new QLabel("CANTIDAD"));
    panel->addWidget(EDCANTIDADPROD);
    panel->addWidget(new QLabel("PRECIO"));
    panel->addWidget(EDPRECIO);
    panel->addWidget(Button1);
    panel->addWidget(Button2);
    panel->addWidget(Button3);
    productsLayout->addLayout(panel);
    productsLayout->addWidget(ChbValidarProd);
    bottom->addWidget(products, 3);
    layout->addLayout(bottom);
    DBGrid2->setMinimumHeight(160);
    resize(980, 640);

    CBPROV->addItem("TODOS LOS PROVEEDORES", QString());
    // The combo shows the name but carries CVE_PROV as its data, and buscar passes that key on, so
    // the search does not depend on the displayed text.
    for (const TMapString& row : SupplierDocument::suppliers(*conn_, dm.CIA))
        CBPROV->addItem(row.value("NOMBRE"), row.value("CVE_PROV"));
    CBPROV->setCurrentIndex(0);

    // Builds a slot that runs the work inside ui::guarded. The work is captured by value because
    // the slot outlives the constructor. The slot takes no parameters, which Qt accepts even for
    // signals that send some, such as cellDoubleClicked.
    const auto guarded = [this](auto work) { return [this, work] { ui::guarded(this, work); }; };
    connect(BitBtn1, &QPushButton::clicked, this, guarded([this] { buscar(); }));
    connect(BitBtn2, &QPushButton::clicked, this, guarded([this] { guardar(); }));
    connect(Button1, &QPushButton::clicked, this, guarded([this] { asignar(); }));
    connect(Button2, &QPushButton::clicked, this, guarded([this] { VALIDAR(); }));
    connect(Button3, &QPushButton::clicked, this, guarded([this] { eliminar(); }));
    connect(SGMATERIAL, &QTableWidget::cellDoubleClicked, this, guarded([this] { ADD_MATERIAL(); }));
    connect(DBGrid2, &QTableView::doubleClicked, this, guarded([this] { verCompra(); }));
    connect(DBGrid2->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            guarded([this] { invoiceChanged(); }));
}

TFDOCTOSXPAGAR::~TFDOCTOSXPAGAR()
{
    // The models are children of the window, so they are destroyed after the member conn_.
    // Clearing them here empties them while the connection still exists.
    invoices_->clear();
    movements_->clear();
}

// Returns the index into rows_, or -1. The grid and rows_ are separate copies, and buscar replaces
// rows_ first, so the range test covers a grid still on an old row: row 7 against a new list of 3
// gives -1.
int TFDOCTOSXPAGAR::currentInvoice() const
{
    const QModelIndex index = DBGrid2->currentIndex();
    return index.isValid() && index.row() < rows_.size() ? index.row() : -1;
}

void TFDOCTOSXPAGAR::buscar()
{
    rows_ = SupplierDocument::invoices(*conn_, TDMod::current().CIA, CB->isChecked(), CBPROV->currentData().toString());
    invoices_->setRows(rows_);
    if (!rows_.isEmpty())
        DBGrid2->selectRow(0);
    // An empty result selects nothing, so this call is what clears the details of the previous
    // invoice. With rows it may repeat the load that selectRow has already caused, which only
    // shows the same invoice again.
    invoiceChanged();
}

void TFDOCTOSXPAGAR::invoiceChanged()
{
    const int row = currentInvoice();
    if (row < 0) {
        movements_->clear();
        LDETFAC->setText("DETALLE FACTURA ");
        LPROV->clear();
        LFOLIO->clear();
        return;
    }
    const TMapString& invoice = rows_[row];
    // The movements are looked up by folio and supplier together, as the list can hold invoices of
    // several suppliers. They come through TDMod rather than conn_, and IBQTOLIST turns them into
    // rows for the model.
    movements_->setRows(TIBQ_CONV::IBQTOLIST(
        TDMod::current().FIND_DET_FAC(invoice.value("FOLIO"), invoice.value("CVE_PROV"))));
    LDETFAC->setText("DETALLE FACTURA " + invoice.value("FOLIO"));
    LPROV->setText(invoice.value("NOMBRE"));
    LFOLIO->setText(invoice.value("FOLIO"));
}

void TFDOCTOSXPAGAR::verCompra()
{
    const int row = currentInvoice();
    if (row < 0)
        return;
    TFDET_COM window(this);
    window.LOAD_FORM(rows_[row].value("FOLIO"), rows_[row].value("CVE_PROV"));
}

QString TFDOCTOSXPAGAR::cell(int row, int column) const
{
    const QTableWidgetItem* item = SGMATERIAL->item(row, column);
    // A cell that was never written has no item, and reads as empty.
    return item ? item->text() : QString();
}

void TFDOCTOSXPAGAR::setCell(int row, int column, const QString& text)
{
    // The table takes ownership of the new item and deletes the one it replaces, so a pointer from
    // item() must not be kept across this call.
    SGMATERIAL->setItem(row, column, new QTableWidgetItem(text));
}

// Stores the row index, counted from 0, as the number, so the first row holds "0" and counts as
// filled. Quantity, price and amount are left alone, so after a change of product the amount is
// the old one until VALIDAR runs.
void TFDOCTOSXPAGAR::setProduct(int row, const TMATERIA& product)
{
    setCell(row, kNumber, QString::number(row));
    setCell(row, kName, product.NOMBRE);
    setCell(row, kKey, product.MATERIAL);
    setCell(row, kFactor, TCONVERS_::FLOATTOSTR_(product.FAC_CONV));
}

void TFDOCTOSXPAGAR::ADD_MATERIAL()
{
    const int row = SGMATERIAL->currentRow();
    if (row < 0)
        return;
    TFindmaterial search(this);
    search.STATUS_BUSQ = -1;
    search.FILTRO_TIPO_CAT = false;
    search.VALIDA_PROMO = false;
    // Closing the search without accepting, or accepting with no product key, leaves the row as it
    // was.
    if (search.exec() != QDialog::Accepted || search.selected().MATERIAL.isEmpty())
        return;
    setProduct(row, search.selected());
}

// Copies the two texts as typed, without converting them. A row without a product may receive them
// too, but it stays out of the document until a product gives it a number.
void TFDOCTOSXPAGAR::asignar()
{
    const int row = SGMATERIAL->currentRow();
    if (row < 0)
        return;
    setCell(row, kQuantity, EDCANTIDADPROD->text());
    setCell(row, kPrice, EDPRECIO->text());
}

// Skips the gaps, so a position in the result is not a table row. With products in rows 0, 3 and 4
// the lines are 0, 1 and 2 and rows receives 0, 3, 4, which lets VALIDAR write each amount back to
// its own row.
QList<SupplierDocument::Line> TFDOCTOSXPAGAR::filledLines(QList<int>* rows) const
{
    QList<SupplierDocument::Line> lines;
    for (int r = 0; r < kRows; ++r) {
        if (cell(r, kNumber).isEmpty())
            continue;
        lines.append({cell(r, kKey), cell(r, kQuantity), cell(r, kPrice), cell(r, kAmount)});
        if (rows)
            rows->append(r);
    }
    return lines;
}

// validate works on the lines in place and returns their total. When it throws, the amounts it had
// set by then are still written to the table, and the same exception goes on to the caller with
// EDCANTIDAD unchanged.
void TFDOCTOSXPAGAR::VALIDAR()
{
    QList<int> rows;
    QList<SupplierDocument::Line> lines = filledLines(&rows);
    const auto writeBack = [&] {
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].amount != cell(rows[i], kAmount))
                setCell(rows[i], kAmount, lines[i].amount);
    };
    double total = 0;
    try {
        total = SupplierDocument::validate(lines);
    } catch (...) {
        writeBack();
        throw;
    }
    writeBack();
    EDCANTIDAD->setText(TCONVERS_::FLOATTOSTR_(total));
}

void TFDOCTOSXPAGAR::eliminar()
{
    const int row = SGMATERIAL->currentRow();
    if (row < 0)
        return;
    // Blanking the number takes the row out of filledLines, so the VALIDAR below totals only the
    // remaining products. The other rows do not move up.
    for (int c = kNumber; c <= kPrice; ++c)
        setCell(row, c, QString());
    VALIDAR();
}

// The amount and the lines are sent as they stand, since VALIDAR is not run here; EDCANTIDAD may
// hold its total or a typed figure. If save throws, neither the new search nor the success message
// is reached, and the form keeps its contents.
void TFDOCTOSXPAGAR::guardar()
{
    if (!ui::confirm("¿ESTAS SEGURO DE GUARDAR LOS DATOS?", this))
        return;
    const int row = currentInvoice();
    if (row < 0)
        return;
    // A copy, because it describes the invoice being saved while buscar later replaces rows_.
    const TMapString invoice = rows_[row];
    SupplierDocument::Document document;
    document.folio = invoice.value("FOLIO");
    document.prov = invoice.value("CVE_PROV");
    document.warehouse = invoice.value("FAC_ALM");
    document.amount = EDCANTIDAD->text();
    document.number = EDFOL->text();
    document.concepto = edconcepto->text();
    document.products = ChbValidarProd->isChecked();
    document.lines = filledLines();
    rules_->save(document);

    buscar();
    // buscar leaves the first row selected, so the saved invoice is looked for again by folio and
    // supplier, as two suppliers may use the same folio. If the current filter no longer lists it,
    // the first row stays selected.
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].value("FOLIO") == document.folio && rows_[i].value("CVE_PROV") == document.prov)
            DBGrid2->selectRow(i);
    ui::info("Datos guardados correctamente", this);
}
