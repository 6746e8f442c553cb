/*
 * Takes back quantities of one ticket through a working transaction stored in the database.
 * LOAD_TICKET starts it and keeps its number in TRX_SALIDA, each quantity typed in the grid is
 * written to it and committed, and SAVE turns it into a return document that PRINT can then
 * report. reload is the common path that refreshes grid and amount after each of these changes.
 * returned_ tells it, and PRINT, whether the return has been made.
 */
#include "sales/ui/TFDEVOL.h"
#include "core/base/DisplayMasks.h"
#include "core/base/FormatFloat.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"
#include "core/records/TDATA_GEN.h"
#include "core/rules/TDMod.h"
#include "core/ui/TGridModel.h"
#include "platform/base/AppError.h"
#include "platform/db/EngineErrors.h"
#include "platform/ui/UiMessages.h"
#include "reports/print/TLOAD_REPORT.h"
#include "sales/rules/TDEVDAO.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The document type given both when the lines are listed and when the return is made; the two
// calls must agree.
constexpr int TICKET = 2;
}  // namespace

TFDEVOL::TFDEVOL(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("DEVOLUCIONES");
    CONDB_C = TDMod::current().newConnection();

    EDFOL = new QLineEdit;
    EdSERIE = new QLineEdit("0");
    EdSERIE->setReadOnly(true);
    EdSERIE->setMaximumWidth(50);
    BLOAD = new QPushButton("...");
    BLOAD->setMaximumWidth(40);
    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel("NUM VENTA"));
    head->addWidget(EDFOL);
    head->addWidget(BLOAD);
    head->addWidget(new QLabel("SERIE"));
    head->addWidget(EdSERIE);
    head->addStretch();

    LTICKET = new QLabel;
    LTICKET->setStyleSheet("font-weight: bold");
    GRID = new TGridModel(this);
    GRID->setColumns({{"PRODUCTO", "CLAVE", 70, {}},
                      {"DESC_PRODUCTO", "PRODUCTO", 220, {}},
                      {"DESC_UNIDAD", "UNIDAD", 60, {}},
                      {"TOTALMIVA", "PRECIO CON IVA", 80, masks::MONEY},
                      {"CANTIDAD_OR", "CANTIDAD ORIGINAL", 80, masks::QUANTITY},
                      {"DEVOLUCION", "CANTIDAD DEVUELTA", 80, masks::QUANTITY},
                      {"CANTIDAD_X_DEV", "X DEV", 60, masks::QUANTITY},
                      {"IMPORTETODEV", "IMPORTE", 90, masks::MONEY}});
    // The grid learns from the result whether the edit was accepted; taken stays false when typed
    // raises, so a refused quantity is reported as not taken.
    GRID->setEditable({"CANTIDAD_X_DEV"}, [this](TMapString& row, const QString&, const QString& text) {
        bool taken = false;
        ui::guarded(this, [&] { taken = typed(row, text); });
        return taken;
    });
    DBG = new QTableView;
    TGridModel::setUp(DBG, GRID, false);
    DBG->setEditTriggers(QTableView::AllEditTriggers);
    DBG->verticalHeader()->hide();

    LIMPORTE = new QLabel;
    LIMPORTE->setStyleSheet("font-weight: bold; font-size: 14pt");
    LIMPORTE->setMinimumWidth(180);
    BSAVE = new QPushButton("GUARDAR");
    BPRINT = new QPushButton("IMPRIMIR");
    BSAVE->setEnabled(false);
    BPRINT->setEnabled(false);
    auto* foot = new QHBoxLayout;
    foot->addWidget(new QLabel("IMPORTE"));
    foot->addWidget(LIMPORTE);
    foot->addStretch();
    foot->addWidget(BSAVE);
    foot->addWidget(BPRINT);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(LTICKET);
    layout->addWidget(DBG, 1);
    layout->addLayout(foot);
    resize(940, 520);

    const auto load = [this] { ui::guarded(this, [this] { LOAD_TICKET(); }); };
    connect(BLOAD, &QPushButton::clicked, this, load);
    connect(EDFOL, &QLineEdit::returnPressed, this, load);
    connect(BSAVE, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { SAVE(); }); });
    connect(BPRINT, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { PRINT(); }); });
}

TFDEVOL::~TFDEVOL()
{
    if (CONDB_C)
        TCON_DB::ROLLBACK(CONDB_C.get());
}

// Opens the window on a fixed ticket: number and load button are locked before loading.
// LOAD_TICKET is called unguarded here, so its errors go to the caller.
void TFDEVOL::SET_FOLIO_VENTA_INI(int folio)
{
    EDFOL->setText(QString::number(folio));
    EDFOL->setEnabled(false);
    BLOAD->setEnabled(false);
    LOAD_TICKET();
    BPRINT->setEnabled(false);
}

void TFDEVOL::LOAD_TICKET()
{
    FOL_TICKET = sysfmt::toIntOrRaise(EDFOL->text().trimmed());
    LTICKET->setText("TICKET - " + QString::number(FOL_TICKET));
    try {
        TRX_SALIDA = TDEVDAO::START_DEV(FOL_TICKET, EdSERIE->text(), TDMod::current().CIA, *CONDB_C);
        TCON_DB::COMMIT(CONDB_C.get(), false);
    } catch (const std::exception&) {
        TCON_DB::ROLLBACK(CONDB_C.get());
        // Drops the previous ticket's transaction together with its rows, so neither a typed
        // quantity nor a save can still reach it.
        TRX_SALIDA = 0;
        GRID->clear();
        BSAVE->setEnabled(false);
        throw;
    }
    // Must be reset before reload, which would otherwise show the refund of the previous return as
    // this ticket's amount.
    returned_ = false;
    reload();
    BPRINT->setEnabled(false);
    BSAVE->setEnabled(true);
}

// Reads the lines and the amount back from the database, so the grid shows stored values and not
// just what was typed. If a return handed back 116.00, returned_ is true and the label keeps
// 116.00 instead of asking for the amount still to return.
void TFDEVOL::reload()
{
    db::Query q;
    TDEVDAO::LOAD_DEV(TICKET, FOL_TICKET, q, *CONDB_C, TRX_SALIDA, EdSERIE->text(), TDMod::current().CIA);
    GRID->setRows(TIBQ_CONV::IBQTOLIST(q));
    // Once returned, the transaction's quantities are off the ticket: the amount is what was handed back.
    const double amount = returned_ ? refunded_ : TDEVDAO::GET_IMPORTE_TO_DEV(TRX_SALIDA, *CONDB_C);
    LIMPORTE->setText(formatFloat(masks::MONEY, amount));
    // Ends the transaction used for reading; the rows are already in the grid, so the query is no
    // longer needed.
    TCON_DB::COMMIT(CONDB_C.get(), false);
}

// Stores one typed quantity for the line identified by its CTRL value. The refresh waits for the
// event loop because reload replaces the grid's rows, and the row passed in here belongs to the
// edit still in progress.
bool TFDEVOL::typed(const TMapString& row, const QString& text)
{
    TDEVDAO::TYPED_X_DEV(TRX_SALIDA, row.value("CTRL").toInt(), text, *CONDB_C);
    TCON_DB::COMMIT(CONDB_C.get(), false);
    // The grid is read again once the edit is over.
    QTimer::singleShot(0, this, [this] { ui::guarded(this, [this] { reload(); }); });
    return true;
}

void TFDEVOL::SAVE()
{
    // DO_DEVOLUCION receives the database name and parameters instead of CONDB_C, so anything
    // pending on this connection is committed before it starts.
    TCON_DB::COMMIT(CONDB_C.get(), false);
    const TDMod& run = TDMod::current();
    TDEVDAO::Returned made;
    try {
        made = TDEVDAO::DO_DEVOLUCION(run.PARAMS, TRX_SALIDA, {run.DBZUVA.databaseName, run.DBZUVA.params}, run.CIA,
                                      EdSERIE->text(), FOL_TICKET, TICKET);
    } catch (const std::exception& e) {
        // After a failure the lines are read again, so the screen shows what the database holds
        // before the error is passed on.
        reload();
        throw db::retold(e, "ERROR EN PROCESO DEVOLUCION...");
    }
    VENTADEV = made.document;
    // Both values are set before reload, which then shows the refund. The save button goes off
    // afterwards, so one transaction is returned once.
    returned_ = true;
    refunded_ = made.refund;
    ui::info("DEVOLUCION EXITOSA...", this);
    reload();
    BSAVE->setEnabled(false);
    BPRINT->setEnabled(true);
}

void TFDEVOL::PRINT()
{
    // VENTADEV describes a return document only after SAVE has succeeded.
    if (!returned_)
        return;
    const TDMod& run = TDMod::current();
    TDATA_GEN d;
    d.VCIA = static_cast<qint16>(run.CIA);
    // The report gets both numbers: FOL is the original ticket, FOLIO_DEV the return made from it.
    d.FOL = FOL_TICKET;
    d.SERIE = VENTADEV.VSERIE;
    d.FOLIO_DEV = VENTADEV.vfolio;
    d.FECHA = sysfmt::fromDateTime(VENTADEV.VFEHAMOV);
    d.ALM = run.ALMACEN.GET_ALM();
    // Lent for the report only; the window keeps ownership of the connection.
    d.CONN = CONDB_C.get();
    d.NOM_CIA = run.PARAMS.value("NOM_SYS");
    d.USUARIO = run.LOGIN;
    const QString answer = TLOAD_REPORT().CHOOSE_SIMPLE_REPORT("TFQRDEVOLUCION", 0, d);
    // The report call answers with text, and anything other than "OK" is raised as the error
    // message.
    if (answer != "OK")
        throw AppError(answer);
}
