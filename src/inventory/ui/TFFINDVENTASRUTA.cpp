/*
 * Lists the sales to deliver in a date range and lets the user pick some for a route, clear a
 * sale's route or hand a sale over to branch delivery. ADD passes its picks through LISTA_RUTA_DET
 * in the data module and closes the window, so the caller reads that list afterwards. The other
 * two actions go through RouteActions and then run FIND again. The grid reads from query_, which
 * is why the model is released before each new search and on closing.
 */
#include "inventory/ui/TFFINDVENTASRUTA.h"
#include "core/base/TCON_DB.h"
#include "core/base/TUTILS_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/TGridModel.h"
#include "inventory/rules/RouteActions.h"
#include "inventory/ui/RouteUi.h"
#include "platform/ui/UiMessages.h"
#include "sales/data/SaleLoader.h"
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// RouteActions receives a function that opens connections, so its work does not run on the
// connection that feeds this grid.
RouteActions routeActions()
{
    return RouteActions([] { return TDMod::current().newConnection(); });
}
}  // namespace

TFFINDVENTASRUTA::TFFINDVENTASRUTA(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("VENTAS A ENTREGAR");
    conn_ = TDMod::current().newConnection();

    QHBoxLayout* rl = nullptr;
    auto* range = RouteUi::dateRange(FECHAINI, FECHAFIN, &rl);
    BBUSCAR = new QPushButton("BUSCAR");
    rl->addWidget(BBUSCAR);
    CHSUCURSAL = new QCheckBox("ENTREGA SUCURSAL");
    CHCONRUTA = new QCheckBox("CON RUTA");
    CHCONRUTA->setVisible(false);
    rl->addWidget(CHSUCURSAL);
    rl->addWidget(CHCONRUTA);

    auto* buttons = new QHBoxLayout;
    BAGREGAR = new QPushButton("AGREGAR");
    BQUITARRUTA = new QPushButton("QUITAR RUTA");
    BSUCURSAL = new QPushButton("A SUCURSAL");
    buttons->addWidget(BAGREGAR);
    buttons->addWidget(BQUITARRUTA);
    buttons->addWidget(BSUCURSAL);
    buttons->addStretch();

    GRID = new TGridModel(this);
    DBG = RouteUi::grid(GRID,
                        {{"FECHA", "FECHA DOCTO", 140, {}},
                         {"FOLIO", "FOLIO DOCTO", 70, {}},
                         {"NOMBRE", "NOMBRE DEL CLIENTE", 300, {}},
                         {"TOTAL", "TOTAL DOCTO", 100, "###,###,##0.00"},
                         {"ID_RUTA", "RUTA", 60, {}},
                         {"DESC_ESTATUS", "ESTATUS", 110, {}}},
                        true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(range);
    layout->addLayout(buttons);
    layout->addWidget(DBG, 1);
    resize(900, 520);

    const QDate today = TUTILS_DB::SERVER_DATETIME(*conn_).date();
    FECHAINI->setDate(today);
    FECHAFIN->setDate(today);
    // Emptied on opening, so a window closed without adding leaves no documents from an earlier
    // pick.
    TDMod::current().LISTA_RUTA_DET.clear();

    connect(BBUSCAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { FIND(); }); });
    connect(BAGREGAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { ADD(); }); });
    connect(BQUITARRUTA, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { REMOVE_ROUTE(); }); });
    connect(BSUCURSAL, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { TO_BRANCH(); }); });
}

// Covers a window destroyed without a close event. The model is a child widget object deleted
// after query_, so it must let go of it first.
TFFINDVENTASRUTA::~TFFINDVENTASRUTA() { GRID->releaseQuery(); }

void TFFINDVENTASRUTA::FIND()
{
    GRID->releaseQuery();
    // The end date passed is one day after the one shown: a search from 10/03 to 10/03 passes
    // 10/03 and 11/03. The branch flag is inverted, with a checked box giving 0 and an unchecked
    // one 1.
    SaleLoader::LOAD_VENTAS_FOR_RUTA(query_, FECHAINI->date(), FECHAFIN->date().addDays(1),
                                     CHCONRUTA->isChecked() ? 1 : 0, CHSUCURSAL->isChecked() ? 0 : 1, *conn_);
    GRID->setQuery(&query_);
}

int TFFINDVENTASRUTA::currentRow() const
{
    const int row = DBG->currentIndex().row();
    // Gives -1 when no row is current or the index lies beyond the loaded rows; callers treat that
    // as nothing to do.
    return row >= 0 && row < GRID->rowCount() ? row : -1;
}

void TFFINDVENTASRUTA::ADD()
{
    const QModelIndexList selected = DBG->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    QList<TRUTADETBEAN>& list = TDMod::current().LISTA_RUTA_DET;
    // Replaced rather than extended, and not touched when the selection is empty, since the method
    // has returned by then.
    list.clear();
    for (const QModelIndex& index : selected) {
        TRUTADETBEAN doc;
        doc.FOLIO = GRID->value(index.row(), "FOLIO").toInt();
        // A folio that is blank or not a number converts to 0, so such rows are left out.
        if (doc.FOLIO <= 0)
            continue;
        doc.TIPO_DOC = GRID->value(index.row(), "TIPO_DOC").toInt();
        doc.SERIE = GRID->value(index.row(), "SERIE").trimmed();
        list.append(doc);
    }
    close();
}

void TFFINDVENTASRUTA::REMOVE_ROUTE()
{
    const int row = currentRow();
    // The row is tested first, so the question is not asked when there is nothing to clear.
    if (row < 0 || !ui::confirm("¿BORRAR RUTA DE LA VENTA?", this))
        return;
    routeActions().clearSaleRoute(GRID->value(row, "FOLIO").toInt(), GRID->value(row, "TIPO_DOC").toInt(),
                                  GRID->value(row, "SERIE").trimmed());
    FIND();
}

void TFFINDVENTASRUTA::TO_BRANCH()
{
    const int row = currentRow();
    if (row < 0)
        return;
    routeActions().deliverAtBranch(GRID->value(row, "FOLIO").toInt(), GRID->value(row, "TIPO_DOC").toInt(),
                                   GRID->value(row, "SERIE").trimmed());
    FIND();
}

void TFFINDVENTASRUTA::closeEvent(QCloseEvent* event)
{
    // The model lets go of the query before it is closed, and the commit comes last, when the grid
    // no longer reads from this connection.
    GRID->releaseQuery();
    query_.close();
    Tfwingen2::closeEvent(event);
    ui::guarded(this, [this] { TCON_DB::COMMIT(conn_.get(), true); });
}
