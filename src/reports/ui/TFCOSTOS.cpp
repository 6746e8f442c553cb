/*
 * Lists product sales with cost and profit for a date range, shows the total profit, and prints or
 * exports the same kind of range. The constructor builds the widgets, then opens the connection
 * that the listing and the grid's query work on. A search fills rows_, which the grid reads
 * directly, so the grid has to let go of it before each new search and before the connection
 * closes.
 */
#include "reports/ui/TFCOSTOS.h"
#include "core/base/AppHome.h"
#include "core/base/FormatFloat.h"
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/TGridModel.h"
#include "platform/ui/UiMessages.h"
#include "reports/ui/ReportScreenParts.h"
#include "reports/print/TQRUTILIDAD.h"
#include "reports/rules/ProfitListing.h"
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
const QString MONEY = "###,###,###.00";
}

TFCOSTOS::TFCOSTOS(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("COSTOS");
    setProperty("formClass", "TFCOSTOS");
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(reportui::dateRangeBox(DTP1, DTP2));
    auto* products = new QGroupBox("PRODUCTOS");
    auto* productsLayout = new QVBoxLayout(products);
    LBPRODUCTOS = new QListWidget;
    LBPRODUCTOS->addItem("TODOS LOS PRODUCTOS");
    LBPRODUCTOS->setMaximumHeight(48);
    productsLayout->addWidget(LBPRODUCTOS);
    top->addWidget(products);
    BBUSCAR = new QPushButton("BUSCAR");
    BBPRINT = new QPushButton("IMPRIMIR");
    CHBEXPO = new QCheckBox("EXPO");
    for (QWidget* w : std::initializer_list<QWidget*>{BBUSCAR, BBPRINT, CHBEXPO})
        top->addWidget(w);
    top->addStretch();
    layout->addLayout(top);

    GRID = new TGridModel(this);
    GRID->setColumns({{"MATERIAL", "CLAVE PRODUCTO", 80, {}},
                      {"NOMBRE", "NOMBRE DEL PRODUCTO", 220, {}},
                      {"FOLIO", "FOLIO VENTA", 70, {}},
                      {"CANTIDAD", "CANTIDAD VENDIDA", 70, {}},
                      {"P_COMPRA", "PRECIO COMPRA", 80, MONEY},
                      {"TOTAL_COMPRA", "TOTAL COMPRA", 90, MONEY},
                      {"P_VENTA", "PRECIO VENTA", 80, MONEY},
                      {"TOTAL_VENTA", "TOTAL VENTA", 90, MONEY},
                      {"UTXUNI", "UTILIDAD POR UNIDAD", 80, MONEY},
                      {"UTILIDAD", "UTILIDAD $", 90, MONEY}});
    DBGrid1 = new QTableView;
    TGridModel::setUp(DBGrid1, GRID, false);
    DBGrid1->verticalHeader()->hide();
    layout->addWidget(DBGrid1, 1);
    auto* total = new QHBoxLayout;
    total->addStretch();
    total->addWidget(new QLabel("UTILIDAD"));
    LUTILIDAD = new QLabel(".00");
    LUTILIDAD->setMinimumWidth(120);
    LUTILIDAD->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    total->addWidget(LUTILIDAD);
    layout->addLayout(total);
    resize(980, 600);

    // The listing and the starting dates both need the open connection, so it comes first.
    conn_ = TDMod::current().newConnection();
    listing_ = std::make_unique<ProfitListing>(*conn_);
    reportui::startOnServerDate(*conn_, DTP1, DTP2);

    connect(BBUSCAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { BUSCAR(); }); });
    connect(BBPRINT, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { IMPRIMIR(); }); });
}

TFCOSTOS::~TFCOSTOS()
{
    try {
        closeConnection();
    } catch (...) {
    }
}

void TFCOSTOS::BUSCAR()
{
    // The grid is detached while search reruns rows_ and is attached again to the new result;
    // otherwise it could read a query that is being replaced.
    GRID->releaseQuery();
    const double total = listing_->search(DTP1->date(), DTP2->date(), rows_);
    GRID->setQuery(&rows_);
    LUTILIDAD->setText(formatFloat(MONEY, total));
}

// Works from the dates now in the boxes and not from the rows on the grid, so no search is needed
// first. With CHBEXPO checked the listing is exported to the application's home folder and nothing
// is printed.
void TFCOSTOS::IMPRIMIR()
{
    if (CHBEXPO->isChecked()) {
        listing_->exportTo(appHomeFolder(), DTP1->date(), DTP2->date());
        return;
    }
    TQRUTILIDAD report;
    report.PRINT_REPORT(*conn_, DTP1->date(), DTP2->date(), 1);
}

void TFCOSTOS::closeEvent(QCloseEvent* event)
{
    Tfwingen2::closeEvent(event);
    ui::guarded(this, [this] { closeConnection(); });
}

// Called on closing and again by the destructor, where the null check ends the second call. The
// order matters: the grid lets go of rows_, rows_ is closed, the work is committed, and only then
// is the connection destroyed, so nothing still reads through it.
void TFCOSTOS::closeConnection()
{
    if (!conn_)
        return;
    GRID->releaseQuery();
    rows_.close();
    TCON_DB::COMMIT(conn_.get(), true);
    conn_.reset();
}
