/*
 * Lists the returns taken from one sale and prints the one selected. LOAD_DATA_INI keeps the
 * sale's folio, series and date text and fills the grid; PRINT joins them with the current row.
 * Both use the connection opened in the constructor and released by done() or the destructor, so
 * they must run before the dialog finishes.
 */
#include "sales/ui/TFDEVOLADMPRINT.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/records/TDATA_GEN.h"
#include "core/rules/TDMod.h"
#include "core/ui/TGridModel.h"
#include "platform/base/AppError.h"
#include "platform/ui/UiMessages.h"
#include "reports/print/TLOAD_REPORT.h"
#include "sales/data/SaleLinesLoader.h"
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TFDEVOLADMPRINT::TFDEVOLADMPRINT(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("DEVOLUCIONES");
    auto* layout = new QVBoxLayout(this);
    auto* head = new QFormLayout;
    LTICKET = new QLabel;
    head->addRow("TICIKET VENTA", LTICKET);
    layout->addLayout(head);
    GRID = new TGridModel(this);
    GRID->setColumns({{"FOLIO", "FOLIO DEVOLUCION", 90, {}}, {"SERIE", "SERIE DEVOLUCION", 60, {}}, {"FECHA", "FECHA DEVOLUCION", 140, {}}});
    DBG = new QTableView;
    TGridModel::setUp(DBG, GRID, false);
    DBG->verticalHeader()->hide();
    layout->addWidget(DBG, 1);
    BPRINT = new QPushButton("IMPRIMIR");
    BPRINT->setEnabled(false);
    layout->addWidget(BPRINT);
    resize(420, 360);
    conn_ = TDMod::current().newConnection();
    connect(BPRINT, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { PRINT(); }); });
}

TFDEVOLADMPRINT::~TFDEVOLADMPRINT()
{
    // An exception leaving a destructor would end the program, so a failing commit is swallowed
    // here.
    try {
        closeConnection();
    } catch (...) {
    }
}

void TFDEVOLADMPRINT::LOAD_DATA_INI(int VFOL, int TD, const QString& SERIE, const QString& FECHA)
{
    folio_ = VFOL;
    serie_ = SERIE;
    fecha_ = FECHA;
    db::Query q;
    SaleLinesLoader::LOAD_ONLY_VENTA_ON_QRY_BY_DOCREL(q, VFOL, TD, TDMod::current().CIA, SERIE, *conn_);
    GRID->setRows(TIBQ_CONV::IBQTOLIST(q));
    LTICKET->setText(QString::number(VFOL));
    // A sale without returns leaves printing disabled; otherwise the first row is made current so
    // that PRINT has one to work on.
    BPRINT->setEnabled(GRID->rowCount() > 0);
    if (GRID->rowCount() > 0)
        DBG->setCurrentIndex(GRID->index(0, 0));
}

void TFDEVOLADMPRINT::PRINT()
{
    const int row = DBG->currentIndex().row();
    // An invalid current index reports row -1.
    if (row < 0)
        return;
    const TDMod& run = TDMod::current();
    TDATA_GEN d;
    d.VCIA = static_cast<qint16>(run.CIA);
    d.FOL = folio_;
    // SERIE and FOLIO_DEV identify the return and come from the row, while FOL and FECHA are the
    // sale's own.
    d.SERIE = GRID->value(row, "SERIE").trimmed();
    d.FOLIO_DEV = GRID->value(row, "FOLIO").toInt();
    d.FECHA = fecha_;
    d.ALM = run.ALMACEN.GET_ALM();
    d.CONN = conn_.get();
    d.NOM_CIA = TMANAGER_LIST::FIND_IN_LIST(run.PARAMS, "NOM_SYS", true);
    d.USUARIO = run.LOGIN;
    const QString answer = TLOAD_REPORT().CHOOSE_SIMPLE_REPORT("TFQRDEVOLUCION", 0, d);
    if (answer != "OK")
        throw AppError(answer);
}

void TFDEVOLADMPRINT::done(int r)
{
    ui::guarded(this, [this] { closeConnection(); });
    QDialog::done(r);
}

void TFDEVOLADMPRINT::closeConnection()
{
    // done() and the destructor both come here, so the second call must find nothing left to do.
    if (!conn_)
        return;
    TCON_DB::COMMIT(conn_.get(), true);
    conn_.reset();
}
