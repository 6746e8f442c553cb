/*
 * Lists customers and their documents, and adds an invoice or a credit note by hand. Selection
 * drives the window: a new current customer reloads the documents, and a new current document
 * feeds the folio and warehouse boxes while a credit note is chosen. Reading goes through conn_ in
 * short transactions, while writing is left to rules_, which gets a factory for its connections.
 * agregar branches on the chosen kind and then reloads the documents, so a new one shows up in the
 * list.
 */
#include "finance/ui/TFDOCTO.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/rules/TDMod.h"
#include "core/ui/TGridModel.h"
#include "platform/ui/UiMessages.h"
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The value starts as the current date and time, but the format shows only the date.
QDateTimeEdit* datePicker()
{
    auto* picker = new QDateTimeEdit(QDateTime::currentDateTime());
    picker->setCalendarPopup(true);
    picker->setDisplayFormat("dd/MM/yyyy");
    return picker;
}

// The current row of a grid, or -1.
int currentRow(const QTableView* view)
{
    const QModelIndex index = view->currentIndex();
    return index.isValid() ? index.row() : -1;
}

}  // namespace

TFDOCTO::TFDOCTO(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("DOCUMENTOS");
    TDMod& dm = TDMod::current();
    conn_ = dm.newConnection();
    // The factory captures dm by reference, so the TDMod object has to outlive rules_.
    rules_ = std::make_unique<ManualDocuments>([&dm] { return dm.newConnection(); }, dm.CIA);

    auto* layout = new QVBoxLayout(this);
    PAGES = new QTabWidget;
    auto* detail = new QWidget;
    auto* grids = new QHBoxLayout(detail);
    customers_ = new TGridModel(this);
    customers_->setColumns({{"CLAVE", "CVE", 45, {}}, {"NOMBRE", "CLIENTE", 220, {}}});
    DBGrid1 = new QTableView;
    TGridModel::setUp(DBGrid1, customers_, false);
    grids->addWidget(DBGrid1, 1);
    documents_ = new TGridModel(this);
    documents_->setColumns({{"DOCTO", "TIPO DE DOCUMENTO", 70, {}},
                            {"FOLIO", "FOLIO DOCTO", 50, {}},
                            {"FECHA", "FECHA DOCTO", 140, {}},
                            {"SUBTOTAL", "SUBTOTAL $", 75, {}},
                            {"IVA", "IVA $", 60, {}},
                            {"TOTAL", "TOTAL DOCTO", 70, {}},
                            {"PAGADO", "ABONO", 70, {}}});
    DBGrid2 = new QTableView;
    TGridModel::setUp(DBGrid2, documents_, false);
    DBGrid2->setWordWrap(false);
    grids->addWidget(DBGrid2, 2);
    PAGES->addTab(detail, "DETALLE");
    layout->addWidget(PAGES, 1);

    auto* group = new QGroupBox("MOVIMIENTOS EN DOCUMENTO");
    auto* form = new QGridLayout(group);
    CBDOCTO = new QComboBox;
    CBDOCTO->addItems({"FACTURA", "NOTA DE CREDITO"});
    EDFOL = new QLineEdit;
    EdTOT = new QLineEdit;
    DBText1 = new QLabel;
    DateTimePicker1 = datePicker();
    DateTimePicker2 = datePicker();
    edalm = new QLineEdit(dm.ALMACEN.GET_ALM());
    lncCaption_ = new QLabel("N. CREDITO");
    LNC = new QLabel;
    lncCaption_->hide();
    LNC->hide();
    BitBtn1 = new QPushButton("AGREGAR");
    form->addWidget(new QLabel("TIPO DE DOCUMENTO"), 0, 0);
    form->addWidget(CBDOCTO, 0, 1);
    form->addWidget(new QLabel("FOLIO"), 0, 2);
    form->addWidget(EDFOL, 0, 3);
    form->addWidget(new QLabel("TOTAL"), 0, 4);
    form->addWidget(EdTOT, 0, 5);
    form->addWidget(new QLabel("CLIENTE"), 1, 0);
    form->addWidget(DBText1, 1, 1, 1, 3);
    form->addWidget(new QLabel("ALMACEN"), 1, 4);
    form->addWidget(edalm, 1, 5);
    form->addWidget(new QLabel("FECHA COMPRA"), 2, 0);
    form->addWidget(DateTimePicker1, 2, 1);
    form->addWidget(new QLabel("FECHA VENCIMIENTO"), 2, 2);
    form->addWidget(DateTimePicker2, 2, 3);
    auto* note = new QHBoxLayout;
    note->addWidget(lncCaption_);
    note->addWidget(LNC);
    note->addStretch();
    form->addLayout(note, 2, 4);
    form->addWidget(BitBtn1, 2, 5);
    layout->addWidget(group);
    resize(900, 560);

    // Setting a model on a view replaces its selection model, so these connections have to come
    // after both setUp calls. They also have to come before listCustomers, whose first selection
    // loads the documents through them.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { ui::guarded(this, [this] { listDocuments(); }); });
    connect(DBGrid2->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { followDocument(); });
    // Connected after the combo is filled, so adding the items does not run kindChanged. The
    // constructor therefore hides the credit-note labels itself to match the initial FACTURA.
    connect(CBDOCTO, &QComboBox::currentIndexChanged, this, [this] { ui::guarded(this, [this] { kindChanged(); }); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { agregar(); }); });

    listCustomers();
}

TFDOCTO::~TFDOCTO() = default;

// Relies on the order of the combo's items: index 0 is FACTURA and index 1 is NOTA DE CREDITO.
bool TFDOCTO::creditNote() const { return CBDOCTO->currentIndex() == 1; }

// Empty when no customer row is current, so callers have to decide what that means: listDocuments
// clears its list, and agregar stops for an invoice but passes 0 for a credit note.
std::optional<int> TFDOCTO::selectedCustomer() const
{
    const int row = currentRow(DBGrid1);
    if (row < 0)
        return std::nullopt;
    return customers_->value(row, "CLAVE").toInt();
}

std::optional<ManualDocuments::Document> TFDOCTO::selectedDocument() const
{
    const int row = currentRow(DBGrid2);
    if (row < 0)
        return std::nullopt;
    return ManualDocuments::documentOf(documents_->row(row));
}

// Making row 0 current fires currentRowChanged, which loads that customer's documents. With no
// customers nothing is selected and the AGREGAR button is disabled.
void TFDOCTO::listCustomers()
{
    customers_->setRows(inTransaction(*conn_, false, [this] { return rules_->customers(*conn_); }));
    BitBtn1->setEnabled(customers_->rowCount() > 0);
    if (customers_->rowCount() > 0)
        DBGrid1->setCurrentIndex(customers_->index(0, 0));
}

void TFDOCTO::listDocuments()
{
    const std::optional<int> customer = selectedCustomer();
    DBText1->setText(customer ? customers_->value(currentRow(DBGrid1), "NOMBRE") : QString());
    documents_->setRows(customer ? inTransaction(*conn_, false, [&] { return rules_->documents(*conn_, *customer); })
                                 : TListMapString());
    // Selecting the first row reaches followDocument through the signal. An empty list selects
    // nothing, so it is called directly to blank the folio and warehouse of a credit note.
    if (documents_->rowCount() > 0)
        DBGrid2->setCurrentIndex(documents_->index(0, 0));
    else
        followDocument();
}

// The number shown is a preview, the current one plus one: a current number of 41 shows 42. The
// number really given is the one applyCreditNote returns, which agregar then puts in the label.
// The folio is locked because it has to name the selected document.
void TFDOCTO::kindChanged()
{
    if (creditNote()) {
        const int current = inTransaction(*conn_, false, [this] { return ManualDocuments::currentCreditNote(*conn_); });
        LNC->setText(QString::number(current + 1));
        lncCaption_->show();
        LNC->show();
        EDFOL->setReadOnly(true);
        followDocument();
    } else {
        lncCaption_->hide();
        LNC->hide();
        EDFOL->setReadOnly(false);
    }
}

// While a credit note is chosen, the folio and warehouse are the selected document's.
void TFDOCTO::followDocument()
{
    // For an invoice the folio and warehouse are typed by the user, so moving through the
    // documents must not overwrite them.
    if (!creditNote())
        return;
    const int row = currentRow(DBGrid2);
    EDFOL->setText(row < 0 ? QString() : documents_->value(row, "FOLIO"));
    edalm->setText(row < 0 ? QString() : documents_->value(row, "FAC_ALM"));
}

// Both kinds share the folio and amount reading, then part ways. An invoice is built from the form
// and the selected customer; a credit note is applied to the document selected in the grid, and
// the folio text serves only for the question.
void TFDOCTO::agregar()
{
    const ManualDocuments::Entry entry = ManualDocuments::readEntry(EDFOL->text(), EdTOT->text());
    const QString pointOfSale = TMANAGER_LIST::FIND_IN_LIST(TDMod::current().PARAMS, "CN", true);
    if (!creditNote()) {
        const std::optional<int> customer = selectedCustomer();
        if (!customer)
            return;
        rules_->addInvoice({entry.folio, entry.amount, *customer, DateTimePicker1->dateTime(),
                            DateTimePicker2->dateTime(), edalm->text().trimmed()});
    } else {
        const std::optional<ManualDocuments::Document> invoice = selectedDocument();
        const int customer = selectedCustomer().value_or(0);
        // The check comes before the question, so the user is asked only about a note that passed
        // it. The optional is dereferenced below without another test, so checkCreditNote must not
        // return normally for an empty one.
        rules_->checkCreditNote(invoice, entry.amount, customer);
        if (!ui::confirm("¿Estas seguro de aplicar esta nota de credito a la factura " + EDFOL->text(), this))
            return;
        const int number = rules_->applyCreditNote(*invoice, entry.amount, customer, pointOfSale);
        LNC->setText(QString::number(number));
    }
    // Both kinds end here, after rules_ has done its writing. Answering no, or having no customer
    // for an invoice, returns earlier and leaves the list and form as they were. Reloading makes
    // the first document current again.
    listDocuments();
}
