/*
 * Searches sales by customer for the dates, customer and options on screen, and shows or exports
 * the result. request() turns the controls into one Search value, which the search, the title
 * click and the export each hand to business_. The first two have IBQ filled, copy it into shown_
 * and give those same rows to both grids. The connection opened in the constructor is passed to
 * business_ and lasts until closeConnection() commits and drops it.
 */
#include "reports/ui/TFCVentasGralXCliente.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"
#include "core/rules/TDMod.h"
#include "core/ui/TGridModel.h"
#include "platform/ui/UiMessages.h"
#include "reports/ui/ReportScreenParts.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {
const QString MONEY = "###,###,###.00";
}

TFCVentasGralXCliente::TFCVentasGralXCliente(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("VENTAS X CLIENTE");
    setProperty("formClass", "TFCVentasGralXCliente");
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    // Has to run before startOnServerDate() below, because nothing else in this class assigns DTP1
    // and DTP2.
    top->addWidget(reportui::dateRangeBox(DTP1, DTP2));
    auto* customer = new QVBoxLayout;
    customer->addWidget(new QLabel("CLIENTE"));
    CBCLI = new QComboBox;
    CBCLI->setEditable(true);
    // Typed text must not become an item: request() identifies the customer by the item's index.
    CBCLI->setInsertPolicy(QComboBox::NoInsert);
    CBCLI->setMinimumWidth(260);
    customer->addWidget(CBCLI);
    top->addLayout(customer);
    BitBtn1 = new QPushButton("BUSCAR");
    BBPRINT = new QPushButton("EXPORTAR");
    CHB_COSTOS = new QCheckBox("COSTOS");
    // The element type is spelled out because buttons and a check box have different pointer
    // types, from which the compiler could not deduce one.
    for (QWidget* w : std::initializer_list<QWidget*>{BitBtn1, BBPRINT, CHB_COSTOS})
        top->addWidget(w);
    top->addStretch();
    layout->addLayout(top);

    PC1 = new QTabWidget;
    PC1->setTabPosition(QTabWidget::South);
    auto* grouped = new QWidget;
    auto* groupedLayout = new QVBoxLayout(grouped);
    auto* parts = new QHBoxLayout;
    CHBDAY = new QCheckBox("DIA");
    CHBMONTH = new QCheckBox("MES");
    CHBYEAR = new QCheckBox("AÑO");
    for (QCheckBox* box : {CHBDAY, CHBMONTH, CHBYEAR}) {
        box->setChecked(true);
        parts->addWidget(box);
    }
    parts->addStretch();
    groupedLayout->addLayout(parts);
    GRID1 = new TGridModel(this);
    DBGrid1 = reportui::unsortedGrid(GRID1, {{"FECHA_V", "FECHA VENTA", 80, {}},
                               {"NOMBRE_CLIENTE", "NOMBRE DEL CLIENTE", 200, {}},
                               {"OBS_CLI", "OBSERVACIONES", 120, {}},
                               {"LIM_IMPORTE_CREDITO", "LIMITE CREDITO", 90, MONEY},
                               {"CP", "CODIGO POSTAL", 50, {}},
                               {"NUM_PREVENTAS", "PREVENTAS", 70, {}},
                               {"NUM_VENTAS", "VENTAS", 60, {}},
                               {"PORC_EV", "EFECTIVIDAD", 80, {}},
                               {"T_TOTAL", "TOTAL VENDIDO", 90, MONEY},
                               {"PROM_VENTAS", "PROMEDIO POR VENTA", 90, MONEY},
                               {"TOTAL_COMPRA", "TOTAL COMPRA", 90, {}},
                               {"UTILIDAD", "UTILIDAD $", 90, {}}});
    groupedLayout->addWidget(DBGrid1, 1);
    PC1->addTab(grouped, "AGRUPADO");
    auto* folios = new QWidget;
    auto* foliosLayout = new QVBoxLayout(folios);
    GRID2 = new TGridModel(this);
    DBGrid2 = reportui::unsortedGrid(GRID2, {{"FECHA_V", "FECHA VENTA", 130, {}},
                               {"FOLIOSERIE", "SERIE Y FOLIO", 90, {}},
                               {"NOMBRE_CLIENTE", "NOMBRE DEL CLIENTE", 200, {}},
                               {"OBS_CLI", "OBSERVACIONES", 120, {}},
                               {"LIM_IMPORTE_CREDITO", "LIMITE CREDITO", 90, MONEY},
                               {"CP", "CODIGO POSTAL", 50, {}},
                               {"T_TOTAL", "TOTAL VENDIDO", 90, MONEY},
                               {"TOTAL_COMPRA", "TOTAL COMPRA", 90, {}},
                               {"UTILIDAD", "UTILIDAD $", 90, {}}});
    foliosLayout->addWidget(DBGrid2, 1);
    PC1->addTab(folios, "FOLIOS");
    layout->addWidget(PC1, 1);
    resize(1000, 600);

    TDMod& dmod = TDMod::current();
    // The connection comes first, since the starting dates and business_ both take it; business_
    // in turn must exist before it can supply the customer items.
    DB_CON = dmod.newConnection();
    reportui::startOnServerDate(*DB_CON, DTP1, DTP2);
    business_ = std::make_unique<SalesByCustomer>(*DB_CON, dmod.LOGIN);
    CBCLI->addItems(business_->customerItems());
    CBCLI->setCurrentIndex(0);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { FIND_VENTAS_X_CLIENTE(); }); });
    connect(BBPRINT, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { BBPRINTClick(); }); });
    // Both grids' titles lead to the same method. The clicked section is used as an index into the
    // model's column list to find the field name. The capture is written model = model because a
    // structured binding cannot be captured by plain name before C++20.
    for (auto [view, model] : {std::pair{DBGrid1, GRID1}, {DBGrid2, GRID2}})
        connect(view->horizontalHeader(), &QHeaderView::sectionClicked, this, [this, model = model](int section) {
            ui::guarded(this, [&] { DBGrid1TitleClick(model->columns().at(section).field); });
        });
}

// An exception leaving a destructor would end the program, so a failure while closing is swallowed
// here.
TFCVentasGralXCliente::~TFCVentasGralXCliente()
{
    try {
        closeConnection();
    } catch (...) {
    }
}

// Reads the controls afresh at each call, so a title click or an export after a date was changed
// uses the new date, not the one behind the rows on screen. The customer counts only while the
// text still matches the selected item: with item 5 selected and unknown text typed over it,
// findText() gives -1, which differs from 5, and customerItem becomes 0.
SalesByCustomer::Search TFCVentasGralXCliente::request() const
{
    SalesByCustomer::Search s;
    s.first = DTP1->date();
    s.last = DTP2->date();
    s.day = CHBDAY->isChecked();
    s.month = CHBMONTH->isChecked();
    s.year = CHBYEAR->isChecked();
    s.costs = CHB_COSTOS->isChecked();
    // Text that names no customer leaves the index below 1: every customer.
    s.customerItem = CBCLI->findText(CBCLI->currentText()) == CBCLI->currentIndex() ? CBCLI->currentIndex() : 0;
    // Depends on the order of the tabs: AGRUPADO was added first and so has index 0.
    s.grouped = PC1->currentIndex() == 0;
    return s;
}

void TFCVentasGralXCliente::FIND_VENTAS_X_CLIENTE()
{
    // request() must be taken before the tab is switched at the end, since the current tab decides
    // whether grouped rows or single documents are asked for.
    business_->search(request(), IBQ);
    shown_ = TIBQ_CONV::IBQTOLIST(IBQ);
    GRID1->setRows(shown_);
    GRID2->setRows(shown_);
    PC1->setCurrentIndex(0);
}

void TFCVentasGralXCliente::DBGrid1TitleClick(const QString& field)
{
    // The order is applied by business_, which refills IBQ, and not by sorting shown_; the rows
    // then have to be copied and set on both grids again.
    business_->orderBy(field, request(), IBQ);
    shown_ = TIBQ_CONV::IBQTOLIST(IBQ);
    GRID1->setRows(shown_);
    GRID2->setRows(shown_);
    PC1->setCurrentIndex(0);
}

void TFCVentasGralXCliente::BBPRINTClick()
{
    // The export gets its own Search from the controls and does not read shown_. If it throws, the
    // message below is skipped.
    business_->exportTo(TDMod::current().PARAMS, request());
    ui::info("Reporte exportado ...", this);
}

void TFCVentasGralXCliente::closeEvent(QCloseEvent* event)
{
    Tfwingen2::closeEvent(event);
    ui::guarded(this, [this] { closeConnection(); });
}

// Called from closeEvent() and again from the destructor; the null test makes the second call do
// nothing. The query and business_ are closed before the commit, and the connection is released
// last. If an earlier step throws, DB_CON stays set and the destructor tries once more.
void TFCVentasGralXCliente::closeConnection()
{
    if (!DB_CON)
        return;
    IBQ.close();
    business_->close();
    TCON_DB::COMMIT(DB_CON.get(), true);
    DB_CON.reset();
}
