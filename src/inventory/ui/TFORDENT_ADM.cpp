/*
 * Turns the work order screen into an editor by hanging buttons and grid hooks on the inherited
 * lines_ model and admin_. Each line edit, insert or delete is reported to admin_, whose mode
 * decides which buttons are enabled. Posted lines wait in the open transaction until GUARDAR
 * stores the header with them. A change of page while the mode is not Browse cancels the open row
 * and discards the rest.
 */
#include "inventory/ui/TFORDENT_ADM.h"
#include "core/ui/TFindmaterial.h"
#include "core/ui/grid/DbNavigator.h"
#include "core/ui/grid/EditGridModel.h"
#include "inventory/data/TORDENT.h"
#include "platform/base/AppError.h"
#include "platform/ui/UiMessages.h"
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>

namespace {

// Every column of ORDEN_TRABAJO_DET: an edited line is written back whole.
const QStringList kLineColumns{"FOLIO_OT",       "CTRL",          "FOLIO_COT",      "CB",
                               "DESC_PROD",      "MATERIAL",      "NUM_DIBUJO",     "CANTIDAD",
                               "CANT_FABRICADA", "CANT_WIP",      "CANT_ENTREGADA", "TOTALMIVA",
                               "FECHA_INICIO",   "FECHA_ENTREGA", "RESPONSABLE",    "OBSERVACIONES",
                               "STATUS"};

// Counted in UTF-16 units, as QString::left does: of 2300 typed, the line receives the first 2000.
constexpr int kMaxObservaciones = 2000;

}  // namespace

TFORDENT_ADM::TFORDENT_ADM(QWidget* parent) : TFORDENTRv2(parent)
{
    setWindowTitle("FORDENT_ADM");
    BBNEW = new QPushButton("NUEVA");
    BBMOD = new QPushButton("MODIFICAR");
    BBSAVE = new QPushButton("GUARDAR");
    Button2 = new QPushButton("Producto");
    lines_->setSource({TORDENT::DETAIL_SQL(), "ORDEN_TRABAJO_DET", {"FOLIO_OT", "CTRL"}, kLineColumns});
    // Posting a row must not commit it: a committed line could no longer be undone together with
    // its header.
    lines_->setCommitEachWrite(false);
    DBNavigator1 = new DbNavigator(lines_, DbNavigator::First | DbNavigator::Prior | DbNavigator::Next
                                               | DbNavigator::Last | DbNavigator::Insert | DbNavigator::Delete
                                               | DbNavigator::Edit | DbNavigator::Post | DbNavigator::Cancel);
    barraDetalle_->addWidget(BBNEW);
    barraDetalle_->addWidget(BBMOD);
    barraDetalle_->addWidget(BBSAVE);
    barraDetalle_->addWidget(DBNavigator1);
    barraDetalle_->addWidget(Button2);
    barraDetalle_->addStretch();
    DBGDET->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
    REOBSERVACIONES->setReadOnly(false);

    // The line number is fetched before any field is set. If that fails, the new row is cancelled
    // so that no line without a key stays in the grid, and the exception goes on to the caller.
    lines_->onNewRecord = [this](EditGridModel& m) {
        int ctrl = 0;
        try {
            ctrl = admin_->siguienteLinea();
        } catch (...) {
            m.cancel();
            throw;
        }
        m.setValue("FOLIO_OT", admin_->orden().NUM_ORDEN);
        m.setValue("CTRL", ctrl);
        m.setValue("STATUS", 0);
    };
    // Throwing here refuses the edit. An order number of 0 or less means that no order is current.
    lines_->beforeEdit = [this](EditGridModel&) {
        if (admin_->orden().NUM_ORDEN <= 0)
            throw AppError("NO HAY ORDEN DE TRABAJO SELECCIONADA");
    };
    // Deletes are reported here because the stateChanged handler below reacts to Edit and Insert
    // only.
    lines_->beforeDelete = [this](EditGridModel&) {
        admin_->lineaEditada();
        mostrarModo();
    };
    // DIF is not among kLineColumns, so it is not written with the line; the refresh reads the row
    // again from the query.
    lines_->afterPost = [](EditGridModel& m) { m.refresh(); };
    connect(lines_, &EditGridModel::stateChanged, this, [this](EditGridModel::State state) {
        if (state == EditGridModel::State::Edit || state == EditGridModel::State::Insert) {
            admin_->lineaEditada();
            mostrarModo();
        }
    });
    // Writing DIF cannot start a loop, because only a change of CANT_FABRICADA passes the name
    // test.
    connect(lines_, &EditGridModel::fieldChanged, this, [this](const QString& field) {
        if (lines_->isEditing() && field.compare("CANT_FABRICADA", Qt::CaseInsensitive) == 0)
            lines_->setValue("DIF",
                             WorkOrderAdmin::diferencia(lines_->value("CANTIDAD"), lines_->value("CANT_FABRICADA")));
    });
    // textChanged also fires when code fills the editor. The mostrandoLinea_ test keeps merely
    // showing a line from counting as an edit of its remarks.
    connect(REOBSERVACIONES, &QTextEdit::textChanged, this, [this] {
        if (!mostrandoLinea_ && lines_->currentRow() >= 0)
            ui::guarded(this, [this] {
                lines_->setValue("OBSERVACIONES", REOBSERVACIONES->toPlainText().left(kMaxObservaciones));
            });
    });

    // Wraps a button's work so that its exceptions end in ui::guarded instead of escaping into
    // Qt's event loop. The work is captured by value because the slot outlives this constructor.
    const auto guarded = [this](auto work) { return [this, work] { ui::guarded(this, work); }; };
    connect(BBNEW, &QPushButton::clicked, this, guarded([this] { NUEVA(); }));
    connect(BBMOD, &QPushButton::clicked, this, guarded([this] { MODIFICAR(); }));
    connect(BBSAVE, &QPushButton::clicked, this, guarded([this] { GUARDAR(); }));
    connect(Button2, &QPushButton::clicked, this, guarded([this] { PRODUCTO(); }));
    mostrarModo();
}

// Derives the buttons from admin_ alone, so it has to be called after each step that may change
// the mode.
void TFORDENT_ADM::mostrarModo()
{
    const WorkOrderAdmin::Mode mode = admin_->mode();
    BBNEW->setEnabled(mode == WorkOrderAdmin::Mode::Browse);
    BBMOD->setEnabled(mode == WorkOrderAdmin::Mode::Browse);
    BBSAVE->setEnabled(mode != WorkOrderAdmin::Mode::Browse);
}

// The number is taken first: if nueva() throws, the fields still show the previous order. The
// query parameter is bound before open(), so the grid holds the lines of the new number.
void TFORDENT_ADM::NUEVA()
{
    NO_ORDEN->setText(QString::number(admin_->nueva()));
    ID_NO_CLI->clear();
    CBCLI->setCurrentIndex(-1);  // a new order's customer and status are chosen, never assumed
    CBSTATUS->setCurrentIndex(-1);
    mostrarModo();
    lines_->bindParam("VOT", admin_->orden().NUM_ORDEN);
    lines_->open();
    mostrarLinea();
}

void TFORDENT_ADM::MODIFICAR()
{
    admin_->modificar();
    mostrarModo();
}

// The row still being edited is posted first, otherwise it would miss the commit. On WorkLost the
// buttons and grid are brought up to date before the exception is passed on; other exceptions
// leave both as they are.
void TFORDENT_ADM::GUARDAR()
{
    lines_->post();
    try {
        admin_->guardar(encabezado());
    } catch (const WorkLost&) {
        mostrarModo();
        lines_->refresh();  // the lines the server undid leave the grid
        throw;
    }
    mostrarModo();
    lines_->refresh();
}

// Only the barcode is copied, and only with a current line. A pick whose CVE_ALM is blank counts
// as no pick.
void TFORDENT_ADM::PRODUCTO()
{
    if (lines_->currentRow() < 0)
        return;
    TFindmaterial dialog(this);
    if (dialog.exec() == QDialog::Accepted && !dialog.selected().CVE_ALM.trimmed().isEmpty())
        lines_->setValue("CB", dialog.selected().COD_BAR.trimmed());
}

// The open row is cancelled before descartar(), so no pending edit outlives the discarded work.
// The base class runs last and finds the mode already settled.
void TFORDENT_ADM::paginaCambiada(int index)
{
    if (admin_->mode() != WorkOrderAdmin::Mode::Browse) {
        if (lines_->isEditing())
            lines_->cancel();
        admin_->descartar();
    }
    mostrarModo();
    TFORDENTRv2::paginaCambiada(index);
}
