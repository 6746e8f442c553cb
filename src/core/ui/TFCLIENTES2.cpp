/*
 * Maintains the customer table through one EditGridModel that feeds both the list and the bound
 * boxes of the detail page, so the model's current row is the state both pages share. Enter in a
 * code box opens the SAT picker, and leaving a described box looks up the typed code on a second
 * connection. Row and state changes refresh the descriptions too, except during an edit. The
 * constructor connects everything before it opens the model, so signals raised by opening already
 * have receivers. Closing posts the pending row and is refused while that row remains in edit.
 */
#include "core/ui/TFCLIENTES2.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TPARAMS_DAO.h"
#include "core/data/TCATALOGOS_SAT.h"
#include "core/data/tusuario.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFPARAM_SAT.h"
#include "core/ui/TFindClientes.h"
#include "core/ui/grid/DbNavigator.h"
#include "core/ui/grid/EditGridModel.h"
#include "core/ui/grid/FieldBinder.h"
#include "platform/ui/UiMessages.h"
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// A field of the detail page and how many characters its box shows at least.
struct FieldDef {
    const char* field;
    const char* label;
    int chars = 26;
};

// The order here is the order of the boxes on the page, and the same names form the column list
// given to the model. The entries before REFERENCIA fill the left column and the rest the right
// one. AGENTES is absent because a combo box edits it; the constructor adds it separately.
const FieldDef kFields[] = {
    {"CIA", "EMPRESA", 6},
    {"CLAVE", "CLAVE", 8},
    {"NOMBRE", "NOMBRE"},
    {"ALIAS_CLIENTE", "ALIAS"},
    {"RFC", "RFC"},
    {"DIRECCION", "DIRECCION"},
    {"NO_EXTERIOR", "NO. EXTERIOR", 10},
    {"NO_INTERIOR", "NO. INTERIOR", 10},
    {"CP", "CP", 8},
    {"IDCOLONIA", "ID COLONIA", 8},
    {"COLONIA", "COLONIA"},
    {"IDLOCALIDAD", "ID LOCALIDAD", 8},
    {"LOCALIDAD", "LOCALIDAD"},
    {"CIUDAD", "CIUDAD"},
    {"IDMUNICIPIO", "ID MUNICIPIO", 8},
    {"MUNICIPIO", "MUNICIPIO"},
    {"IDESTADO", "ID ESTADO", 8},
    {"ESTADO", "ESTADO"},
    {"REFERENCIA", "REFERENCIA"},
    {"TELEFONO", "TELEFONO"},
    {"CONTACTO", "CONTACTO"},
    {"CONTACTO_CLIENTE", "CONTACTO CLIENTE"},
    {"MAIL_FACTURAS", "MAIL FACTURAS"},
    {"MAIL_FACTURAS_CC", "MAIL FACTURAS CC"},
    {"LIM_CRED", "DIAS CREDITO", 8},
    {"LIM_IMPORTE_CREDITO", "IMPORTE CREDITO", 12},
    {"DESC_LIM_CRE", "OBS. CREDITO"},
    {"USO_CFDI_DEFAULT", "USO CFDI", 6},
    {"ID_REG_FISCAL", "REGIMEN", 6},
    {"RESIDENCIAFISCAL", "RESIDENCIA FISCAL", 6},
    {"NUMREGIDTRIB", "NUM REG ID TRIB"},
    {"CP_EXTRANJERO", "CP EXTRANJERO"},
    {"OBS_CLI", "OBSERVACIONES"},
};

// Code fields that open the SAT picker with Enter: catalog, the field holding the parent
// key, the column receiving the description (none: the label beside the code).
struct Picker {
    const char* field;
    // Receives the chosen key. It is usually the field itself, but Enter in TELEFONO fills
    // USO_CFDI_DEFAULT.
    const char* target;
    const char* catalog;
    // An empty name opens the catalog unfiltered; otherwise the current text of that field is
    // passed as the filter.
    const char* filterField;
    const char* descField;
    // When set, Enter opens no picker while the target holds text, so a location key has to be
    // cleared before another can be picked.
    bool onlyWhenEmpty;
};

// The first row whose field matches is used. A row with an empty descField needs its target listed
// in kDescribed, because pickFor then writes to that label without checking for null.
const Picker kPickers[] = {
    {"ID_REG_FISCAL", "ID_REG_FISCAL", "c_RegimenFiscal", "", "", false},
    {"USO_CFDI_DEFAULT", "USO_CFDI_DEFAULT", "c_UsoCFDI", "", "", false},
    {"TELEFONO", "USO_CFDI_DEFAULT", "c_UsoCFDI", "", "", false},
    {"RESIDENCIAFISCAL", "RESIDENCIAFISCAL", "c_Pais", "", "", false},
    {"IDESTADO", "IDESTADO", "c_Estado", "", "ESTADO", true},
    {"IDMUNICIPIO", "IDMUNICIPIO", "c_Municipio", "IDESTADO", "MUNICIPIO", true},
    {"IDLOCALIDAD", "IDLOCALIDAD", "c_Localidad", "IDESTADO", "LOCALIDAD", true},
    {"IDCOLONIA", "IDCOLONIA", "c_Colonia", "CP", "COLONIA", true},
};

// The SAT codes described in a label beside their field.
struct Described {
    const char* field;
    const char* catalog;
    // A pointer to member lets this one static table serve every window: each resolves it to its
    // own label.
    QLabel* TFCLIENTES2::*label;
};

const Described kDescribed[] = {
    {"USO_CFDI_DEFAULT", "c_UsoCFDI", &TFCLIENTES2::DESC_USO},
    {"ID_REG_FISCAL", "c_RegimenFiscal", &TFCLIENTES2::DESC_REGIMEN},
    {"RESIDENCIAFISCAL", "c_Pais", &TFCLIENTES2::DESC_PAIS},
};

// Returns an entry of the static table, so the pointer stays valid and is not to be deleted; null
// means the field has no description label.
const Described* described(const QString& field)
{
    for (const Described& d : kDescribed)
        if (field == d.field)
            return &d;
    return nullptr;
}

// A scroll area that asks for room for its whole page: it scrolls only where the display is
// smaller than the page.
class WholePageScroll : public QScrollArea {
public:
    // QScrollArea limits its own size hint, so a large page would start out scrolled. This one
    // adds the frame on both sides and the width of a vertical scroll bar to the page's hint: a
    // 600 x 400 page with a frame of 1 and a 16 pixel bar asks for 618 x 402.
    QSize sizeHint() const override
    {
        if (!widget())
            return QScrollArea::sizeHint();
        const int frame = 2 * frameWidth();
        return widget()->sizeHint() + QSize(frame + style()->pixelMetric(QStyle::PM_ScrollBarExtent), frame);
    }
};

}  // namespace

TFCLIENTES2::TFCLIENTES2(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("CLIENTES");
    TDMod& dm = TDMod::current();
    conn_ = dm.newConnection();
    // The SAT catalogs live in a database named by the DB_SAT parameter, opened with the first two
    // connection parameters of DBZUVA.
    const QString satName = TMANAGER_LIST::FIND_IN_LIST(dm.PARAMS, "DB_SAT", true);
    satConn_ = std::make_unique<TCON_DB>(satName, dm.DBZUVA.params.value(0), dm.DBZUVA.params.value(1));

    model_ = new EditGridModel(this);
    model_->setConnection(conn_.get());
    QStringList columns;
    for (const FieldDef& f : kFields)
        columns << f.field;
    columns << "AGENTES";
    model_->setSource({"SELECT * FROM CLIENTES ORDER BY CIA, CLAVE", "CLIENTES", {"CIA", "CLAVE"}, columns});
    model_->setColumns({{"CLAVE", "NUM. CLIENTE", {}, {}},
                        {"NOMBRE", "NOMBRE DEL CLIENTE", {}, {}},
                        {"RFC", "R.F.C.", {}, {}},
                        {"LIM_CRED", "DIAS CREDITO", {}, {}}});

    auto* layout = new QVBoxLayout(this);
    NAV = new DbNavigator(model_, DbNavigator::All, this);
    layout->addWidget(NAV);
    PAGES = new QTabWidget;
    layout->addWidget(PAGES);

    auto* general = new QWidget;
    auto* generalLayout = new QVBoxLayout(general);
    DBG = new QTableView;
    DBG->setModel(model_);
    DBG->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The list is for choosing a row only; values are changed in the boxes of the detail page.
    DBG->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBG->setWordWrap(false);
    // Pairs of column index and width in capital N's, measured in the grid's own font so the
    // widths follow the font size.
    for (const auto& [column, chars] : {std::pair{0, 6}, {1, 34}, {2, 14}, {3, 13}})
        DBG->setColumnWidth(column, DBG->fontMetrics().horizontalAdvance(QString(chars, 'N')));
    generalLayout->addWidget(DBG);
    BBUSCAR = new QPushButton("BUSCAR CLIENTE");
    generalLayout->addWidget(BBUSCAR);
    PAGES->addTab(general, "GENERAL");

    // The fields in two columns inside a scroll area, so the page fits small displays.
    auto* detail = new QWidget;
    auto* twoColumns = new QHBoxLayout(detail);
    QFormLayout* halves[] = {new QFormLayout, new QFormLayout};
    for (QFormLayout* half : halves) {
        half->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        twoColumns->addLayout(half, 1);
    }
    QFormLayout* form = halves[0];
    binder_ = new FieldBinder(model_, this);
    // The three labels must exist before the loop below, because descriptionOf reads these members
    // to decide which boxes get a label beside them.
    DESC_USO = new QLabel;
    DESC_REGIMEN = new QLabel;
    DESC_PAIS = new QLabel;
    for (QLabel* desc : {DESC_USO, DESC_REGIMEN, DESC_PAIS})
        desc->setMinimumWidth(desc->fontMetrics().averageCharWidth() * 30);
    for (const FieldDef& f : kFields) {
        if (QString(f.field) == "REFERENCIA")  // the address fills the first column
            form = halves[1];
        auto* edit = new QLineEdit;
        edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * f.chars);
        // The object name is what eventFilter uses to tell which field a key press or focus change
        // belongs to, so it must equal the column name.
        edit->setObjectName(f.field);
        edits_.insert(f.field, edit);
        binder_->bind(edit, f.field);
        model_->setFieldLabel(f.field, f.label);
        edit->installEventFilter(this);
        if (QLabel* desc = descriptionOf(f.field)) {
            auto* row = new QHBoxLayout;
            row->addWidget(edit);
            row->addWidget(desc, 1);
            form->addRow(f.label, row);
        } else {
            form->addRow(f.label, edit);
        }
    }
    CBAGENTE = new QComboBox;
    // The login is the text shown and the id travels as the item's data.
    for (const auto& [login, id] : tusuario::GET_LOGINS(*conn_))
        CBAGENTE->addItem(login, id);
    binder_->bind(CBAGENTE, "AGENTES");
    model_->setFieldLabel("AGENTES", "AGENTE ASIGNADO");
    halves[1]->addRow("AGENTE ASIGNADO", CBAGENTE);
    auto* scroll = new WholePageScroll;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(detail);
    PAGES->addTab(scroll, "DETALLE");

    const QString login = dm.LOGIN;
    // Blocks typing in the two credit boxes for users with this parameter; new records still
    // receive zeros there through onNewRecord.
    if (TPARAMS_DAO::GET_PARAM_TO_BOOLEAN_MAYOR_A_MENOR_JERARQUIA(*conn_, "BLOCK_EDIT_CREDITO_", "TFCLIENTES2",
                                                                  login)) {
        edits_.value("LIM_CRED")->setEnabled(false);
        edits_.value("LIM_IMPORTE_CREDITO")->setEnabled(false);
    }
    onlyNew_ = TPARAMS_DAO::GET_PARAM_TO_BOOLEAN_MAYOR_A_MENOR_JERARQUIA(*conn_, "ONLY_NEW_CLI_", "TFCLIENTES2", login);
    // Refuses the edit by throwing, so the reason can reach the user as a message. onlyNew_ is
    // read when the hook runs, not when it is installed.
    model_->beforeEdit = [this](EditGridModel&) {
        if (onlyNew_)
            throw AppError("SIN PERMISO PARA ACTUALIZAR");
    };
    model_->onNewRecord = [this](EditGridModel& m) {
        m.setValue("LIM_IMPORTE_CREDITO", 0);
        m.setValue("LIM_CRED", 0);
        // showSatDescriptions does nothing during an edit, so without this a new record would keep
        // the descriptions of the customer shown before it.
        for (QLabel* desc : {DESC_USO, DESC_REGIMEN, DESC_PAIS})
            desc->clear();
    };

    // The model leads and the grid follows: a click on the grid sets the model's row, and a row
    // change from the navigator or a search moves the grid's selection. A negative row means there
    // is no current customer, and the selection is left alone.
    connect(model_, &EditGridModel::currentRowChanged, this, [this] {
        ui::guarded(this, [this] { showSatDescriptions(); });
        if (model_->currentRow() >= 0)
            DBG->setCurrentIndex(model_->index(model_->currentRow(), 0));
    });
    // Brings the labels back in line with the row once an edit has ended, since they are not
    // refreshed as a whole while it lasts.
    connect(model_, &EditGridModel::stateChanged, this,
            [this] { ui::guarded(this, [this] { showSatDescriptions(); }); });
    connect(model_, &EditGridModel::errorRaised, this, [this](const QString& m) { ui::error(m, this); });
    connect(DBG, &QTableView::clicked, this,
            [this](const QModelIndex& i) { ui::guarded(this, [&] { model_->setCurrentRow(i.row()); }); });
    connect(DBG, &QTableView::doubleClicked, this, [this] { PAGES->setCurrentIndex(1); });
    connect(BBUSCAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { buscarCliente(); }); });

    // Comes last so that the hooks, the bound boxes and the connections above are in place when
    // the first rows arrive.
    model_->open();
}

// Defined here because destroying the unique_ptr members needs the full TCON_DB type, which the
// header only declares.
TFCLIENTES2::~TFCLIENTES2() = default;

// An unknown code gives an empty string, which simply blanks the label.
QString TFCLIENTES2::satDescription(const QString& catalog, const QString& code)
{
    const auto bean = TCATALOGOS_SAT::getDatafromID(catalog, code, {}, *satConn_);
    return bean ? bean->DESC_CAT_SAT : QString();
}

void TFCLIENTES2::showSatDescriptions()
{
    // During an edit the labels are updated field by field, by the picker or by describeTypedCode;
    // refreshing all of them here would use up a catalog query for each code at every state
    // change.
    if (model_->isEditing() || !satConn_->DB_)
        return;
    // Each label describes its own row's key, so no customer shows another's description.
    for (const Described& d : kDescribed) {
        const QString code = model_->text(d.field).trimmed();
        (this->*d.label)->setText(code.isEmpty() ? QString() : satDescription(d.catalog, code));
    }
}

QLabel* TFCLIENTES2::descriptionOf(const QString& field) const
{
    const Described* d = described(field);
    return d ? this->*d->label : nullptr;
}

// Runs when a box loses focus and acts only during an edit. The code is read from the model, not
// from the box, so it counts on the binder having passed the typed text on.
void TFCLIENTES2::describeTypedCode(const QString& field)
{
    const Described* d = described(field);
    if (!d || !model_->isEditing() || !satConn_->DB_)
        return;
    const QString code = model_->text(field).trimmed();
    (this->*d->label)->setText(code.isEmpty() ? QString() : satDescription(d->catalog, code));
}

// Handles Enter in a code box; a field outside kPickers does nothing. For example, with
// IDMUNICIPIO empty and "JAL" in IDESTADO, it opens c_Municipio filtered by "JAL", then stores the
// chosen key in IDMUNICIPIO and its description in MUNICIPIO.
void TFCLIENTES2::pickFor(const QString& field)
{
    for (const Picker& p : kPickers) {
        if (field != p.field)
            continue;
        if (p.onlyWhenEmpty && !model_->text(p.target).isEmpty())
            return;
        const QString filter = QString(p.filterField).isEmpty() ? QString() : model_->text(p.filterField);
        const auto choice = TFPARAM_SAT::pick(this, p.catalog, filter);
        // A cancelled picker leaves both the key and the description as they were.
        if (!choice)
            return;
        model_->setValue(p.target, choice->id);
        // Descriptions without a column of their own are only shown in the label, not stored with
        // the customer.
        if (QString(p.descField).isEmpty()) {
            descriptionOf(p.target)->setText(choice->desc);
        } else {
            model_->setValue(p.descField, choice->desc);
        }
        return;
    }
}

void TFCLIENTES2::buscarCliente()
{
    TFindClientes dialog(*conn_, this);
    dialog.exec();
    const int key = dialog.CLAVE_SEL;
    // Moves to the first row before searching. A key of 0 counts as no choice and skips the
    // search, so the user then stays on the first customer and gets the message.
    model_->first();
    if (key == 0 || !model_->locate("CLAVE", key))
        ui::info("Cliente no encontrado", this);
}

// Watches the detail boxes for Enter and for loss of focus; everything else goes on to the base
// class.
bool TFCLIENTES2::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            const QString field = watched->objectName();
            for (const Picker& p : kPickers) {
                if (field == p.field) {
                    ui::guarded(this, [&] { pickFor(field); });
                    // Consumes Enter for every field in kPickers, even when pickFor opened
                    // nothing, so the key press does not reach the box.
                    return true;
                }
            }
        }
    }
    // The lookup by name yields null for an object that is not a detail box, so the comparison
    // lets only the boxes through. The event is not consumed, because the line edit needs it for
    // its own focus handling.
    if (event->type() == QEvent::FocusOut && watched == edits_.value(watched->objectName()))
        ui::guarded(this, [&] { describeTypedCode(watched->objectName()); });
    return Tfwingen2::eventFilter(watched, event);
}

void TFCLIENTES2::closeEvent(QCloseEvent* event)
{
    // Post comes before commit, and an exception from post skips the commit. Control then
    // continues below, where the model's edit state tells whether the row was saved.
    ui::guarded(this, [this] {
        if (conn_->DB_) {
            model_->post();
            TCON_DB::COMMIT(conn_.get(), true);
        }
    });
    // A row that could not be saved stays on screen, as typed, for the user to mend or cancel.
    if (model_->isEditing()) {
        event->ignore();
        return;
    }
    // The SAT connection is closed only once the window is certain to go; after a refused close
    // the pickers and descriptions still need it.
    ui::guarded(this, [this] {
        if (satConn_->DB_)
            TCON_DB::CLOSE_CONN(satConn_.get());
    });
    Tfwingen2::closeEvent(event);
}
