/*
 * Shows sales per seller for a range of dates as a grid, a bar chart and totals. A search runs
 * ejecutarConsulta(), which fills rows_, and then graficar() and getDatosGlobales(), which both
 * work from rows_ without querying again. A click on a column title repeats only the query, in
 * another order. The IMPORTES box shows or hides the figures around the chart, and graficar()
 * applies it again after building new axes.
 */
#include "reports/ui/TFVENTASXVENDEDOR.h"
#include "core/base/FormatFloat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"
#include "core/rules/TDMod.h"
#include "core/ui/TGridModel.h"
#include "platform/ui/UiMessages.h"
#include "reports/ui/ReportScreenParts.h"
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <QValueAxis>

namespace {
const QString MONEY = "###,###,###.00";
}

TFVENTASXVENDEDOR::TFVENTASXVENDEDOR(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("VENTAS X VENDEDOR");
    setProperty("formClass", "TFVENTASXVENDEDOR");
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    // Must come before startOnServerDate() below: DTPINI and DTPFIN are assigned nowhere else in
    // this class.
    top->addWidget(reportui::dateRangeBox(DTPINI, DTPFIN));
    BBBUSCAR = new QPushButton("BUSCAR");
    CHBIMPORTES = new QCheckBox("IMPORTES");
    CHBIMPORTES->setChecked(true);
    top->addWidget(BBBUSCAR);
    top->addWidget(CHBIMPORTES);
    top->addStretch();
    layout->addLayout(top);

    auto* strip = new QHBoxLayout;
    LTOTAL = new QLabel("00.0");
    lnumVentas = new QLabel("0");
    lprom = new QLabel("0");
    for (const auto& [caption, label] :
         {std::pair{"TOTAL VENTA:", LTOTAL}, {"NUMERO DE VENTAS:", lnumVentas}, {"VENTAS PROMEDIO:", lprom}}) {
        strip->addWidget(new QLabel(caption));
        label->setMinimumWidth(100);
        strip->addWidget(label);
    }
    strip->addStretch();
    layout->addLayout(strip);

    auto* splitter = new QSplitter;
    Panel3 = new QWidget;
    auto* panelLayout = new QVBoxLayout(Panel3);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    GRID = new TGridModel(this);
    DBG = reportui::unsortedGrid(GRID, {{"UATENDIO", "ATENDIO", 110, {}},
                                        {"NUMVENTAS", "NUM VENTAS", 70, {}},
                                        {"VENTAS", "TOTAL", 90, MONEY},
                                        {"PROMVENTA", "PROMEDIO", 90, MONEY}});
    panelLayout->addWidget(DBG);
    Panel3->setFixedWidth(377);
    splitter->addWidget(Panel3);
    auto* chart = new QChart;
    chart->setTitle("TChart");
    Chart1 = new QChartView(chart);
    splitter->addWidget(Chart1);
    layout->addWidget(splitter, 1);
    resize(1000, 600);

    // Opened before sellers_ and the starting dates, which both take it.
    CONN = TDMod::current().newConnection();
    sellers_ = std::make_unique<SalesBySeller>(*CONN);
    reportui::startOnServerDate(*CONN, DTPINI, DTPFIN);

    connect(BBBUSCAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { BBBUSCARClick(); }); });
    // toggled also fires when the box is changed from code. The box was checked before this
    // connection is made, so CHBIMPORTESClick() does not run during construction.
    connect(CHBIMPORTES, &QCheckBox::toggled, this, [this] { CHBIMPORTESClick(); });
    connect(DBG->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { ui::guarded(this, [&] { DBGTitleClick(GRID->columns().at(section).field); }); });
}

// Swallows a failure while closing, since an exception leaving a destructor would end the program.
TFVENTASXVENDEDOR::~TFVENTASXVENDEDOR()
{
    try {
        closeConnection();
    } catch (...) {
    }
}

// The query has to come first: the chart and the totals are figured from the rows_ it leaves.
void TFVENTASXVENDEDOR::BBBUSCARClick()
{
    ejecutarConsulta(DTPINI->date(), DTPFIN->date());
    graficar();
    getDatosGlobales();
}

void TFVENTASXVENDEDOR::ejecutarConsulta(const QDate& FECHAINI, const QDate& FECHAFIN)
{
    sellers_->query(FECHAINI, FECHAFIN, IBQ);
    rows_ = TIBQ_CONV::IBQTOLIST(IBQ);
    GRID->setRows(rows_);
}

// Rebuilds the chart from nothing at each search. Every seller becomes a bar set of its own
// holding a single value, which gives each one its own colour and legend entry instead of a label
// on the axis.
void TFVENTASXVENDEDOR::graficar()
{
    QChart* chart = Chart1->chart();
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes())
        chart->removeAxis(axis);
    auto* series = new QBarSeries;
    QStringList labels;
    double highest = 0;
    for (const SalesBySeller::Bar& bar : SalesBySeller::bars(rows_)) {
        auto* set = new QBarSet(bar.label);
        set->append(bar.value);
        set->setColor(bar.colour);
        series->append(set);
        labels << bar.label;
        highest = std::max(highest, bar.value);
    }
    chart->addSeries(series);
    auto* bottom = new QBarCategoryAxis;
    // One blank category is enough, because each set has just one value; the sellers' names appear
    // in the legend.
    bottom->append(QStringList{QString()});
    bottom->setTitleText("VENDEDORES");
    auto* left = new QValueAxis;
    // Leaves a tenth of free space above the tallest bar: a highest value of 5000 gives an axis up
    // to 5500. With no rows, or none above zero, the axis runs from 0 to 1 so that it still has a
    // length.
    left->setRange(0, highest > 0 ? highest * 1.1 : 1);
    left->setTitleText("VENTAS");
    chart->addAxis(bottom, Qt::AlignBottom);
    chart->addAxis(left, Qt::AlignLeft);
    // An axis can be attached only once both it and the series belong to the chart, hence the
    // addSeries() and addAxis() calls before.
    series->attachAxis(bottom);
    series->attachAxis(left);
    // New axes start out visible, so the check box has to be applied to them again.
    CHBIMPORTESClick();
}

void TFVENTASXVENDEDOR::getDatosGlobales()
{
    const SalesBySeller::Totals t = SalesBySeller::totals(rows_);
    LTOTAL->setText(formatFloat(MONEY, t.total));
    lnumVentas->setText(QString::number(t.count));
    lprom->setText(formatFloat(MONEY, t.average));
}

void TFVENTASXVENDEDOR::DBGTitleClick(const QString& field)
{
    // The order must be set before the query runs. Only rows_ and the grid are refreshed here; the
    // chart and the totals are not redrawn.
    sellers_->setOrderBy(field);
    ejecutarConsulta(DTPINI->date(), DTPFIN->date());
}

void TFVENTASXVENDEDOR::CHBIMPORTESClick()
{
    const bool shown = CHBIMPORTES->isChecked();
    QChart* chart = Chart1->chart();
    chart->legend()->setVisible(shown);
    for (QAbstractAxis* axis : chart->axes())
        axis->setVisible(shown);
    // A fixed width of 0 collapses the whole panel with its grid and leaves the splitter's space
    // to the chart.
    Panel3->setFixedWidth(shown ? 400 : 0);
    LTOTAL->setVisible(shown);
    lnumVentas->setVisible(shown);
}

void TFVENTASXVENDEDOR::closeEvent(QCloseEvent* event)
{
    Tfwingen2::closeEvent(event);
    ui::guarded(this, [this] { closeConnection(); });
}

// Reached from closeEvent() and again from the destructor, where the null test ends the second
// call. The query is closed before the commit and the connection released last, so a step that
// throws leaves CONN set for the destructor to retry.
void TFVENTASXVENDEDOR::closeConnection()
{
    if (!CONN)
        return;
    IBQ.close();
    TCON_DB::COMMIT(CONN.get(), true);
    CONN.reset();
}
