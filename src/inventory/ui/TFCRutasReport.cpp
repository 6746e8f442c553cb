/*
 * Searches delivery routes by date range, driver, vehicle and helper, shows them in a grid and
 * exports them. The search fills one member query that the grid reads from, and the export walks
 * that same query again instead of running a new one, so a search has to come first. Each combo is
 * paired with a list of keys and names in the same order, headed by an entry that means no filter.
 * Closing the window detaches the grid before the query and the transaction are ended.
 */
#include "inventory/ui/TFCRutasReport.h"
#include "core/base/TCON_DB.h"
#include "core/base/TFile.h"
#include "core/base/TUTILS_DB.h"
#include "core/data/TCATALOGOSDAO.h"
#include "core/rules/TDMod.h"
#include "core/ui/TGridModel.h"
#include "inventory/data/TRUTADAO.h"
#include "inventory/ui/RouteUi.h"
#include "platform/ui/UiMessages.h"
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// The list with a first entry of id -1 that stands for all.
TLIST_DATOS_CVE withAll(TLIST_DATOS_CVE list, const QString& all)
{
    list.LIST_CVE.prepend("-1");
    list.LIST_DATO.prepend(all);
    list.LISTA_S.prepend("-1=" + all);
    return list;
}
}  // namespace

TFCRutasReport::TFCRutasReport(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("CONSULTA RUTAS");
    conn_ = TDMod::current().newConnection();

    // This call creates the two date editors and stores them in the members; they have no date
    // worth searching until the server's day is set below.
    auto* range = RouteUi::dateRange(FECHAINI, FECHAFIN);
    auto* filters = new QGridLayout;
    CBCHOFER = new QComboBox;
    CBVEHICULO = new QComboBox;
    CBAYUDANTE = new QComboBox;
    filters->addWidget(new QLabel("CHOFER"), 0, 0);
    filters->addWidget(CBCHOFER, 0, 1);
    filters->addWidget(new QLabel("VEHICULO"), 0, 2);
    filters->addWidget(CBVEHICULO, 0, 3);
    filters->addWidget(new QLabel("AYUDANTE"), 0, 4);
    filters->addWidget(CBAYUDANTE, 0, 5);
    SB_FIND = new QPushButton("BUSCAR");
    SB_EXPORT = new QPushButton("EXPORTAR");
    auto* top = new QHBoxLayout;
    top->addWidget(range);
    top->addWidget(SB_FIND);
    top->addWidget(SB_EXPORT);
    top->addStretch();

    GRID = new TGridModel(this);
    DBG = RouteUi::grid(GRID, {{"ID_RUTA", "ID", 50, {}},
                               {"FECHA_MOV", "FEHA", 140, {}},
                               {"ALIAS_UNIDAD", "UNIDAD", 100, {}},
                               {"USUARIO_N", "USUARIO", 90, {}},
                               {"DESC_ESTATUS", "ESTATUS", 110, {}},
                               {"ALIAS_EMP", "CHOEFER", 130, {}},
                               {"NUMFOLIOS", "FOLIOS", 60, {}},
                               {"TOTAL", "TOTAL", 100, "###,###,##0.00"}});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(filters);
    layout->addWidget(DBG, 1);
    resize(900, 520);

    const QDate today = TUTILS_DB::SERVER_DATETIME(*conn_).date();
    FECHAINI->setDate(today);
    FECHAFIN->setDate(today);
    TCATALOGOSDAO catalogs(*conn_);
    LIST_D_VEHICULO = withAll(catalogs.GET_CATALOGO("ID_VEHICULO", "ALIAS_UNIDAD", "VEHICULO", "ALIAS_UNIDAD"),
                              "TODOS LOS VEHICULOS ...");
    LIST_D_CHOFER =
        withAll(catalogs.GET_CATALOGO("ID_EMPLEADO", "ALIAS_EMP", "EMPLEADO", "ALIAS_EMP"), "TODOS LOS CHOFERES ...");
    // Drivers and helpers are both chosen from the whole employee catalogue, so one read serves
    // the two combos.
    LIST_D_AYUDANTE = LIST_D_CHOFER;
    RouteUi::fill(CBVEHICULO, LIST_D_VEHICULO);
    RouteUi::fill(CBCHOFER, LIST_D_CHOFER);
    RouteUi::fill(CBAYUDANTE, LIST_D_AYUDANTE);
    for (QComboBox* combo : {CBVEHICULO, CBCHOFER, CBAYUDANTE})
        combo->setCurrentIndex(0);  // "TODOS ..."

    connect(SB_FIND, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { FIND(); }); });
    connect(SB_EXPORT, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { EXPORT(); }); });
}

// The model is a child object and is deleted after query_, so it must stop using it here.
TFCRutasReport::~TFCRutasReport() { GRID->releaseQuery(); }

void TFCRutasReport::FIND()
{
    // The three ids are resolved before the grid is released, so if one of them raises an error
    // the routes already shown stay. The first entry gives -1, the id for no filter.
    const int driver = RouteUi::chosenId(CBCHOFER, "CHOFER", LIST_D_CHOFER);
    const int vehicle = RouteUi::chosenId(CBVEHICULO, "VEHICULO", LIST_D_VEHICULO);
    const int helper = RouteUi::chosenId(CBAYUDANTE, "AYUDANTE", LIST_D_AYUDANTE);
    GRID->releaseQuery();
    // The end is midnight after the last day, so that day counts in full: from 5 March to 5 March
    // asks for 5 March 00:00 to 6 March 00:00.
    TRUTADAO::GET_RUTAS_BY_FECHA_AND_PARAMS(QDateTime(FECHAINI->date(), QTime(0, 0)),
                                            QDateTime(FECHAFIN->date().addDays(1), QTime(0, 0)), driver, vehicle,
                                            helper, query_, *conn_);
    GRID->setQuery(&query_);
}

void TFCRutasReport::EXPORT()
{
    // Before a search there are no routes to write; routes a lost connection closed make the
    // export say why it wrote nothing.
    if (query_.sql().isEmpty())
        return;
    // Showing the rows has moved the query forward, so it goes back to the first one; otherwise
    // the file would start in the middle.
    query_.first();
    TFile::EXPORT_FILE(TDMod::current().PARAMS, "RUTAS_",
                       "RUTAS DEL " + FECHAINI->date().toString("dd/MM/yyyy") + " AL "
                           + FECHAFIN->date().toString("dd/MM/yyyy"),
                       query_);
}

void TFCRutasReport::closeEvent(QCloseEvent* event)
{
    // The order matters: the grid lets go of the query, the query closes, and then the transaction
    // ends. The commit has its own guard, so an error handled there does not keep the base class
    // from receiving the event.
    GRID->releaseQuery();
    query_.close();
    ui::guarded(this, [this] { TCON_DB::COMMIT(conn_.get(), true); });
    Tfwingen2::closeEvent(event);
}
