/*
 * Shows the warehouse exit folios of a date range in one grid and the lines of the selected folio
 * in another, and prints that folio. BUSCAR loads the folios and selects the first row; the change
 * of current row then calls showFolio, which loads the lines. Both queries run on the screen's own
 * connection, and a grid model reads from its query member, so the model is released before that
 * query runs again and before the connection closes.
 */
#include "inventory/ui/TFCSAL_ALM.h"
#include "core/base/TCON_DB.h"
#include "core/base/TUTILS_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/TGridModel.h"
#include "inventory/data/TCAJASDAO.h"
#include "inventory/print/TQRSAL_PROD.h"
#include "platform/ui/UiMessages.h"
#include "reports/print/EmptyPrint.h"
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

TFCSAL_ALM::TFCSAL_ALM(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("CONSULTAS SALIDAS DEL ALMACEN PARA VENDER");
    conn_ = TDMod::current().newConnection();
    const QDate today = TUTILS_DB::SERVER_DATETIME(*conn_).date();
    // Commits once the server date is read, before the screen starts waiting for the user.
    TCON_DB::COMMIT(conn_.get(), false);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    layout->addLayout(top);
    DTPINI = new QDateEdit(today);
    DTPFIN = new QDateEdit(today);
    for (QDateEdit* d : {DTPINI, DTPFIN}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat("dd/MM/yyyy");
    }
    top->addWidget(new QLabel("FECHA INICIAL"));
    top->addWidget(DTPINI);
    top->addWidget(new QLabel("FECHA FINAL"));
    top->addWidget(DTPFIN);
    BBUSCAR = new QPushButton("BUSCAR");
    BIMPRIMIR = new QPushButton("Imprimir");
    top->addWidget(BBUSCAR);
    top->addWidget(BIMPRIMIR);
    top->addStretch();

    auto* grids = new QHBoxLayout;
    layout->addLayout(grids, 1);
    folios_ = new TGridModel(this);
    folios_->setColumns({{"FOLIO", "FOLIO SALIDA", 70, {}}, {"FECHA_VENTA", "FECHA DE VENTA", 100, {}}});
    DBGFOLIOS = new QTableView;
    TGridModel::setUp(DBGFOLIOS, folios_, false);
    grids->addWidget(DBGFOLIOS, 1);
    lines_ = new TGridModel(this);
    lines_->setColumns({{"PRODUCTO", "CVE", 70, {}},
                        {"NOMBRE", "PRODUCTO", 280, {}},
                        {"MEDIDA", "MEDIDA DE LA CAJA", 90, {}},
                        {"KGS", "CANTIDAD", 90, "###,###.00"},
                        {"STAT", "ESTADO", 90, {}}});
    DBGLINEAS = new QTableView;
    TGridModel::setUp(DBGLINEAS, lines_, false);
    grids->addWidget(DBGLINEAS, 3);

    connect(BBUSCAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { BUSCAR(); }); });
    // Has to come after setUp: a table view has no selection model until it is given a model.
    connect(DBGFOLIOS->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& i) { ui::guarded(this, [&] { showFolio(i.row()); }); });
    connect(BIMPRIMIR, &QPushButton::clicked, this, [this] {
        ui::guarded(this, [this] {
            if (currentFolio() > 0)
                TQRSAL_PROD::print_sal(*conn_, currentFolio(), TDMod::current().NOM_SYS);
            else
                ui::info(kNoDataToPrint, this);
        });
    });
}

TFCSAL_ALM::~TFCSAL_ALM()
{
    // The models are children of this widget, so they are deleted after the query members;
    // releasing them here keeps them from pointing at destroyed queries.
    folios_->releaseQuery();
    lines_->releaseQuery();
    if (conn_ && conn_->DB_)
        TCON_DB::CLOSE_CONN(conn_.get());
}

void TFCSAL_ALM::BUSCAR()
{
    folios_->releaseQuery();
    lines_->releaseQuery();
    // If the new range gives no folios, no row gets selected below, so the old folio's lines must
    // be emptied here.
    lines_->clear();
    TCON_DB::COMMIT(conn_.get(), false);
    TCAJASDAO::EXIT_FOLIOS(*conn_, folioQuery_, DTPINI->date(), DTPFIN->date());
    folios_->setQuery(&folioQuery_);
    if (folios_->rowCount() > 0)
        DBGFOLIOS->selectRow(0);
}

void TFCSAL_ALM::showFolio(int row)
{
    lines_->releaseQuery();
    // An invalid index arrives as row -1 and empties the lines; with 5 folios, rows 0 to 4 pass.
    if (row < 0 || row >= folios_->rowCount()) {
        lines_->clear();
        return;
    }
    TCAJASDAO::EXIT_LINES(*conn_, lineQuery_, folios_->value(row, "FOLIO").toInt());
    lines_->setQuery(&lineQuery_);
}

int TFCSAL_ALM::currentFolio() const
{
    // Returns 0 when no row is current, which the print button answers with the no-data message.
    const int row = DBGFOLIOS->currentIndex().row();
    return row >= 0 && row < folios_->rowCount() ? folios_->value(row, "FOLIO").toInt() : 0;
}
