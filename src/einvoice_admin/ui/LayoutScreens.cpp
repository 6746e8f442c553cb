/*
 * Builds grid screens that edit layout categories, layouts, field definitions and the general
 * e-invoicing data. Each grid gets a query, a table, its key and a column list, and the hooks run
 * on a new record or before a post fill in values the user does not type. Where one choice governs
 * another list, the dependent model is closed, bound to the new ids and opened again. Lists shown
 * by position have a parallel list of ids, and both must be filled in the same order.
 */
#include "einvoice_admin/ui/LayoutScreens.h"
#include "cfdi/data/TFAC_ELECDAO.h"
#include "core/base/TCON_DB.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "core/rules/TDMod.h"
#include "core/ui/grid/DbNavigator.h"
#include "core/ui/grid/EditGridModel.h"
#include "core/ui/grid/FieldBinder.h"
#include "platform/ui/UiMessages.h"
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Joins a table view to an edit model in both directions: selecting a row moves the model's
// current record, and errors the model raises are shown over owner. The view has a selection model
// only after setModel, so the row connection must follow it; giving the view another model later
// would replace that selection model and lose the link.
QTableView* gridOver(EditGridModel* model, QWidget* owner)
{
    auto* grid = new QTableView(owner);
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->hide();
    // When the view loses its current row the index is invalid and -1 is passed on as the row.
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, owner,
                     [owner, model](const QModelIndex& i) { ui::guarded(owner, [&] { model->setCurrentRow(i.row()); }); });
    QObject::connect(model, &EditGridModel::errorRaised, owner, [owner](const QString& m) { ui::error(m, owner); });
    return grid;
}

// Used both as the source's column list and as the order of the grid's columns, so a name added or
// moved here changes both.
const QStringList kCampos{"NUM_CAMPO", "ALIAS",     "TABLA",    "NOM_CAMPO", "TIPO",
                          "VALOR_DEFAULT", "REQUERIDO", "TAM_MIN", "TAM_MAX", "FORMATO"};
const QHash<QString, QString> kCamposCaptions{
    {"NUM_CAMPO", "NUM. DE CAMPO"},         {"ALIAS", "ALIAS DEL CAMPO"},     {"TABLA", "TABLA DE ORIGEN"},
    {"NOM_CAMPO", "NOMBRE DEL CAMPO"},      {"TIPO", "TIPO DE DATO"},         {"VALOR_DEFAULT", "VALOR PREDETERMINADO"},
    {"REQUERIDO", "ES REQUERIDO"},          {"TAM_MIN", "TAMAÑO MINIMO"},     {"TAM_MAX", "TAMAÑO MAXIMO"},
    {"FORMATO", "FORMATO DEL DATO"}};
const QHash<QString, QString> kLayoutCaptions{{"ID_CAT_GRAL", "NUM. CATEGORIA"},
                                              {"DESC_GRAL_CAT", "NOMBRE DE LA CATEGORIA"},
                                              {"ID_LAYOUT", "NUM. LAYOUT"},
                                              {"DESC_LAYOUT", "NOMBRE DEL LAYOUT"}};

}  // namespace

// The layouts model is complete before openRows, because a row change reported while the
// categories open already runs showLayouts on it. The final showLayouts call fills the lower grid
// even if opening reports no row change.
TFCAT_FAC_ELEC::TFCAT_FAC_ELEC(QWidget* parent)
        : CatalogGridScreen("CATALOGO DE LAYOUTS",
                            {"SELECT * FROM FE_CAT_LAYOUT_GRAL", "FE_CAT_LAYOUT_GRAL", {"ID_CAT_GRAL"},
                             {"ID_CAT_GRAL", "DESC_GRAL_CAT"}},
                            plainColumns({"ID_CAT_GRAL", "DESC_GRAL_CAT"}, kLayoutCaptions), DbNavigator::All, parent)
{
    layouts_ = new EditGridModel(this);
    layouts_->setConnection(&connection());
    layouts_->setSource({"SELECT * FROM CAT_LAYOUT WHERE ID_CAT_GRAL=:VCATGRAL", "CAT_LAYOUT",
                         {"ID_CAT_GRAL", "ID_LAYOUT"}, {"ID_CAT_GRAL", "ID_LAYOUT", "DESC_LAYOUT"}});
    layouts_->setColumns(plainColumns({"ID_LAYOUT", "DESC_LAYOUT", "ID_CAT_GRAL"}, kLayoutCaptions));
    // A layout always belongs to the category shown above it, whatever was typed.
    layouts_->beforePost = [this](EditGridModel& m) { m.setValue("ID_CAT_GRAL", rows()->value("ID_CAT_GRAL")); };
    layoutNav_ = new DbNavigator(layouts_, DbNavigator::All, this);
    body()->addWidget(layoutNav_);
    body()->addWidget(gridOver(layouts_, this), 1);
    connect(rows(), &EditGridModel::currentRowChanged, this, [this] { ui::guarded(this, [this] { showLayouts(); }); });
    openRows();
    showLayouts();
}

// Reloads the lower grid for the current category. The parameter takes effect when the query
// opens, so the order is close, bind, open: with category 3 current, the rows of CAT_LAYOUT whose
// ID_CAT_GRAL is 3 are read.
void TFCAT_FAC_ELEC::showLayouts()
{
    layouts_->close();
    layouts_->bindParam("VCATGRAL", rows()->value("ID_CAT_GRAL"));
    layouts_->open();
}

TFCAMPOS::TFCAMPOS(QWidget* parent)
        : CatalogGridScreen("CAMPOS", {"select * from DATOS ORDER BY NUM_CAMPO", "DATOS", {"NUM_CAMPO"}, kCampos},
                            plainColumns(kCampos, kCamposCaptions), DbNavigator::All, parent)
{
    openRows();
}

// The order of construction matters: the field catalog is read before the columns that take its
// values, and the models, combo box and list box exist before the signals that use them are
// connected.
TFADM_LAYOUTS::TFADM_LAYOUTS(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("ADMINSITRACION DE LAYOUTS");
    setProperty("formClass", "TFADM_LAYOUTS");
    conn_ = TDMod::current().newConnection();

    // The field catalog the grid looks its columns up in.
    QHash<QString, QString> alias, nombre, tabla, valorDefault, tipo, requerido;
    db::Query catalog;
    conn_->SET_PROPERTIES(catalog);
    catalog.setSQL("SELECT * FROM DATOS ORDER BY NOM_CAMPO");
    catalog.open();
    // All six hashes share the trimmed field number as key. They are filled once per screen, so a
    // change made to DATOS while it is open does not reach the lookup columns; if a number came
    // twice, the later row would win.
    for (; !catalog.eof(); catalog.next()) {
        const QString key = catalog.field("NUM_CAMPO").asString().trimmed();
        alias[key] = catalog.field("ALIAS").asString().trimmed();
        nombre[key] = catalog.field("NOM_CAMPO").asString().trimmed();
        tabla[key] = catalog.field("TABLA").asString().trimmed();
        valorDefault[key] = catalog.field("VALOR_DEFAULT").asString().trimmed();
        tipo[key] = catalog.field("TIPO").asString().trimmed();
        requerido[key] = catalog.field("REQUERIDO").asString().trimmed();
    }
    // Makes a column whose text is found through the row's NUM_CAMPO instead of being read from
    // the query: a row with field number 12 shows alias["12"] under ALIAS. None of the names given
    // to lookup is in the SELECT. The closing flag is set for what comes from DATOS and left out
    // for the columns of LAYOUT itself.
    auto lookup = [](const QString& field, const QString& caption, const QHash<QString, QString>& values) {
        return EditGridColumn{field, caption, "NUM_CAMPO", values, {}, true};
    };
    auto shown = [](const QString& field, const QString& caption) {
        return EditGridColumn{field, caption, {}, {}, {}, true};
    };

    fields_ = new EditGridModel(this);
    fields_->setConnection(conn_.get());
    // The join adds sizes and format from DATOS, but the table named for the model is LAYOUT and
    // the last list holds only LAYOUT's columns. Position is part of the key, so it tells apart
    // the rows of one layout. Being an inner join, it leaves out a row whose field number is not
    // in DATOS.
    fields_->setSource({"SELECT L.ID_LAYOUT,L.NUM_CAMPO,L.POSICION,L.ID_CAT_GRAL,L.CAD_OR, D.TAM_MAX,D.TAM_MIN,"
                        "L.ATRIB_NODE_XML, D.FORMATO FROM LAYOUT L,DATOS D WHERE   L.ID_CAT_GRAL=:VIDCATGRAL AND "
                        "L.ID_LAYOUT =:VID AND L.NUM_CAMPO=D.NUM_CAMPO  ORDER BY L.POSICION",
                        "LAYOUT",
                        {"ID_CAT_GRAL", "ID_LAYOUT", "POSICION"},
                        {"ATRIB_NODE_XML", "CAD_OR", "ID_CAT_GRAL", "ID_LAYOUT", "NUM_CAMPO", "POSICION"}});
    fields_->setColumns({{"POSICION", "POSICION EN EL LAYOUT", {}, {}, {}},
                         {"NUM_CAMPO", "NUM. DE CAMPO", {}, {}, {}},
                         lookup("ALIAS", "ALIAS DEL CAMPO", alias),
                         lookup("NOMBRE_C", "NOMBRE DEL CAMPO", nombre),
                         lookup("NOMBRE_T", "TABLA DE ORIGEN", tabla),
                         lookup("DEFAULT_", "VALOR PREDETERMINADO", valorDefault),
                         lookup("TYPE", "TIPO DE DATO", tipo),
                         lookup("REQUERIDO_", "ES REQUERIDO", requerido),
                         shown("TAM_MIN", "TAMAÑO MINIMO"),
                         shown("TAM_MAX", "TAMAÑO MAXIMO"),
                         shown("FORMATO", "FORMATO DEL DATO"),
                         {"CAD_OR", "CADENA ORIGEN", {}, {}, {}},
                         {"ATRIB_NODE_XML", "ATRIBUTO DEL NODO XML", {}, {}, {}}});
    // Both ids belong to the row's key, yet no grid column shows them, so a new record takes them
    // from the screen's current choice.
    fields_->onNewRecord = [this](EditGridModel& m) {
        m.setValue("ID_LAYOUT", layout_);
        m.setValue("ID_CAT_GRAL", category_);
    };

    CBCATEGORIAS = new QComboBox;
    db::Query cats;
    conn_->SET_PROPERTIES(cats);
    cats.setSQL("SELECT * FROM FE_CAT_LAYOUT_GRAL");
    cats.open();
    // categories_ and the combo box grow together, so a combo position is also the position of its
    // id: with ids 1, 4 and 7, index 1 stands for category 4.
    for (; !cats.eof(); cats.next()) {
        categories_ << cats.field("ID_CAT_GRAL").asInt();
        CBCATEGORIAS->addItem(cats.field("DESC_GRAL_CAT").asString().trimmed());
    }
    LBLAYOUTS = new QListWidget;
    LBLAYOUTS->setMaximumWidth(260);
    nav_ = new DbNavigator(fields_, DbNavigator::All, this);
    DBGrid1 = gridOver(fields_, this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("CATEGORIA"));
    top->addWidget(CBCATEGORIAS, 1);
    top->addWidget(nav_);
    auto* middle = new QHBoxLayout;
    middle->addWidget(LBLAYOUTS);
    middle->addWidget(DBGrid1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    resize(980, 600);

    // Connected after the combo box is filled, because the first addItem changes the current index
    // and would otherwise run CHANGE_CATEGORIA too early.
    connect(CBCATEGORIAS, &QComboBox::currentIndexChanged, this,
            [this](int index) { ui::guarded(this, [&] { CHANGE_CATEGORIA(index); }); });
    // itemClicked comes from the mouse alone; the setCurrentRow call in CHANGE_CATEGORIA does not
    // emit it and so opens no layout.
    connect(LBLAYOUTS, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { ui::guarded(this, [&] { SHOW_LAYOUT(LBLAYOUTS->row(item)); }); });
    if (!categories_.isEmpty())
        CBCATEGORIAS->setCurrentIndex(int(categories_.size()) - 1);
}

// Defined here because destroying the unique_ptr needs the full TCON_DB type, which the header
// only declares.
TFADM_LAYOUTS::~TFADM_LAYOUTS() = default;

// The grid keeps what it showed until a layout of the new category is clicked.
void TFADM_LAYOUTS::CHANGE_CATEGORIA(int index)
{
    // value() gives 0 for a position outside the list, such as the -1 of a combo box without a
    // selection.
    category_ = categories_.value(index);
    LBLAYOUTS->clear();
    // Rebuilt in step with the list box, since SHOW_LAYOUT turns a clicked row into an id through
    // it: with ids 5 and 8, row 1 is layout 8.
    layoutIds_.clear();
    for (const TLAYOUT& l : TFAC_ELECDAO(*conn_).GET_ALL_CAT_LAYOUT(category_)) {
        layoutIds_ << l.ID_LAYOUT;
        LBLAYOUTS->addItem(l.DESC_LAYOUT.trimmed());
    }
    if (LBLAYOUTS->count() > 0)
        LBLAYOUTS->setCurrentRow(0);
}

// Binds the category together with the layout because the query filters by both. A row outside the
// list gives layout id 0.
void TFADM_LAYOUTS::SHOW_LAYOUT(int row)
{
    layout_ = layoutIds_.value(row);
    fields_->close();
    fields_->bindParam("VIDCATGRAL", category_);
    fields_->bindParam("VID", layout_);
    fields_->open();
}

// A record still being edited is posted before the commit, which would otherwise not include the
// values held in the model.
void TFADM_LAYOUTS::closeEvent(QCloseEvent* event)
{
    ui::guarded(this, [this] {
        if (fields_->isEditing())
            fields_->post();
        TCON_DB::COMMIT(conn_.get(), true);
    });
    Tfwingen2::closeEvent(event);
}

// The paths and the password are read by the query but have no grid column; the line edits below
// the grid show them for the current row.
TFDATOS_GEN_FE::TFDATOS_GEN_FE(QWidget* parent)
        : CatalogGridScreen(
            "DATOS GENERALES",
            {"SELECT ID, FOL_FIN, FOL_INI, N_APROBACION, SERIE,PATH_CER,PATH_KEY,PASSWD,FECHA_INICIO_CFDI\nFROM FAC_ELEC",
             "FAC_ELEC",
             {"ID"},
             {"FOL_FIN", "FOL_INI", "ID", "N_APROBACION", "PASSWD", "PATH_CER", "PATH_KEY", "SERIE"}},
            plainColumns({"ID", "N_APROBACION", "SERIE", "FOL_FIN", "FOL_INI", "FECHA_INICIO_CFDI"},
                         {{"ID", "NUM."},
                          {"N_APROBACION", "NUM. APROBACION"},
                          {"SERIE", "SERIE DE FOLIOS"},
                          {"FOL_FIN", "FOLIO FINAL"},
                          {"FOL_INI", "FOLIO INICIAL"},
                          {"FECHA_INICIO_CFDI", "FECHA INICIO CFDI"}}),
            DbNavigator::Insert | DbNavigator::Post | DbNavigator::Edit | DbNavigator::Refresh | DbNavigator::Delete |
                DbNavigator::Cancel,
            parent)
{
    EDPATH_CER = new QLineEdit;
    EDPATH_KEY = new QLineEdit;
    EDPASSWORD = new QLineEdit;
    EDPASSWORD->setEchoMode(QLineEdit::Password);
    auto* binder = new FieldBinder(rows(), this);
    binder->bind(EDPATH_CER, "PATH_CER");
    binder->bind(EDPATH_KEY, "PATH_KEY");
    auto* form = new QFormLayout;
    for (auto [label, edit] : {std::pair{"ARCHIVO CER", EDPATH_CER}, std::pair{"ARCHIVO KEY", EDPATH_KEY}}) {
        auto* row = new QHBoxLayout;
        row->addWidget(edit, 1);
        auto* choose = new QPushButton("...");
        row->addWidget(choose);
        form->addRow(label, row);
        // Worked out on each pass and captured by value, because the click comes long after the
        // loop has ended.
        const QString field = edit == EDPATH_CER ? "PATH_CER" : "PATH_KEY";
        connect(choose, &QPushButton::clicked, this, [this, field] {
            ui::guarded(this, [&] {
                const QString file = QFileDialog::getOpenFileName(this);
                // An empty name means the dialog was cancelled, and the stored path is kept.
                if (!file.isEmpty())
                    rows()->setValue(field, file);
            });
        });
    }
    form->addRow("PASSWORD", EDPASSWORD);
    body()->addLayout(form);

    // The password box is not bound: it shows the stored value deciphered and is enciphered
    // into it when the row is posted.
    rows()->beforePost = [this](EditGridModel& m) {
        // Runs on every post, even one that only changes a folio, so the box must already hold the
        // current row's password when editing begins; showPassword sees to that while browsing.
        m.setValue("PASSWD", TENCRYP_DECRYPT::Cifrar(EDPASSWORD->text(), CLAVE_CIFRADO));
    };
    // Back in browse state, after a post or a cancel, the box is filled from the row again, which
    // drops text typed and then cancelled.
    connect(rows(), &EditGridModel::stateChanged, this, [this](EditGridModel::State s) {
        if (s == EditGridModel::State::Browse)
            showPassword();
    });
    // During an edit the box is left alone, since refilling it would overwrite a typed password
    // before beforePost reads it.
    connect(rows(), &EditGridModel::currentRowChanged, this, [this] {
        if (!rows()->isEditing())
            showPassword();
    });
    openRows();
    showPassword();
}

// The inverse of the beforePost hook: both must use the same CLAVE_CIFRADO, or stored values no
// longer decipher. Only the box changes; the row keeps its enciphered text.
void TFDATOS_GEN_FE::showPassword()
{
    EDPASSWORD->setText(TENCRYP_DECRYPT::Descifrar(rows()->text("PASSWD"), CLAVE_CIFRADO));
}
