/*
 * Lists the cancelled tickets of a date range and shows the current row's reason below the grid.
 * The constructor opens a connection of the dialog's own; EXEC_CONSULTA() needs it and fills the
 * grid, and each change of row refreshes the reason. Closing through done() or destroying the
 * dialog commits and drops that connection, so EXEC_CONSULTA() must not be called afterwards.
 */
#include "sales/ui/TFCCANCELACIONTICKETS.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"
#include "core/rules/TDMod.h"
#include "core/ui/TGridModel.h"
#include "platform/ui/UiMessages.h"
#include "sales/rules/TVENTAD.h"
#include <QGroupBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTableView>
#include <QVBoxLayout>

TFCCANCELACIONTICKETS::TFCCANCELACIONTICKETS(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("CANCELACION DE TICKETS");
    auto* layout = new QVBoxLayout(this);
    auto* panel = new QGroupBox("CANCELACION DE TICKETS");
    auto* panelLayout = new QVBoxLayout(panel);
    GRID = new TGridModel(this);
    GRID->setColumns({{"FOLIO", "FOLIO TICKET", 70, {}},
                      {"SERIE", "SERIE TICKET", 50, {}},
                      {"FECHA", "FECHA TICKET", 140, {}},
                      {"FECHA_MOV", "FECHA CANCELACION", 140, {}},
                      {"ACTION", "ACCION", 130, {}},
                      {"LOGIN", "USUARIO", 90, {}}});
    DBG = new QTableView;
    TGridModel::setUp(DBG, GRID, false);
    DBG->verticalHeader()->hide();
    MEMO = new QPlainTextEdit;
    MEMO->setReadOnly(true);
    MEMO->setMaximumHeight(90);
    panelLayout->addWidget(DBG, 1);
    panelLayout->addWidget(MEMO);
    layout->addWidget(panel);
    resize(720, 480);
    conn_ = TDMod::current().newConnection();
    // A view has no selection model until it has a model, so this connection has to come after
    // setUp().
    connect(DBG->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { showReason(); });
}

TFCCANCELACIONTICKETS::~TFCCANCELACIONTICKETS()
{
    // An exception must not leave a destructor, so a failing commit is dropped here.
    try {
        closeConnection();
    } catch (...) {
    }
}

void TFCCANCELACIONTICKETS::EXEC_CONSULTA(const QDate& FECHAINI, const QDate& FECHAFIN)
{
    TVENTAD::GET_REASON_CANCEL_TICKETS(TDMod::current().CIA, FECHAINI, FECHAFIN, query_, *conn_);
    GRID->setRows(TIBQ_CONV::IBQTOLIST(query_));
    query_.close();
    if (GRID->rowCount() > 0)
        DBG->setCurrentIndex(GRID->index(0, 0));
    // An empty result selects no row, so this direct call is what clears a reason left from the
    // previous query.
    showReason();
}

void TFCCANCELACIONTICKETS::showReason()
{
    const QModelIndex current = DBG->currentIndex();
    // REASON is not a column of the grid; it is read by field name from the row's data.
    MEMO->setPlainText(current.isValid() ? GRID->value(current.row(), "REASON").trimmed() : QString());
}

void TFCCANCELACIONTICKETS::done(int r)
{
    // The connection is given up before QDialog::done() ends exec() and returns control to the
    // caller.
    ui::guarded(this, [this] { closeConnection(); });
    QDialog::done(r);
}

void TFCCANCELACIONTICKETS::closeConnection()
{
    // done() and the destructor both come here. After a successful close the second call does
    // nothing; if the commit threw, conn_ is still set and the destructor tries again.
    if (!conn_)
        return;
    TCON_DB::COMMIT(conn_.get(), true);
    conn_.reset();
}
