/*
 * Searches products by name while typing or by barcode on Enter, lists them, and leaves the pick
 * in the session's TDMod: one row in MATERIA_SEL, several in LISTA_MATERIA_SEL. Both searches fill
 * DAO_BUSQ and pass their query to showResult, which keeps it alive because the grid's model reads
 * rows from it. A side panel shows the current product's stock per warehouse once it is wide
 * enough. Accepting and cancelling both pass through done, where closeConnection lets go of the
 * queries before it commits.
 */
#include "core/ui/TFindmaterial.h"
#include "core/base/FormatFloat.h"
#include "core/base/TCONVERS_.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TPARAMS_DAO.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFWidgetFunctions.h"
#include "core/ui/TGridModel.h"
#include "core/ui/grid/WholeTitles.h"
#include "inventory/data/TALMACENDAO.h"
#include "inventory/data/TINVENTARIO_DAO.h"
#include "platform/base/AppError.h"
#include "platform/ui/UiMessages.h"
#include <QButtonGroup>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString MODULO = "TFINDMATERIAL";
const QString MASCARA_PRECIO = "###,###.00";
// The grid's number columns: each shows every value with the one mask above.
const QStringList CAMPOS_NUMERICOS = {"EXIS",    "P_V_MOST", "P_V_CRED",  "P_V_ESP",
                                      "PRECIOV", "P_COMPRA", "PORC_DESC", "UNIDADES"};
// The lowest byte is red and the third one blue, so 0x0000FF is red and 0x800000 is navy, the
// reverse of Qt's RGB order.
const int CLARO_ROJO = 0x0000FF;  // Windows colour numbers
const int AZUL_MARINO = 0x800000;
const int PANEL_CERRADO = 6;
const int PANEL_ANGOSTO = 3;
const int PANEL_ABIERTO = 250;
// Stock is queried only above this width, so PANEL_ABIERTO must stay larger or opening the panel
// would show nothing new.
const int PANEL_MINIMO_EXISTENCIAS = 200;

TDMod& runModule()
{
    TDMod* dmod = TDMod::instance();
    // The constructor binds dmod_ to this result, so a missing module has to raise here rather
    // than become a null reference.
    if (!dmod)
        throw AppError("BUSQUEDA DE MATERIAL SIN DATOS DE LA SESION");
    return *dmod;
}

double toNumber(const QString& text) { return TCONVERS_::STRTOFLOAT_(text); }

}  // namespace

TFindmaterial::TFindmaterial(QWidget* parent) : QDialog(parent), dmod_(runModule())
{
    setWindowTitle("BUSQUEDA DE MATERIAL");
    // CONN_PROPIA is the pointer used everywhere; ownConnection_ is filled only when the session
    // has no search connection, and closeConnection tells the two cases apart by it.
    if (dmod_.CONN_BUSQ) {
        CONN_PROPIA = dmod_.CONN_BUSQ;
    } else {
        ownConnection_ = dmod_.newConnection();
        CONN_PROPIA = ownConnection_.get();
    }
    // The selection lives in the session, so a product left by an earlier search would otherwise
    // look like this one's pick.
    dmod_.MATERIA_SEL.CLEAR_MATERIA();
    dmod_.LISTA_MATERIA_SEL.clear();
    buildUi();
    UPDATE_FIELDS();
    readOptions();
    // A view has no selection model until it is given its model, which happens in buildUi, so this
    // connection must come after it.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { guarded([this] { FIND_PROD_IN_ALMACENES(); }); });
}

TFindmaterial::~TFindmaterial()
{
    // An exception leaving a destructor would end the program. This call matters for a dialog
    // destroyed without passing through done.
    try {
        closeConnection();
    } catch (const std::exception&) {
    }
}

void TFindmaterial::readOptions()
{
    const QString login = dmod_.LOGIN;
    const auto userFlag = [&](const QString& key, const QString& module) {
        return TPARAMS_DAO::GET_PARAM_TO_BOOLEAN_MAYOR_A_MENOR_JERARQUIA(*CONN_PROPIA, key, module, login);
    };
    MOSTRAR_EXISTENCIA = userFlag("SHOW_EXISTENCIAS_", MODULO);
    SIN_PRECIO_CERO = userFlag("DISABLE_IMPORT_0_", MODULO);
    CON_PROD_GRAL = userFlag("INCLUDE_PRODGRAL_", MODULO);
    VALIDA_PROMO = userFlag("VALIDAR_PROMO_", "ALL_MODULS");
    ORDEN_X_DESC = TMANAGER_LIST::FIND_IN_LIST_TO_BOOLEAN(dmod_.PARAMS, "ORDENAR_BUSQ_PROD_X_DESC");
    FECHA_BUSQ = TMANAGER_LIST::FIND_IN_LIST(dmod_.PARAMS, "FECHA_IN");
    // Name searches and the picked beans use the warehouse read here, while searchByBarcode asks
    // the session again each time.
    ALMACEN_BUSQ = dmod_.ALMACEN.GET_ALM();
}

void TFindmaterial::buildUi()
{
    auto* main = new QWidget;
    auto* mainLayout = new QVBoxLayout(main);

    auto* fields = new QHBoxLayout;
    nameLabel_ = new QLabel("DESCRIPCION");
    name_ = new QLineEdit;
    barcodeLabel_ = new QLabel("CB");
    barcode_ = new QLineEdit;
    barcodeLabel_->hide();
    barcode_->hide();
    fields->addWidget(nameLabel_);
    fields->addWidget(name_, 1);
    fields->addWidget(barcodeLabel_);
    fields->addWidget(barcode_, 1);
    mainLayout->addLayout(fields);

    auto* options = new QHBoxLayout;
    auto* kind = new QGroupBox("(F7)");
    auto* kindLayout = new QHBoxLayout(kind);
    byName_ = new QRadioButton("NOMBRE");
    byBarcode_ = new QRadioButton("COD BARRAS");
    byName_->setChecked(true);
    kindLayout->addWidget(byName_);
    kindLayout->addWidget(byBarcode_);
    auto* scope = new QGroupBox("(F8)");
    auto* scopeLayout = new QHBoxLayout(scope);
    todos_ = new QRadioButton("TODOS");
    unico_ = new QRadioButton("UNICO");
    unico_->setChecked(true);
    scopeLayout->addWidget(todos_);
    scopeLayout->addWidget(unico_);
    options->addWidget(kind);
    options->addWidget(scope);
    options->addWidget(new QLabel("ALMACENES (F9)"));
    options->addStretch();
    mainLayout->addLayout(options);

    grid_ = new QTableView;
    model_ = new TGridModel(this);
    // Columns 0 to 4 are fixed. UPDATE_FIELDS may replace 5 to 10, and the three nameless ones of
    // width 0 are free places for it.
    model_->setColumns({{"CB", "CODIGO DE BARRAS", 110, ""},
                        {"NOMBRE", "PRODUCTO", 260, ""},
                        {"DESC_UNIDAD", "UNIDAD", 80, ""},
                        {"EXIS", "EXISTENCIA", 80, ""},
                        {"P_V_MOST", "$ MOSTRADOR", 90, ""},
                        {"P_V_CRED", "$ MENUDEO", 90, ""},
                        {"PORC_DESC", "% DESC", 60, ""},
                        {"", "", 0, ""},
                        {"", "", 0, ""},
                        {"", "", 0, ""},
                        {"UNIDADES", "CAJAS EN EXISTENCIA", 70, ""}});
    // TIPO_BUSQ_PROD is read each time the rule runs, so setting it after construction still takes
    // effect.
    model_->setColourRule([this](const TMapString& row, const QString&) {
        TGridModel::Colours c;
        if (TIPO_BUSQ_PROD == "xmateria" && row.value("STATUS") == "0")
            c.text = CLARO_ROJO;
        return c;
    });
    TGridModel::setUp(grid_, model_, false);
    mainLayout->addWidget(grid_, 1);

    auto* bottom = new QHBoxLayout;
    auto* inactive = new QLabel("INACTIVO");
    inactive->setStyleSheet("color: " + TGridModel::windowsColour(CLARO_ROJO).name());
    auto* active = new QLabel("ACTIVO");
    active->setStyleSheet("color: " + TGridModel::windowsColour(AZUL_MARINO).name());
    auto* cancel = new QPushButton("Cancelar");
    auto* accept = new QPushButton("Aceptar");
    // Enter in the edits has its own meaning (go to the grid, or search the barcode), so neither
    // button may become the default that Enter presses.
    accept->setAutoDefault(false);
    cancel->setAutoDefault(false);
    bottom->addWidget(inactive);
    bottom->addWidget(active);
    bottom->addStretch();
    bottom->addWidget(cancel);
    bottom->addWidget(accept);
    mainLayout->addLayout(bottom);

    auto* panel = new QWidget;
    // The small minimum, with setCollapsible(1, false) below, lets the panel shrink to a few
    // pixels without a drag collapsing it to nothing.
    panel->setMinimumWidth(1);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->addWidget(new QLabel("ALMACENES"));
    stockGrid_ = new QTableView;
    stockModel_ = new TGridModel(this);
    stockModel_->setColumns({{"DESC_ALM", "ALMACEN", 130, ""}, {"FINAL", "EXISTENCIA", 80, "###,###.0"}});
    TGridModel::setUp(stockGrid_, stockModel_, false);
    panelLayout->addWidget(stockGrid_, 1);
    total_ = new QLabel("0.0");
    total_->setAlignment(Qt::AlignRight);
    panelLayout->addWidget(total_);

    splitter_ = new QSplitter(Qt::Horizontal);
    splitter_->addWidget(main);
    splitter_->addWidget(panel);
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 0);
    splitter_->setCollapsible(1, false);
    splitter_->setSizes({800, PANEL_CERRADO});
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter_);
    resize(900, 500);

    TFWidgetFunctions::SET_UPPER_CASE(name_);
    TFWidgetFunctions::SET_UPPER_CASE(barcode_);
    // Emptying the edit starts no search, so the last rows stay in the grid.
    connect(name_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!text.isEmpty())
            guarded([&] { searchByName(text); });
    });
    // Enter here only moves to the grid; a second Enter, caught by eventFilter, makes the pick.
    connect(name_, &QLineEdit::returnPressed, this, [this] {
        if (grid_->currentIndex().isValid())
            grid_->setFocus();
    });
    connect(barcode_, &QLineEdit::returnPressed, this, [this] { guarded([this] { searchByBarcode(); }); });
    // clicked reports the user's clicks but not setChecked, which is why the F7 shortcut has to
    // call switchSearchField itself.
    connect(byName_, &QRadioButton::clicked, this, [this] { switchSearchField(); });
    connect(byBarcode_, &QRadioButton::clicked, this, [this] { switchSearchField(); });
    connect(grid_, &QTableView::doubleClicked, this, [this] { guarded([this] { pick(); }); });
    connect(accept, &QPushButton::clicked, this, [this] { guarded([this] { pick(); }); });
    connect(cancel, &QPushButton::clicked, this, &TFindmaterial::reject);
    connect(splitter_, &QSplitter::splitterMoved, this, [this] { guarded([this] { FIND_PROD_IN_ALMACENES(); }); });

    const auto key = [this](Qt::Key k, auto slot) {
        auto* s = new QShortcut(QKeySequence(k), this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, slot);
    };
    key(Qt::Key_F7, [this] {
        (byName_->isChecked() ? byBarcode_ : byName_)->setChecked(true);
        switchSearchField();
    });
    key(Qt::Key_F8, [this] { toggleTodosUnico(); });
    key(Qt::Key_F9, [this] { togglePanel(); });

    name_->installEventFilter(this);
    barcode_->installEventFilter(this);
    grid_->installEventFilter(this);
    setFocusProxy(name_);
}

// Makes it possible for pick to find two or more selected rows. It and ALLOW_UPDATE_PROC both set
// the selection behaviour and the edit triggers, so the later call wins on those.
void TFindmaterial::ALLOW_MULTISELECT()
{
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void TFindmaterial::habilitarProdGral() { CON_PROD_GRAL = true; }

// Lets the three sale prices be edited in the grid, each edit being written at once. With
// SelectItems a single cell is not a selected row, so pick falls back on the current row.
void TFindmaterial::ALLOW_UPDATE_PROC()
{
    editable_ = true;
    grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                           | QAbstractItemView::AnyKeyPressed);
    model_->setEditable(
        {"P_V_CRED", "P_V_ESP", "P_V_MOST"}, [this](TMapString& row, const QString& field, const QString& text) {
            bool ok = false;
            const double price = text.toDouble(&ok);
            // Text that is not a plain number, such as "1,250" with its separator, is refused
            // before anything is written.
            if (!ok)
                return false;
            // The update takes all three prices, so the new one is joined to the other two in a
            // copy; if the write raises, the row is still unchanged.
            TMapString prices = row;
            // Fifteen digits keep the price whole; the default of six would turn 12345.67 into
            // 12345.7.
            prices.insert(field, QString::number(price, 'g', 15));
            TprodDao::UPDATE_PRECIOS_CB(*CONN_PROPIA, row.value("CB"), toNumber(prices.value("P_V_CRED")),
                                        toNumber(prices.value("P_V_ESP")), toNumber(prices.value("P_V_MOST")));
            // The pick reads the counter price from PRECIOV, the same column under another name.
            if (field == "P_V_MOST")
                row.insert("PRECIOV", prices.value("P_V_MOST"));
            return true;
        });
}

// Replaces columns from the sixth on with the configured fields: the key gives field and title,
// the value the width. An entry "P_V_Esp" with 90 shows P_V_ESP under the title "P_V_Esp", 90
// wide. Entries beyond the last column are ignored, and columns without an entry keep their
// defaults.
void TFindmaterial::UPDATE_FIELDS()
{
    const auto fields = TPARAMS_DAO::GET_PARAMS_OF_ALL_MODULE(*CONN_PROPIA, "TFINDMATERIAL_FIELDS");
    if (!fields || fields->isEmpty())
        return;
    int column = 5;
    for (auto it = fields->cbegin(); it != fields->cend() && column < model_->columnCount(); ++it, ++column) {
        TGridModel::Column& c = model_->column(column);
        c.field = it.key().toUpper();
        c.title = it.key();
        c.width = TCONVERS_::STRTOINT_(it.value());
    }
    // The grid is set up again for the changed columns, passing on whether several rows may be
    // selected so that this choice is not lost.
    TGridModel::setUp(grid_, model_, grid_->selectionMode() == QAbstractItemView::ExtendedSelection);
    // A width the shop configured is kept as given, even below its caption or 0.
    QList<int> configured;
    // column now stands one past the last replaced column: two entries leave it at 7, so 5 and 6
    // are listed.
    for (int i = 5; i < column; ++i)
        configured << i;
    WholeTitles::leaveAlone(grid_->horizontalHeader(), configured);
    for (int i : configured)
        grid_->setColumnWidth(i, model_->column(i).width);
}

void TFindmaterial::searchByName(const QString& text)
{
    DAO_BUSQ.PRODUCTO.NOMBRE = text;
    DAO_BUSQ.PRODUCTO.CIA = dmod_.CIA;
    DAO_BUSQ.PRODUCTO.IVA = TMANAGER_LIST::FIND_IN_LIST(dmod_.PARAMS, "IVA");
    DAO_BUSQ.ALMACEN = ALMACEN_BUSQ;
    DAO_BUSQ.VALIDAR_PROMO = VALIDA_PROMO;
    DAO_BUSQ.FECHA_CONSULTA = TCONVERS_::STRTODATETIME_(FECHA_BUSQ).date();
    const int minimo = TMANAGER_LIST::FIND_IN_LIST_TO_INT(dmod_.PARAMS, "FIND_PRODUCT_CHAR");
    const QString tipoCat = FILTRO_TIPO_CAT ? TMANAGER_LIST::FIND_IN_LIST(dmod_.PARAMS, "TIPO_CAT_PROD") : QString();
    // With a minimum of 3, "AB" runs no query and leaves the earlier rows, while "ABC" searches.
    if (text.size() < minimo)
        return;
    auto result = std::make_unique<db::Query>();
    DAO_BUSQ.GET_PROD_BY_NAME(*result, *CONN_PROPIA, MOSTRAR_EXISTENCIA, ORDEN_X_DESC, TIPO_BUSQ_PROD, tipoCat,
                              STATUS_BUSQ, CON_PROD_GRAL);
    // A query that was not opened is dropped here, and the previous result stays in the grid.
    if (!result->active())
        return;
    showResult(std::move(result), TIPO_BUSQ_PROD == "xmateria");
}

void TFindmaterial::searchByBarcode()
{
    const QString text = barcode_->text();
    // As the edit is cleared after each search, a second Enter finds it empty and moves on to the
    // products found.
    if (text.isEmpty()) {
        if (model_->rowCount() > 0)
            grid_->setFocus();
        return;
    }
    DAO_BUSQ.PRODUCTO.COD_BAR = text;
    DAO_BUSQ.PRODUCTO.CIA = dmod_.CIA;
    DAO_BUSQ.PRODUCTO.IVA = TMANAGER_LIST::FIND_IN_LIST(dmod_.PARAMS, "IVA");
    DAO_BUSQ.FECHA_CONSULTA = TCONVERS_::STRTODATETIME_(FECHA_BUSQ).date();
    DAO_BUSQ.VALIDAR_PROMO = VALIDA_PROMO;
    DAO_BUSQ.ALMACEN = dmod_.ALMACEN.GET_ALM();
    const QString tipoCat = FILTRO_TIPO_CAT ? TMANAGER_LIST::FIND_IN_LIST(dmod_.PARAMS, "TIPO_CAT_PROD") : QString();
    auto result = std::make_unique<db::Query>();
    if (unico_->isChecked()) {
        DAO_BUSQ.GET_PROD_BY_CB(*result, *CONN_PROPIA, "", STATUS_BUSQ, MOSTRAR_EXISTENCIA, ORDEN_X_DESC,
                                TprodDao::CB_EXACTO);
    } else {
        // GET_ALL_PROD_BY_CB is not given a connection, so the query must be tied to one first.
        CONN_PROPIA->SET_PROPERTIES(*result);
        DAO_BUSQ.GET_ALL_PROD_BY_CB(*result, STATUS_BUSQ, tipoCat);
    }
    showResult(std::move(result), true);
    // Reached only when the search did not raise, so after a failure the code is still there to
    // try again.
    barcode_->clear();
}

// Takes ownership of the query and puts it in the grid. Masks are worked out anew for every
// result, because configured columns can hold any field and an unmasked search must remove the
// masks of the one before.
void TFindmaterial::showResult(std::unique_ptr<db::Query> result, bool masked)
{
    for (int i = 0; i < model_->columnCount(); ++i) {
        TGridModel::Column& c = model_->column(i);
        c.mask = masked && CAMPOS_NUMERICOS.contains(c.field.toUpper()) ? MASCARA_PRECIO : QString();
    }
    // The model gets the new query before the assignment below destroys the old one; in the other
    // order it would point at a deleted query.
    model_->setQuery(result.get());
    result_ = std::move(result);
    // A current row gives Enter and "Aceptar" a product to take without a click.
    if (model_->rowCount() > 0)
        grid_->setCurrentIndex(model_->index(0, 0));
    FIND_PROD_IN_ALMACENES();
}

const TMATERIA& TFindmaterial::selected() const { return dmod_.MATERIA_SEL; }

const QList<TMATERIA>& TFindmaterial::selectedList() const { return dmod_.LISTA_MATERIA_SEL; }

// Builds the bean from one row, reading by field name, so fields without a column, such as
// MATERIAL, are reached too. The counter price comes from PRECIOV, and the two SAT keys are read
// only with CON_PROD_GRAL, otherwise left empty.
TMATERIA TFindmaterial::beanOf(int row, const QString& porcIva) const
{
    const auto v = [&](const char* field) { return model_->value(row, field); };
    TMATERIA m;
    m.INS_MAT(ALMACEN_BUSQ, dmod_.ALMACEN.vnom.trimmed(), v("MATERIAL"), v("NOMBRE"), "", v("DESC_UNIDAD"), v("CB"),
              porcIva, toNumber(v("P_V_CRED")), toNumber(v("PRECIOV")), toNumber(v("P_V_ESP")), toNumber(v("P_COMPRA")),
              toNumber(v("EXIS")), 0, TCONVERS_::STRTOINT_(v("UNIDAD")), toNumber(v("FACTOR_CONV")),
              qint16(TCONVERS_::STRTOINT_(v("IVA"))), qint16(TCONVERS_::STRTOINT_(v("IEPS"))), toNumber(v("PORC_IEPS")),
              toNumber(v("GRADOS")), toNumber(v("PORC_DESC")), true, CON_PROD_GRAL ? v("ID_PRODSERV_SAT") : QString(),
              CON_PROD_GRAL ? v("ID_UNIDAD_SAT") : QString());
    return m;
}

void TFindmaterial::pick()
{
    // With nothing to pick the dialog is still accepted, so a caller has to look at MATERIA_SEL
    // and not only at the dialog's result.
    if (!result_ || !result_->active() || model_->rowCount() == 0) {
        dmod_.MATERIA_SEL.CLEAR_MATERIA();
        accept();
        return;
    }
    // Done before the price check, so a refused product leaves no key behind while the dialog
    // stays open.
    dmod_.MATERIA_SEL.MATERIAL.clear();
    dmod_.LISTA_MATERIA_SEL.clear();
    const int current = grid_->currentIndex().isValid() ? grid_->currentIndex().row() : 0;
    // This kind of search yields only the key and name with the warehouse; units, prices and taxes
    // stay empty or zero, and the price check does not apply.
    if (TIPO_BUSQ_PROD == "xproducto") {
        dmod_.MATERIA_SEL.INS_MAT(dmod_.ALMACEN.GET_ALM(), dmod_.ALMACEN.vnom.trimmed(),
                                  model_->value(current, "MATERIAL"), model_->value(current, "NOMBRE"), "", "", "", "",
                                  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, true, "", "");
        accept();
        return;
    }
    const QModelIndexList selected = grid_->selectionModel()->selectedRows();
    const auto sinPrecio = [&](int row) { return SIN_PRECIO_CERO && toNumber(model_->value(row, "PRECIOV")) == 0; };
    // Without two selected rows the current one is taken, and a zero price raises if
    // SIN_PRECIO_CERO is set.
    if (selected.size() < 2) {
        if (sinPrecio(current))
            throw AppError("NO PUEDES ELEGIR UN PRODUCTO CON PRECIO 0");
        dmod_.MATERIA_SEL = beanOf(current, model_->value(current, "PORC_IVA"));
    } else {
        // For several rows the single bean stays empty and the list carries the pick. Zero prices
        // are skipped without a message: of 10, 0 and 5, two rows are added.
        dmod_.MATERIA_SEL.CLEAR_MATERIA();
        for (const QModelIndex& index : selected)
            if (!sinPrecio(index.row()))
                dmod_.LISTA_MATERIA_SEL.append(beanOf(index.row(), model_->value(index.row(), "PORC_IVA")));
    }
    accept();
}

// Returns a given list untouched; otherwise it builds one from the company's local warehouses, so
// keys 1 and 2 become "1","2" with the quotes included. The result is kept in ALMACENES, which
// BUSCAR_ALMA passes in, so later calls skip the query unless the list came out empty.
QString TFindmaterial::GET_ALMACENES(const QString& VALMACENES)
{
    if (!VALMACENES.isEmpty())
        return VALMACENES;
    TALMACENDAO almacenes(*CONN_PROPIA);
    const auto locales = almacenes.GET_ALMACENES_LOCALES(dmod_.CIA);
    if (!locales)
        return QString();
    QStringList keys;
    for (const TMapString& row : *locales)
        keys << "\"" + row.value("CLAVE") + "\"";
    ALMACENES = keys.join(',');
    return ALMACENES;
}

void TFindmaterial::BUSCAR_ALMA(const QString& CVEMAT)
{
    TINVENTARIO_DAO::FIND_PROD_ALL_ALMACENES("-1", "-1", "-1", CVEMAT, GET_ALMACENES(ALMACENES), *CONN_PROPIA,
                                             stockQuery_);
    stockModel_->setRows(TIBQ_CONV::IBQTOLIST(stockQuery_));
    double total = 0;
    // The total is summed from the rows just shown, so the label always agrees with the panel's
    // list.
    for (int i = 0; i < stockModel_->rowCount(); ++i)
        total += toNumber(stockModel_->value(i, "FINAL"));
    total_->setText(formatFloat("###,###,###.0", total));
}

void TFindmaterial::FIND_PROD_IN_ALMACENES()
{
    // Runs at each change of row, so a narrow panel spares a query for every step through the
    // grid.
    if (panelWidth() <= PANEL_MINIMO_EXISTENCIAS || !grid_->currentIndex().isValid())
        return;
    BUSCAR_ALMA(model_->value(grid_->currentIndex().row(), "MATERIAL"));
}

QString TFindmaterial::stockTotal() const { return total_->text(); }

int TFindmaterial::panelWidth() const { return splitter_->sizes().value(1); }

void TFindmaterial::setPanelWidth(int width)
{
    // The sum of both parts is kept: from 800 and 6, a width of 250 gives 556 and 250.
    const int total = splitter_->sizes().value(0) + panelWidth();
    splitter_->setSizes({total - width, width});
    // splitterMoved follows drags of the handle, not setSizes, so the stock has to be requested
    // here.
    guarded([this] { FIND_PROD_IN_ALMACENES(); });
}

void TFindmaterial::togglePanel() { setPanelWidth(panelWidth() < PANEL_CERRADO ? PANEL_ABIERTO : PANEL_ANGOSTO); }

void TFindmaterial::switchSearchField()
{
    const bool byName = byName_->isChecked();
    nameLabel_->setVisible(byName);
    name_->setVisible(byName);
    barcodeLabel_->setVisible(!byName);
    barcode_->setVisible(!byName);
    (byName ? name_ : barcode_)->setFocus();
}

// The buttons share a group box and exclude each other, so checking one unchecks the other.
void TFindmaterial::toggleTodosUnico() { (todos_->isChecked() ? unico_ : todos_)->setChecked(true); }

bool TFindmaterial::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == name_ || watched == barcode_) {
            // Typing counts as activity for the session; the key itself goes on to the edit.
            dmod_.IDLE_TICKS = 0;
        } else if (watched == grid_) {
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                guarded([this] { pick(); });
                // Consumed so that the grid and the dialog do not act on the same Enter as well.
                return true;
            }
            // Without this, Escape would reach the dialog and cancel it; from the grid it only
            // goes back to the name.
            if (key->key() == Qt::Key_Escape) {
                name_->setFocus();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Cancelling must leave no product in the session. QDialog::reject then calls done, which closes
// the connection.
void TFindmaterial::reject()
{
    dmod_.MATERIA_SEL.CLEAR_MATERIA();
    QDialog::reject();
}

void TFindmaterial::done(int r)
{
    // A failed commit is shown as a message and the dialog still closes.
    guarded([this] { closeConnection(); });
    QDialog::done(r);
    // Opened by the main window's dispatcher it lives in a child window, which closes with it.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
}

void TFindmaterial::closeConnection()
{
    if (closed_)
        return;
    // Set before the work, so a failure below is not repeated when the destructor calls again.
    closed_ = true;
    // The queries are let go in this order before the commit: first the model's hold on the
    // result, then the result itself, then the stock query.
    model_->releaseQuery();  // the view may still ask the model for more rows
    result_.reset();
    stockQuery_.close();
    // The two cases pass a different flag because the session's connection does not belong to this
    // dialog.
    if (ownConnection_)
        TCON_DB::COMMIT(ownConnection_.get(), true);
    else if (CONN_PROPIA)
        TCON_DB::COMMIT(CONN_PROPIA, false);
}

// Runs the work of a slot or key and turns a standard exception into a warning, since exceptions
// must not travel through Qt's event handling. pick depends on it: its refusal of a zero price
// shows up here and the dialog stays open.
void TFindmaterial::guarded(const std::function<void()>& work)
{
    try {
        work();
    } catch (const std::exception& e) {
        ui::show(ui::Kind::Warning, ui::failureText(e, this), this);
    }
}
