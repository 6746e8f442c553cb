/*
 * Shows two editable grids side by side, where the current row of the left one decides what the
 * right one lists. Both models share one connection and one journal type, which the constructor
 * sets first. Moving, typing or changing state in IBQMAY reaches DSCTAMAYDataChange, which renames
 * the heading and reloads IBQaux. Before a post or a delete, hooks fill in the parent keys or ask
 * JournalAccounts whether the old key is still in use. Closing posts what is pending first.
 */
#include "finance/ui/TFCTAS_GASTOS.h"
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/grid/DbNavigator.h"
#include "core/ui/grid/EditGridModel.h"
#include "finance/data/TCTAS.h"
#include "finance/records/JournalRecords.h"
#include "finance/rules/JournalAccounts.h"
#include "platform/ui/UiMessages.h"
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

constexpr int kButtons = DbNavigator::First | DbNavigator::Last | DbNavigator::Insert | DbNavigator::Delete
                         | DbNavigator::Edit | DbNavigator::Post | DbNavigator::Cancel;

// Keeps the model's current row and the view's in step both ways. The check for a differing row
// ends the echo: a click sets the model's row, the model signals back, and the view is already
// there. The column is kept, or 0 is used when the view had no current cell.
QTableView* gridOver(EditGridModel* model)
{
    auto* grid = new QTableView;
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    QObject::connect(model, &EditGridModel::currentRowChanged, grid, [grid, model](int row) {
        if (row >= 0 && grid->currentIndex().row() != row)
            grid->setCurrentIndex(model->index(row, qMax(0, grid->currentIndex().column())));
    });
    QObject::connect(
        grid->selectionModel(), &QItemSelectionModel::currentRowChanged, grid,
        [grid, model](const QModelIndex& i) { ui::guarded(grid, [&] { model->setCurrentRow(i.row()); }); });
    return grid;
}

// Whether the pending edit changes the row's stored key.
bool rekeyed(const EditGridModel& rows, const QString& field)
{
    // An inserted row has no stored key, so only an edit counts. The stored value is trimmed
    // before comparing, so a stored "101  " against a typed "101" is no change, while "102" is.
    return rows.state() == EditGridModel::State::Edit
           && rows.text(field) != rows.originalValue(field).toString().trimmed();
}

}  // namespace

TFCTAS_GASTOS::TFCTAS_GASTOS(QWidget* parent, const QString& formName) : Tfwingen2(parent)
{
    SET_TIPO_GASTOS(formName);
    setWindowTitle(tipoGastos_ == GASTOS_EGRESOS ? "CUENTAS EGRESOS" : "CTAS ANTICIPO UTILIDADES");
    conn_ = TDMod::current().newConnection();

    IBQMAY = new EditGridModel(this);
    IBQMAY->setConnection(conn_.get());
    IBQMAY->setSource({TCTAS_MAY::SELECT_SQL,
                       "MAYOR",
                       {"TIPO_GASTOS", "ID_CTA_MAYOR"},
                       {"DESC_CTA_MAYOR", "ID_CTA_MAYOR", "TIPO_GASTOS"}});
    IBQMAY->setColumns({{"ID_CTA_MAYOR", "ID_CTA", {}, {}, {}}, {"DESC_CTA_MAYOR", "DESCRIPCION", {}, {}, {}}});
    IBQMAY->bindParam("VTIPO_GASTOS", tipoGastos_);
    IBQMAY->onNewRecord = [this](EditGridModel& rows) { rows.setValue("TIPO_GASTOS", tipoGastos_); };
    IBQMAY->beforePost = [this](EditGridModel&) { IBQMAYBeforePost(); };
    IBQMAY->beforeDelete = [this](EditGridModel& rows) {
        JournalAccounts::checkAccountFree(tipoGastos_, rows.text("ID_CTA_MAYOR"), *conn_);
    };

    IBQaux = new EditGridModel(this);
    IBQaux->setConnection(conn_.get());
    IBQaux->setSource({TCTAS_AUX::SELECT_SQL,
                       "AUXILIAR",
                       {"TIPO_GASTOS", "ID_CTA_MAYOR", "ID_CTA_AUX"},
                       {"DESC_CTA_AUX", "ID_CTA_AUX", "ID_CTA_MAYOR", "TIPO_CTA", "TIPO_GASTOS"}});
    IBQaux->setColumns({{"ID_CTA_AUX", "ID_CTA", {}, {}, {}},
                        {"DESC_CTA_AUX", "NOMBRE DE LA SUBCUENTA", {}, {}, {}},
                        {"TIPO_CTA", "TIPO DE CUENTA", {}, {}, {}}});
    IBQaux->bindParam("VTIPO_GASTOS", tipoGastos_);
    IBQaux->onNewRecord = [this](EditGridModel& rows) {
        rows.setValue("TIPO_GASTOS", tipoGastos_);
        // The new sub-account hangs from the major account current at that moment;
        // IBQauxBeforePost sets the key again when the row is saved.
        rows.setValue("ID_CTA_MAYOR", IBQMAY->text("ID_CTA_MAYOR"));
        rows.setValue("TIPO_CTA", 0);
    };
    IBQaux->beforePost = [this](EditGridModel&) { IBQauxBeforePost(); };
    IBQaux->beforeDelete = [this](EditGridModel& rows) {
        JournalAccounts::checkSubAccountFree(tipoGastos_, rows.text("ID_CTA_MAYOR"), rows.text("ID_CTA_AUX"), *conn_);
    };

    auto* left = new QGroupBox("CUENTA DE MAYOR");
    auto* leftLayout = new QVBoxLayout(left);
    DBNavigator1 = new DbNavigator(IBQMAY, kButtons);
    DBGrid1 = gridOver(IBQMAY);
    leftLayout->addWidget(DBNavigator1);
    leftLayout->addWidget(DBGrid1, 1);

    auto* right = new QGroupBox("SUBCUENTA");
    auto* rightLayout = new QVBoxLayout(right);
    ST_CTAMAY = new QLabel;
    ST_CTAMAY->setStyleSheet("font-weight: bold");
    DBNavigator2 = new DbNavigator(IBQaux, kButtons);
    DBGrid2 = gridOver(IBQaux);
    rightLayout->addWidget(ST_CTAMAY);
    rightLayout->addWidget(DBNavigator2);
    rightLayout->addWidget(DBGrid2, 1);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(left, 1);
    layout->addWidget(right, 1);

    for (EditGridModel* rows : {IBQMAY, IBQaux})
        connect(rows, &EditGridModel::errorRaised, this, [this](const QString& m) { ui::error(m, this); });
    connect(IBQMAY, &EditGridModel::currentRowChanged, this,
            [this] { ui::guarded(this, [this] { DSCTAMAYDataChange(); }); });
    connect(IBQMAY, &EditGridModel::fieldChanged, this,
            [this] { ui::guarded(this, [this] { DSCTAMAYDataChange(); }); });
    connect(IBQMAY, &EditGridModel::stateChanged, this,
            [this] { ui::guarded(this, [this] { DSCTAMAYDataChange(); }); });

    resize(sizeHint());
    IBQMAY->open();
    // Sets heading and sub-accounts even if open() raised no signal, as may be the case with an
    // empty catalog.
    DSCTAMAYDataChange();
}

TFCTAS_GASTOS::~TFCTAS_GASTOS() = default;

void TFCTAS_GASTOS::SET_TIPO_GASTOS(const QString& formName)
{
    tipoGastos_ = TCONST_POLIZA::GET_ID_TIPO_GASTOS(formName);
}

// With no current row or no key there is nothing to hang sub-accounts from, so the right side is
// emptied. Otherwise the heading joins key and description: "101" and "RENTA" give "101-RENTA".
void TFCTAS_GASTOS::DSCTAMAYDataChange()
{
    const QString key = IBQMAY->text("ID_CTA_MAYOR");
    if (IBQMAY->currentRow() < 0 || key.isEmpty()) {
        ST_CTAMAY->clear();
        IBQaux->close();
        return;
    }
    ST_CTAMAY->setText(key + "-" + IBQMAY->text("DESC_CTA_MAYOR"));
    // While the major row is being edited the heading follows the typing, but the sub-accounts
    // stay: a half-typed key would list the wrong ones. The state change on leaving the edit
    // brings the reload.
    if (IBQMAY->isEditing())
        return;
    IBQaux->bindParam("VCTA_MAY", key);
    if (IBQaux->isActive())
        IBQaux->refresh();
    else
        IBQaux->open();
}

// The key checked is the stored one, since that is what existing entries refer to. Changing just
// the description skips the check.
void TFCTAS_GASTOS::IBQMAYBeforePost()
{
    IBQMAY->setValue("TIPO_GASTOS", tipoGastos_);
    if (rekeyed(*IBQMAY, "ID_CTA_MAYOR"))
        JournalAccounts::checkAccountFree(tipoGastos_, IBQMAY->originalValue("ID_CTA_MAYOR").toString().trimmed(),
                                          *conn_);
}

void TFCTAS_GASTOS::IBQauxBeforePost()
{
    IBQaux->setValue("TIPO_GASTOS", tipoGastos_);
    IBQaux->setValue("ID_CTA_MAYOR", IBQMAY->text("ID_CTA_MAYOR"));
    if (rekeyed(*IBQaux, "ID_CTA_AUX"))
        JournalAccounts::checkSubAccountFree(tipoGastos_, IBQaux->text("ID_CTA_MAYOR"),
                                             IBQaux->originalValue("ID_CTA_AUX").toString().trimmed(), *conn_);
}

void TFCTAS_GASTOS::closeEvent(QCloseEvent* event)
{
    ui::guarded(this, [this] {
        if (!conn_->DB_)
            return;
        // The sub-account goes first: posting the major row changes its state, and
        // DSCTAMAYDataChange would then reload IBQaux with its edit still pending.
        IBQaux->post();
        IBQMAY->post();
        TCON_DB::COMMIT(conn_.get(), true);
    });
    // A row still in edit was not saved, so the window stays open and the entry is not lost.
    if (IBQMAY->isEditing() || IBQaux->isEditing()) {
        event->ignore();
        return;
    }
    Tfwingen2::closeEvent(event);
}
