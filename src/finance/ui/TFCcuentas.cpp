/*
 * Offers three tabs over customer balances, due documents and invoices, each filled by
 * ReceivablesQuery through db::Query members that the grids read by pointer. On the first two tabs
 * the current row of the upper grid drives the lower one. A reload keeps one order: the grid
 * releases its query, the query is run again, and the grid takes it back. Picks go to TDMod's
 * shared PAGOS and LISTA_VENTAS and close the window once accepted; printing runs on a connection
 * of its own. modeSelecforPagos turns the documents tab into a multiple picker.
 */
#include "finance/ui/TFCcuentas.h"
#include "core/base/FormatFloat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TUTILS_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/ScreenParts.h"
#include "core/ui/TGridModel.h"
#include "finance/ui/DueChoices.h"
#include "platform/ui/UiMessages.h"
#include "reports/print/ReceivablesQueryPrints.h"
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString AMOUNT = "###,###,###.00";

using screenparts::datePicker;

QTableView* gridView(TGridModel* model, bool multiSelect = false)
{
    auto* view = new QTableView;
    TGridModel::setUp(view, model, multiSelect);
    // The rows come a page at a time from the database: a title click never sorts a part of them.
    view->setSortingEnabled(false);
    view->horizontalHeader()->setSortIndicatorShown(false);
    return view;
}

QLabel* withMargin(QLabel* legend)
{
    legend->setMargin(3);
    return legend;
}

QLabel* legend(const QString& caption, int colour) { return withMargin(screenparts::colourLegend(caption, colour)); }

QLabel* amountLabel()
{
    auto* l = new QLabel("0");
    l->setMinimumWidth(110);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setFrameShape(QFrame::StyledPanel);
    return l;
}

QString amount(double value) { return formatFloat(AMOUNT, value); }

// Copies the rows' data out of the model, so the result does not depend on the grid's query. The
// selection model counts a row here only when it is selected across its columns, which is why
// modeSelecforPagos asks for SelectRows.
TListMapString selectedRows(QTableView* view, TGridModel* model)
{
    TListMapString rows;
    for (const QModelIndex& index : view->selectionModel()->selectedRows())
        rows << model->row(index.row());
    return rows;
}

}  // namespace

TFCcuentas::TFCcuentas(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("CONSULTA ESTADO DE CUENTAS DE CLIENTES");
    FormCreate();
}

// The queries are members and go before the grids, which the base destructor deletes as children,
// so the grids must drop their pointers here.
TFCcuentas::~TFCcuentas() { releaseQueries(); }

void TFCcuentas::FormCreate()
{
    TDMod& run = TDMod::current();
    // Emptying the shared list here, and PAGOS below, means that closing the window without a pick
    // leaves nothing from an earlier one behind.
    run.LISTA_VENTAS.clear();
    conn_ = run.newConnection();
    query_ = std::make_unique<ReceivablesQuery>(*conn_, run.CIA, run.LOGIN, run.ALMACEN.GET_ALM());
    run.PAGOS = TPAGOS();

    PAGES = new QTabWidget;
    // The pages come before the data: loadCustomers needs GRID1, and the totals and customer lists
    // need their labels and boxes.
    TabSheet1 = accountsPage();
    TabSheet2 = documentsPage();
    TSFACTURACION = invoicesPage();
    PAGES->addTab(TabSheet1, "CUENTAS X COBRAR");
    PAGES->addTab(TabSheet2, "DOCTOS X DIAS DE ATRASO");
    PAGES->addTab(TSFACTURACION, "FACTURAS");
    PAGES->setCurrentWidget(TabSheet2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PAGES);

    loadCustomers(ReceivablesQuery::CustomerOrder::Open);
    const ReceivablesQuery::Totals totals = query_->totals();
    // When any is false the labels show a plain 0 and the three amounts are not used.
    LCRED->setText(totals.any ? amount(totals.credit) : "0");
    LPAG->setText(totals.any ? amount(totals.paid) : "0");
    LDIF->setText(totals.any ? amount(totals.balance) : "0");
    for (QComboBox* combo : {CBCLI, CBCLI2}) {
        // Entry 0 stands for every customer, so a customer's box position is one above its place
        // in LIST_DATO: the first customer is entry 1. search() and customerAt() work from the box
        // index, so this entry must stay in front.
        combo->addItem("TODOS LOS CLIENTES");
        combo->addItems(query_->customers().LIST_DATO);
        combo->setCurrentIndex(0);
    }
    // Replaces the workstation date that documentsPage put in, so the range starts from the
    // server's day.
    const QDate today = TUTILS_DB::SERVER_DATETIME(*conn_).date();
    DTP1->setDate(today);
    DTP2->setDate(today);
    colouring_ = true;
    // RBPRINT1 was checked before its signal was connected, so the visibility must be matched to
    // the starting choices by hand.
    showChoices();
    resize(sizeHint());
}

QWidget* TFCcuentas::accountsPage()
{
    GRID1 = new TGridModel(this);
    GRID1->setColumns({{"CLIENTE", "CVE", 50, {}},
                       {"NOMBRE", "CLIENTE", 260, {}},
                       {"IMPORTE", "TOTAL CREDITO", 100, AMOUNT},
                       {"PAGADO", "ABONO", 100, AMOUNT},
                       {"DIF", "SALDO", 100, AMOUNT},
                       {"NUM_FAC", "FACTURAS", 70, {}}});
    DBGrid1 = gridView(GRID1);
    DBGrid1->horizontalHeader()->setSectionsClickable(true);
    GRID2 = new TGridModel(this);
    GRID2->setColumns({{"FOLIO", "FACTURA", 70, {}},
                       {"FECHA", "FECHA FACTURA", 130, {}},
                       {"FECHA_VCTO", "FECHA DE VENCIMIENTO", 130, {}},
                       {"IMPORTE", "IMPORTE FACTURA", 100, AMOUNT},
                       {"PAGADO", "ABONO", 100, AMOUNT},
                       {"DIF", "SALDO", 100, AMOUNT}});
    DBGrid2 = gridView(GRID2);
    LCRED = amountLabel();
    LPAG = amountLabel();
    LDIF = amountLabel();
    auto* totals = new QHBoxLayout;
    totals->addStretch();
    for (const auto& [caption, value] :
         {std::pair{"TOTAL CREDITO", LCRED}, std::pair{"TOTAL ABONO", LPAG}, std::pair{"SALDO", LDIF}}) {
        totals->addWidget(new QLabel(caption));
        totals->addWidget(value);
    }
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(DBGrid1, 3);
    layout->addLayout(totals);
    layout->addWidget(DBGrid2, 2);

    // The selection model to watch exists once gridView has set the grid's model. Giving the view
    // another model later would swap it and silently drop this connection; reloading through
    // setQuery keeps the same model.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { ui::guarded(this, [this] { DBGrid1RowChanged(); }); });
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { ui::guarded(this, [this, column] { DBGrid1TitleClick(column); }); });
    return page;
}

QWidget* TFCcuentas::documentsPage()
{
    CBCLI = new QComboBox;
    CBCLI->setMinimumWidth(240);
    BitBtn1 = new QPushButton("BUSCAR");
    // The holder is gone at the end of the method, while its widgets live on through the member
    // pointers and the parent the layouts give them.
    const DueChoices due;
    RB1 = due.all;
    rb2 = due.overdue;
    RB3 = due.dueSoon;
    EDDIAS = due.days;
    CB = due.paid;
    // Radio buttons exclude each other within one parent, so this box and the print box below have
    // to stay separate: merged, choosing a print layout would clear the chosen age.
    auto* ages = new QGroupBox("FACTURAS");
    auto* agesLayout = new QGridLayout(ages);
    agesLayout->addWidget(RB1, 0, 0);
    agesLayout->addWidget(CB, 0, 1);
    agesLayout->addWidget(rb2, 1, 0);
    agesLayout->addWidget(RB3, 2, 0);
    agesLayout->addWidget(EDDIAS, 2, 1);
    CHBOXFECHA = new QCheckBox("RANGO FECHA");
    DTP1 = datePicker(QDate::currentDate());
    DTP2 = datePicker(QDate::currentDate());
    auto* dates = new QVBoxLayout;
    dates->addWidget(CHBOXFECHA);
    dates->addWidget(DTP1);
    dates->addWidget(DTP2);

    RBPRINT1 = new QRadioButton("GENERAL");
    RBPRINT2 = new QRadioButton("DETALLE");
    RBPRINT3 = new QRadioButton("TICKET DETALLE FACTURA");
    RBPRINT1->setChecked(true);
    CHBT = new QCheckBox("IMPRIMIR TICKET");
    CBEXPORT = new QCheckBox("EXPORT");
    BBPRINT = new QPushButton("IMPRIMIR");
    // Off until BitBtn1Click finds rows, because printing uses the filter which that search stored
    // in shown_.
    BBPRINT->setEnabled(false);
    auto* prints = new QGroupBox("TIPO DE IMPRESION");
    auto* printsLayout = new QGridLayout(prints);
    printsLayout->addWidget(RBPRINT1, 0, 0);
    printsLayout->addWidget(CBEXPORT, 0, 1);
    printsLayout->addWidget(RBPRINT2, 1, 0);
    printsLayout->addWidget(CHBT, 1, 1);
    printsLayout->addWidget(RBPRINT3, 2, 0);
    printsLayout->addWidget(BBPRINT, 2, 1);
    SBSELEC = new QPushButton("SELECCIONAR");
    SBSELEC->hide();

    auto* customer = new QVBoxLayout;
    customer->addWidget(new QLabel("CLIENTE"));
    customer->addWidget(CBCLI);
    customer->addWidget(BitBtn1);
    customer->addWidget(SBSELEC);
    customer->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(customer);
    top->addWidget(ages);
    top->addLayout(dates);
    top->addWidget(prints);

    GRID3 = new TGridModel(this);
    GRID3->setColumns({{"DOC", "DOCUMENTO", 70, {}},
                       {"FACTURA", "FOLIO DOCTO", 80, {}},
                       {"SERIE", "SERIE DOCTO", 45, {}},
                       {"ALIAS", "CLIENTE", 200, {}},
                       {"FECHA", "FECHA DOCTO", 140, {}},
                       {"FECHA_VCTO", "FECHA VCTO", 140, {}},
                       {"DIAS", "DIAS DE ATRASO", 45, {}},
                       {"IMPORTE", "IMPORTE DOCTO", 90, AMOUNT},
                       {"PAGADO", "ABONO", 90, AMOUNT},
                       {"DIF", "SALDO", 90, AMOUNT},
                       {"DESC_TIPOVENTA", "TIPO", 70, {}},
                       {"DESC_METODOPAGO", "FORMA PAGO", 100, {}},
                       {"OBSERV", "OBSERVACIONES", 150, {}}});
    // colouring_ is read when colours are asked for, so modeSelecforPagos can switch them off
    // after the grid is built.
    GRID3->setColourRule([this](const TMapString& row, const QString&) {
        return colouring_ ? TGridModel::Colours{-1, ReceivablesQuery::documentColour(row)} : TGridModel::Colours{};
    });
    DBGrid3 = gridView(GRID3);
    LSAL = amountLabel();
    auto* balance = new QHBoxLayout;
    balance->addStretch();
    balance->addWidget(new QLabel("SALDO"));
    balance->addWidget(LSAL);
    balance->addSpacing(20);
    for (QLabel* l : dueLegends())
        balance->addWidget(withMargin(l));

    GRID4 = new TGridModel(this);
    GRID4->setColumns({{"FECHA", "FECHA MOVIMIENTO", 140, {}},
                       {"PAGO", "TIPO", 100, {}},
                       {"ID_BANCO", "CVE", 40, {}},
                       {"DESCRIPCION", "NOMBRE BANCO", 120, {}},
                       {"REFERENCIA", "REFERENCIA PAGO", 100, {}},
                       {"NO_CHEQUE", "NUM. CHEQUE", 80, {}},
                       {"FECHA_COB", "F. COBRO", 125, {}},
                       {"CARGO", "CARGOS", 90, AMOUNT},
                       {"ABONO", "ABONOS", 90, AMOUNT},
                       {"FOLIO_PAGO", "FOLIO DEL PAGO", 80, {}}});
    DBGrid4 = gridView(GRID4);

    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addWidget(DBGrid3, 3);
    layout->addLayout(balance);
    layout->addWidget(DBGrid4, 2);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { BitBtn1Click(); }); });
    // toggled fires for the button switched off as well as the one switched on; showChoices reads
    // just the present state, so running twice changes nothing.
    for (QRadioButton* b : {RB1, rb2, RB3, RBPRINT1, RBPRINT2, RBPRINT3})
        connect(b, &QRadioButton::toggled, this, [this] { showChoices(); });
    connect(DBGrid3->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { ui::guarded(this, [this] { DBGrid3RowChanged(); }); });
    connect(DBGrid3, &QTableView::doubleClicked, this, [this] { ui::guarded(this, [this] { DBGrid3DblClick(); }); });
    connect(DBGrid4, &QTableView::doubleClicked, this, [this] { ui::guarded(this, [this] { DBGrid4DblClick(); }); });
    connect(BBPRINT, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { BBPRINTClick(); }); });
    connect(SBSELEC, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { SBSELECClick(); }); });
    return page;
}

QWidget* TFCcuentas::invoicesPage()
{
    CBCLI2 = new QComboBox;
    CBCLI2->setMinimumWidth(240);
    DTPINI = datePicker(QDate::currentDate());
    DTPFIN = datePicker(QDate::currentDate());
    BitBtn3 = new QPushButton("BUSCAR");
    RBACT = new QRadioButton("ACTIVAS");
    RBCAN = new QRadioButton("CANCELADAS");
    RBALL = new QRadioButton("TODAS");
    RBALL->setChecked(true);
    auto* status = new QGroupBox("STATUS");
    auto* statusLayout = new QVBoxLayout(status);
    for (QRadioButton* b : {RBACT, RBCAN, RBALL})
        statusLayout->addWidget(b);
    auto* printType = new QGroupBox("TIPO IMPRESION");
    auto* printLayout = new QVBoxLayout(printType);
    RGTI[0] = new QRadioButton("UNA FACTURA");
    RGTI[1] = new QRadioButton("TODAS");
    RGTI[1]->setChecked(true);
    printLayout->addWidget(RGTI[0]);
    printLayout->addWidget(RGTI[1]);
    chbexport = new QCheckBox("Exportar");
    BitBtn2 = new QPushButton("IMPRIMIR");
    BBCARAGARDATOS = new QPushButton("CARGAR DATOS PARA NOTA CREDITO");
    BBCARAGARDATOS->hide();

    auto* filters = new QGridLayout;
    filters->addWidget(new QLabel("CLIENTE"), 0, 0);
    filters->addWidget(CBCLI2, 0, 1);
    filters->addWidget(new QLabel("INICIO"), 1, 0);
    filters->addWidget(DTPINI, 1, 1);
    filters->addWidget(new QLabel("FIN"), 2, 0);
    filters->addWidget(DTPFIN, 2, 1);
    filters->addWidget(BitBtn3, 3, 1);
    auto* actions = new QVBoxLayout;
    actions->addWidget(chbexport);
    actions->addWidget(BitBtn2);
    actions->addWidget(BBCARAGARDATOS);
    // PAID and OVERDUE are borrowed here as colours for active and cancelled invoices; they need
    // to agree with what invoiceColour gives the rows.
    actions->addWidget(legend("ACTIVAS", ReceivablesQuery::PAID));
    actions->addWidget(legend("CANCELADAS", ReceivablesQuery::OVERDUE));
    auto* top = new QHBoxLayout;
    top->addLayout(filters);
    top->addWidget(status);
    top->addWidget(printType);
    top->addLayout(actions);
    top->addStretch();

    GRID5 = new TGridModel(this);
    GRID5->setColumns({{"FECHA", "FECHA FACTURA", 140, {}},
                       {"SERIE", "SERIE FACTURA", 45, {}},
                       {"FOLIO", "FOLIO FACTURA", 60, {}},
                       {"NOMBRE", "CLIENTE", 200, {}},
                       {"IMPORTE", "IMPORTE FACTURA", 90, AMOUNT},
                       {"ABONO", "ABONOS", 90, AMOUNT},
                       {"SALDO", "SALDO FACTURA", 90, AMOUNT},
                       {"DESC_METODOPAGO", "FORMA PAGO", 100, {}},
                       {"UUID", "FOLIO FISCAL (UUID)", 240, {}},
                       {"OBSERV", "OBSERVACIONES", 150, {}}});
    GRID5->setColourRule([](const TMapString& row, const QString&) {
        return TGridModel::Colours{-1, ReceivablesQuery::invoiceColour(row)};
    });
    DBGrid5 = gridView(GRID5);

    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addWidget(DBGrid5, 1);

    connect(BitBtn3, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { BitBtn3Click(); }); });
    // clicked is used, not toggled: toggled would run the search twice for one choice, once for
    // each button that changes, and again whenever code sets a button.
    for (QRadioButton* b : {RBACT, RBCAN, RBALL})
        connect(b, &QRadioButton::clicked, this, [this] { ui::guarded(this, [this] { BitBtn3Click(); }); });
    connect(DBGrid5, &QTableView::doubleClicked, this, [this] { ui::guarded(this, [this] { DBGrid5DblClick(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { BitBtn2Click(); }); });
    connect(BBCARAGARDATOS, &QPushButton::clicked, this,
            [this] { ui::guarded(this, [this] { BBCARAGARDATOSClick(); }); });
    return page;
}

void TFCcuentas::loadCustomers(ReceivablesQuery::CustomerOrder order)
{
    GRID1->releaseQuery();
    query_->customersWithBalances(customers_, order);
    GRID1->setQuery(&customers_);
}

// Hiding a control keeps its state: CB can stay checked while rb2 or RB3 is chosen, and search()
// still passes it on.
void TFCcuentas::showChoices()
{
    EDDIAS->setVisible(RB3->isChecked());
    CB->setVisible(RB1->isChecked());
    CBEXPORT->setVisible(RBPRINT1->isChecked());
}

// Moving to a customer runs a query for that one customer. Without a current row the lower grid
// keeps what it shows.
void TFCcuentas::DBGrid1RowChanged()
{
    const int row = DBGrid1->currentIndex().row();
    if (row < 0)
        return;
    GRID2->releaseQuery();
    query_->invoicesOf(GRID1->value(row, "CLIENTE").toInt(), invoicesOf_);
    GRID2->setQuery(&invoicesOf_);
}

// Two headings reorder by running the statement again, NOMBRE by name and DIF by balance; a click
// on another heading leaves the list alone. Ordering in the statement also covers customers not
// yet read into the grid.
void TFCcuentas::DBGrid1TitleClick(int column)
{
    const QString field = GRID1->columns().at(column).field;
    if (field == "NOMBRE")
        loadCustomers(ReceivablesQuery::CustomerOrder::ByName);
    else if (field == "DIF")
        loadCustomers(ReceivablesQuery::CustomerOrder::ByBalance);
}

// The age falls back to Any when neither rb2 nor RB3 is checked. dueDays is filled in regardless,
// though its box shows only with RB3.
ReceivablesQuery::Search TFCcuentas::search() const
{
    ReceivablesQuery::Search s;
    s.customerEntry = CBCLI->currentIndex();
    s.paid = CB->isChecked();  // counts with "TODAS" only, where it shows
    s.dateRange = CHBOXFECHA->isChecked();
    s.from = DTP1->date();
    s.to = DTP2->date();
    s.age = rb2->isChecked()   ? ReceivableFilter::Age::Overdue
            : RB3->isChecked() ? ReceivableFilter::Age::DueSoon
                               : ReceivableFilter::Age::Any;
    s.dueDays = EDDIAS->value();
    return s;
}

void TFCcuentas::BitBtn1Click()
{
    // Kept as a member so BBPRINTClick prints by the filter of the documents on show, even if the
    // choices were changed after the search.
    shown_ = query_->filterOf(search());
    GRID3->releaseQuery();
    GRID4->releaseQuery();
    // The movements belong to a document of the previous list, so they go with it.
    GRID4->clear();
    query_->documents(shown_, documents_);
    GRID3->setQuery(&documents_);
    // For this label isHidden() turns true on an explicit hide(), as in modeSelecforPagos.
    // isVisible() would also be false while another tab is in front or the window is not yet
    // shown, and the balance would be skipped then.
    if (!LSAL->isHidden()) {
        const double balance = query_->balance(shown_);
        // A plain 0 means nothing was found; documents that exist but sum to zero show their
        // balance in the amount format.
        LSAL->setText(balance == 0 && GRID3->rowCount() == 0 ? "0" : amount(balance));
    }
    BBPRINT->setEnabled(GRID3->rowCount() > 0);
}

void TFCcuentas::DBGrid3RowChanged()
{
    const int row = DBGrid3->currentIndex().row();
    if (row < 0)
        return;
    GRID4->releaseQuery();
    query_->movements(GRID3->row(row), movements_);
    GRID4->setQuery(&movements_);
}

void TFCcuentas::DBGrid3DblClick()
{
    const int row = DBGrid3->currentIndex().row();
    if (row < 0)
        return;
    const TMapString& r = GRID3->row(row);
    TDMod::current().INI_FORM_DET(r.value("SERIE").trimmed(), r.value("FOLIO").toInt(), r.value("TIPO_DOC").toInt(),
                                  r.value("TIPO_FAC").toInt());
}

// A pick needs a document and one of its movements, because pickPayment is given both rows along
// with PAGOS. A non-empty answer is the reason for refusing, and the window then stays open.
void TFCcuentas::DBGrid4DblClick()
{
    const int document = DBGrid3->currentIndex().row();
    const int movement = DBGrid4->currentIndex().row();
    if (document < 0 || movement < 0)
        return;
    const QString refusal = query_->pickPayment(GRID3->row(document), GRID4->row(movement), TDMod::current().PAGOS);
    if (!refusal.isEmpty()) {
        ui::error(refusal, this);
        return;
    }
    close();
}

// Runs work in a transaction on a connection made for it and dropped at the end, so conn_ and the
// grids still reading from it are left alone. The messages are shown after inTransaction returns,
// so a dialog waiting for the user does not hold up the work.
void TFCcuentas::onOwnConnection(const std::function<QStringList(TCON_DB&)>& work)
{
    std::unique_ptr<TCON_DB> conn = TDMod::current().newConnection();
    const QStringList messages = inTransaction(*conn, true, [&] { return work(*conn); });
    for (const QString& message : messages)
        ui::info(message, this);
}

void TFCcuentas::BBPRINTClick()
{
    const TDMod& run = TDMod::current();
    ReceivablesQueryPrints::Documents request;
    request.filter = shown_;
    request.customerBalance = CHBT->isChecked();
    // RBPRINT1 is not tested; General is what remains when neither of the others is checked.
    request.layout = RBPRINT2->isChecked()   ? ReceivablesQueryPrints::DocumentsLayout::Detail
                     : RBPRINT3->isChecked() ? ReceivablesQueryPrints::DocumentsLayout::TicketDetail
                                             : ReceivablesQueryPrints::DocumentsLayout::General;
    request.exportFile = CBEXPORT->isChecked();
    request.customerText = CBCLI->currentText();
    if (const int row = DBGrid3->currentIndex().row(); row >= 0)
        request.selected = GRID3->row(row);
    onOwnConnection([&](TCON_DB& conn) {
        return ReceivablesQueryPrints(conn, {run.CIA, run.ALMACEN.GET_ALM(), run.PARAMS}).printDocuments(request);
    });
}

void TFCcuentas::BitBtn3Click()
{
    GRID5->releaseQuery();
    query_->invoices(query_->customerAt(CBCLI2->currentIndex()), DTPINI->date(), DTPFIN->date(), invoices_);
    GRID5->setQuery(&invoices_);
}

// The document type is a fixed 1 here, where DBGrid3DblClick reads it from the row's TIPO_DOC.
void TFCcuentas::DBGrid5DblClick()
{
    const int row = DBGrid5->currentIndex().row();
    if (row < 0)
        return;
    const TMapString& r = GRID5->row(row);
    TDMod::current().INI_FORM_DET(r.value("SERIE").trimmed(), r.value("FOLIO").toInt(), 1, r.value("TIPO_FAC").toInt());
}

// Unlike BBPRINTClick, this reads customer, dates and status from the page at the click, so a
// choice changed since the last BUSCAR counts.
void TFCcuentas::BitBtn2Click()
{
    const TDMod& run = TDMod::current();
    ReceivablesQueryPrints::Invoices request;
    request.exportFile = chbexport->isChecked();
    request.all = RGTI[1]->isChecked();
    request.status = RBACT->isChecked()   ? ReceivablesQueryPrints::Status::Active
                     : RBCAN->isChecked() ? ReceivablesQueryPrints::Status::Cancelled
                                          : ReceivablesQueryPrints::Status::All;
    request.customer = query_->customerAt(CBCLI2->currentIndex());
    request.from = DTPINI->date();
    request.to = DTPFIN->date();
    if (const int row = DBGrid5->currentIndex().row(); row >= 0)
        request.selected = GRID5->row(row);
    onOwnConnection([&](TCON_DB& conn) {
        return ReceivablesQueryPrints(conn, {run.CIA, run.ALMACEN.GET_ALM(), run.PARAMS}).printInvoices(request);
    });
}

// Follows the same rule as DBGrid4DblClick: an empty answer means the invoice was accepted and the
// window may close; otherwise the reason is shown and it stays.
void TFCcuentas::BBCARAGARDATOSClick()
{
    const int row = DBGrid5->currentIndex().row();
    if (row < 0)
        return;
    const QString refusal = query_->pickInvoice(GRID5->row(row), TDMod::current().PAGOS);
    if (!refusal.isEmpty()) {
        ui::error(refusal, this);
        return;
    }
    close();
}

// For a caller that wants several documents back, to be called on the built screen before it is
// searched. Hiding LSAL also makes BitBtn1Click skip the balance query, and SBSELEC takes the
// place of printing.
void TFCcuentas::modeSelecforPagos()
{
    colouring_ = false;
    DBGrid3->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DBGrid3->setSelectionBehavior(QAbstractItemView::SelectRows);
    LSAL->hide();
    BBPRINT->hide();
    SBSELEC->show();
}

// The result replaces the former list in TDMod, where the caller can read it after this window is
// gone.
void TFCcuentas::SBSELECClick()
{
    TDMod::current().LISTA_VENTAS = ReceivablesQuery::selection(selectedRows(DBGrid3, GRID3));
    close();
}

// Called on closing and again by the destructor, which also covers a screen deleted without being
// closed.
void TFCcuentas::releaseQueries()
{
    for (TGridModel* grid : {GRID1, GRID2, GRID3, GRID4, GRID5})
        grid->releaseQuery();
}

void TFCcuentas::closeEvent(QCloseEvent* event)
{
    // Grids first, then queries, then the commit: a grid must not read from a closed query, and
    // these five results are no longer open when conn_ commits.
    releaseQueries();
    for (db::Query* q : {&customers_, &invoicesOf_, &documents_, &movements_, &invoices_})
        q->close();
    ui::guarded(this, [this] { TCON_DB::COMMIT(conn_.get(), true); });
    Tfwingen2::closeEvent(event);
}
