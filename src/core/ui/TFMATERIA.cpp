/*
 * Lets the user browse and edit products, their presentations, customer prices and combo
 * components on four tabbed pages. Data flows down a chain: the current row of general_ gives the
 * key that loads pres_, and the current row of pres_ gives the parameters for custPrices_ and
 * combo_. The models share the connection conn_, while satConn_ serves only the description of the
 * tax object. Model signals drive the refresh: a row change reloads the boxes, and leaving an edit
 * restores what is computed from the stored row. Button and key handlers change the models or call
 * ProductCatalog, then reload the part of the chain that depends on the change.
 */
#include "core/ui/TFMATERIA.h"
#include "core/base/FormatFloat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TPARAMS_DAO.h"
#include "core/base/TaxRate.h"
#include "core/data/TCATALOGOS_SAT.h"
#include "core/data/TCOMBOS.h"
#include "core/data/TprodDao.h"
#include "core/rules/ProductCatalog.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFPARAM_SAT.h"
#include "core/ui/TFindmaterial.h"
#include "core/ui/grid/DbNavigator.h"
#include "core/ui/grid/EditGridModel.h"
#include "core/ui/grid/FieldBinder.h"
#include "platform/ui/UiMessages.h"
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString kModule = "TFMATERIA";

// Runs a query with two columns and returns it as a hash from the trimmed first column to the
// trimmed second. A repeated key keeps its last text. The hash has no order, so an ORDER BY in the
// query does not reach the user; fillCombo sorts again.
QHash<QString, QString> lookupOf(TCON_DB& conn, const QString& sql, const QVariantMap& params = {})
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.bind(it.key(), it.value());
    q.open();
    QHash<QString, QString> texts;
    for (; !q.eof(); q.next())
        texts.insert(q.field(0).asString().trimmed(), q.field(1).asString().trimmed());
    return texts;
}

// Puts the text first in each pair so that the sort goes by what the user reads, with the key
// deciding between equal texts. The empty entry added at the top carries a null value, which is
// how a field without a choice is shown.
void fillCombo(QComboBox* combo, const QHash<QString, QString>& texts)
{
    QList<QPair<QString, QString>> items;
    for (auto it = texts.begin(); it != texts.end(); ++it)
        items.append({it.value(), it.key()});
    std::sort(items.begin(), items.end());
    combo->addItem(QString(), QVariant());
    for (const auto& [text, key] : items)
        combo->addItem(text, key);
}

// The model must have its columns before this is called, because the width is given to section 1
// and a header without that section ignores it. With editable false the cells take no typing, and
// changes go through the bound boxes and the navigator.
QTableView* gridOf(EditGridModel* model, bool editable = false)
{
    auto* grid = new QTableView;
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                   : QAbstractItemView::NoEditTriggers);
    grid->setWordWrap(false);
    grid->verticalHeader()->hide();
    grid->setColumnWidth(1, grid->fontMetrics().averageCharWidth() * 34);  // the name
    return grid;
}

// Reads a number that may carry thousands separators: "1,160.50" becomes 1160.5. Empty text or
// text that is not a number gives 0, with no error.
double numberOf(const QString& text)
{
    QString plain = text;
    plain.remove(',');
    return plain.trimmed().toDouble();
}

// Ends in ORDER BY on purpose: a column name must be appended before it is run, as the constructor
// and sortGeneral do. The LEFT JOIN keeps products that have no matching SAT key; their
// description is then null.
const char* const kGeneralSelect =
    "SELECT PRODUCTO_GRAL.CIA,PRODUCTO_GRAL.MATERIAL,PRODUCTO_GRAL.NOMBRE,PRODUCTO_GRAL.CAN_MIN,"
    "PRODUCTO_GRAL.CANT_MAX,PRODUCTO_GRAL.CVE_MARCA,PRODUCTO_GRAL.PRESENTACION,PRODUCTO_GRAL.ID_CLASIFICACION,"
    "PRODUCTO_GRAL.ID_CALIFICACION,PRODUCTO_GRAL.ID_CATEGORIA,PRODUCTO_GRAL.ID_PRODSERV_SAT,"
    "CAT_SAT_PROD.DESC_PROD_SERV_SAT  FROM PRODUCTO_GRAL LEFT JOIN CAT_SAT_PROD ON  "
    "PRODUCTO_GRAL.ID_PRODSERV_SAT=CAT_SAT_PROD.ID_PRODSERV_SAT  ORDER BY ";

// Reads the presentations of one product. VCIA and VMAT are bound in loadPresentations, which has
// to run before the first open.
const char* const kPresentationSelect =
    "select M.CIA,M.MATERIAL,M.NOMBRE,M.MEDIDA,M.FACTOR_CONV,M.P_V_MOST, M.P_COMPRA,M.P_V_CRED, "
    "M.P_V_ESP,M.ID_USER,M.CB,M.IVA,M.UNIDAD,M.IEPS,M.GRADOS,PORC_IEPS , UBICACION,M.STATUS,M.TIPO_CATALOGO,"
    "M.ID_PROMO,M.PORC_IVA,M.ID_OBJ_IMP  from MATERIA M WHERE  CIA=:VCIA AND MATERIAL=:VMAT  ORDER BY M.NOMBRE   ";

}  // namespace

// The order matters here: models get their columns first, then the binders are made, then the
// pages that bind to them, then the combo lists, and the signals last. Opening general_ before the
// signals are connected would leave the product label of the second page without its first update.
TFMATERIA::TFMATERIA(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("CATALOGO DE PRODUCTOS");
    TDMod& dm = TDMod::current();
    const QString satName = TMANAGER_LIST::FIND_IN_LIST(dm.PARAMS, "DB_SAT", true);
    satConn_ = std::make_unique<TCON_DB>(satName, dm.DBZUVA.params.value(0), dm.DBZUVA.params.value(1));
    conn_ = dm.newConnection();
    TCON_DB& conn = *conn_;

    const auto units = lookupOf(conn, "SELECT CVE_UNIDAD, DESCRIPCION FROM UNIDAD");
    const auto brands = lookupOf(conn, "SELECT CVE_MARCA, DESCRIPCION FROM MARCA ORDER BY DESCRIPCION");
    const auto lines =
        lookupOf(conn, "SELECT C.ID_CLASIFICACION,C.DESC_CLASIFICACION  FROM CLASIFICACION C");
    const auto ratings = lookupOf(conn, "select ID_CALIFICACION, DESC_CALIFICACION from CAT_CALIFICACION");
    const auto promos = lookupOf(conn, "select ID_PROMO, DESC_PROMO from PROMOS");
    const auto customers =
        lookupOf(conn, "select CLAVE, NOMBRE from CLIENTES WHERE CIA=:VCIA ORDER BY NOMBRE", {{"VCIA", dm.CIA}});

    general_ = new EditGridModel(this);
    general_->setConnection(conn_.get());
    general_->setPageSize(200);
    general_->setSource({kGeneralSelect + generalOrder_,
                         "PRODUCTO_GRAL",
                         {"CIA", "MATERIAL"},
                         {"CIA", "MATERIAL", "CAN_MIN", "CANT_MAX", "CVE_MARCA", "ID_CALIFICACION", "ID_CATEGORIA", "ID_CLASIFICACION",
                          "ID_PRODSERV_SAT", "NOMBRE", "PRESENTACION"}});
    general_->setColumns({{"MATERIAL", "CLAVE", {}, {}, {}},
                          {"NOMBRE", "NOMBRE DEL PRODUCTO", {}, {}, {}},
                          {"CAN_MIN", "MIN", {}, {}, {}},
                          {"CANT_MAX", "MAX", {}, {}, {}},
                          {"DESC_MARCA", "MARCA", "CVE_MARCA", brands, {}},
                          {"PRESENTACION", "PRESENTACION DEL PRODUCTO", {}, {}, {}},
                          {"DESC_CLAS", "LÍNEA", "ID_CLASIFICACION", lines, {}},
                          {"DESC_CALIFICACION", "CALIFICACION", "ID_CALIFICACION", ratings, {}},
                          {"ID_PRODSERV_SAT", "CLAVE PROD/SERV SAT", {}, {}, {}},
                          {"DESC_PROD_SERV_SAT", "DESCRIPCION PROD/SERV SAT", {}, {}, {}}});
    general_->setFieldLabel("MATERIAL", "CLAVE");
    general_->setFieldLabel("NOMBRE", "DESCRIPCION");
    // CIA is part of the row's key and has no box on the screen, so it is stamped at each post.
    general_->beforePost = [&dm](EditGridModel& m) { m.setValue("CIA", dm.CIA); };

    pres_ = new EditGridModel(this);
    pres_->setConnection(conn_.get());
    pres_->setSource({kPresentationSelect,
                      "MATERIA",
                      {"CB"},
                      {"CB", "CIA", "FACTOR_CONV", "GRADOS", "ID_PROMO", "ID_USER", "IEPS", "IVA", "MATERIAL", "MEDIDA",
                       "NOMBRE", "P_COMPRA", "P_V_CRED", "P_V_ESP", "P_V_MOST", "PORC_IEPS", "PORC_IVA", "STATUS",
                       "TIPO_CATALOGO", "UBICACION", "UNIDAD", "ID_OBJ_IMP"}});
    pres_->setColumns({{"MATERIAL", "CVE", {}, {}, {}},
                       {"NOMBRE", "NOMBRE DEL PRODUCTO", {}, {}, {}},
                       {"P_COMPRA", "PRECIO COMPRA", {}, {}, {}},
                       {"P_V_MOST", "PRECIO MOSTRADOR", {}, {}, {}},
                       {"P_V_CRED", "PRECIO CREDITO", {}, {}, {}},
                       {"DESC_UNIDAD", "UNIDAD DE MEDIDA", "UNIDAD", units, {}}});
    pres_->setFieldLabel("CB", "COD. BARRAS");
    pres_->setFieldLabel("FACTOR_CONV", "F. CONV.");
    pres_->setFieldLabel("P_COMPRA", "PRECIO COMPRA");
    // A new presentation starts with the product's name, which the user can then extend or change.
    pres_->onNewRecord = [this](EditGridModel& m) { m.setValue("NOMBRE", general_->text("NOMBRE")); };
    // Completes the row before it is written. The product key comes from the current row of
    // general_, so that row decides which product the presentation belongs to. Null flags become
    // "0" and a null STATUS becomes 1, while a STATUS of 0 set by the user is kept. The tax check
    // comes after the defaults: a row with IVA null is checked as not taxed, and a null PORC_IVA
    // counts as 0.
    pres_->beforePost = [this, &dm](EditGridModel& m) {
        m.setValue("CIA", dm.CIA);
        m.setValue("MATERIAL", generalKey());
        m.setValue("ID_USER", dm.ID_USER);
        for (const char* flag : {"IVA", "IEPS"})
            if (m.value(flag).isNull())
                m.setValue(flag, "0");
        if (m.value("STATUS").isNull())
            m.setValue("STATUS", 1);
        ProductCatalog::checkTaxRates(m.text("IVA") == "1", m.value("PORC_IVA").toDouble(), m.text("IEPS") == "1",
                                      m.value("PORC_IEPS").toDouble());
    };

    custPrices_ = new EditGridModel(this);
    custPrices_->setConnection(conn_.get());
    custPrices_->setSource({"SELECT C.* FROM CLIENTE_PRECIO C WHERE C.PRODUCTO=:VPROD  AND C.CIA=:VCIA  AND "
                            "C.UNIDAD = :VUNI  AND C.CB = :VCB",
                            "CLIENTE_PRECIO",
                            {"CB", "CIA", "CLAVE_CLI", "PRODUCTO", "UNIDAD"},
                            {"CB", "CIA", "CLAVE_CLI", "PRODUCTO", "UNIDAD", "PRECIO", "ID_USER"}});
    custPrices_->setColumns({{"CLAVE_CLI", "CLAVE CLIENTE", {}, {}, {}},
                             {"NOMBRE", "NOMBRE DEL CLIENTE", "CLAVE_CLI", customers, {}},
                             {"PRECIO", "PRECIO ESPECIAL", {}, {}, {}}});
    // The user gives only the customer and the price. The other key columns are copied from the
    // current product and presentation, and they match the parameters that showPresentation binds,
    // so the posted row belongs to the list on view.
    custPrices_->beforePost = [this, &dm](EditGridModel& m) {
        m.setValue("PRODUCTO", generalKey());
        m.setValue("CIA", dm.CIA);
        m.setValue("ID_USER", dm.ID_USER);
        m.setValue("UNIDAD", pres_->value("UNIDAD"));
        m.setValue("CB", pres_->text("CB"));
    };

    combo_ = new EditGridModel(this);
    combo_->setConnection(conn_.get());
    combo_->setSource({TCOMBOS::COMBO_LINES_SQL, "TCOMBO", {"CB_COMBO", "CB_PRODUCTO"}, {"PRECIOV"}});
    combo_->setColumns({{"CB_PRODUCTO", "CODIGO DE BARRAS", {}, {}, {}},
                        {"NOMBRE", "NOMBRE DEL PRODUCTO", {}, {}, {}},
                        {"DESC_UNI", "UNIDAD DE MEDIDA", {}, {}, {}},
                        {"PRECIOV", "PRECIO VENTA", {}, {}, {}}});
    // VSTAT stays the same for the life of the screen and is bound once; VCB_PADRE changes with
    // the presentation and is bound in loadCombo.
    combo_->bindParam("VSTAT", 1);

    auto* layout = new QVBoxLayout(this);
    PAGES = new QTabWidget;
    layout->addWidget(PAGES);
    // The binders must exist before the pages are built, because field compares its argument with
    // presBinder_ and binds the box at once.
    generalBinder_ = new FieldBinder(general_, this);
    presBinder_ = new FieldBinder(pres_, this);
    PAGES->addTab(buildProductsPage(), "PRODUCTOS");
    PAGES->addTab(buildGeneralPage(), "GENERAL");
    PAGES->addTab(buildDetailPage(), "DETALLE");
    PAGES->addTab(buildPrintPage(), "IMPRESION");

    // Finds the combo boxes by object name, so this has to come after the pages are built. The
    // last branch takes whatever is not named before it: a new combo box needs its own case here
    // or it gets the list of ratings.
    for (auto* combo : findChildren<QComboBox*>()) {
        const QString f = combo->objectName();
        fillCombo(combo, f == "UNIDAD"              ? units
                         : f == "ID_PROMO"          ? promos
                         : f == "CVE_MARCA"         ? brands
                         : f == "ID_CLASIFICACION"  ? lines
                                                    : ratings);
    }

    int nameLength = TPARAMS_DAO::GET_PARAM_TO_INT(conn, "TAM_DESCRIPCION_MATERIA", kModule);
    // A length below 1 falls back to 80 characters: a setting of 0 gives 80, one of 120 stays 120.
    // Only the presentation's name is limited by it.
    if (nameLength < 1)
        nameLength = 80;
    edits_.value("P_NOMBRE")->setMaxLength(nameLength);
    // The setting is looked up for the user's login. The grids over pres_ take no typing, so
    // disabling this box is enough to stop the purchase price from being typed.
    if (TPARAMS_DAO::GET_PARAM_TO_BOOLEAN_MAYOR_A_MENOR_JERARQUIA(conn, "BLOCK_UPDATE_PC_", kModule, dm.LOGIN))
        edits_.value("P_COMPRA")->setEnabled(false);

    for (EditGridModel* m : {general_, pres_, custPrices_, combo_})
        connect(m, &EditGridModel::errorRaised, this, [this](const QString& m) { ui::error(m, this); });
    connect(general_, &EditGridModel::currentRowChanged, this, [this] { ui::guarded(this, [this] { showGeneral(); }); });
    // Puts the cursor in the name when an insert starts, because leaving that box with Enter or
    // Tab is what produces the product's key in eventFilter.
    connect(general_, &EditGridModel::stateChanged, this, [this](EditGridModel::State s) {
        if (s == EditGridModel::State::Insert)
            edits_.value("NOMBRE")->setFocus();
    });
    connect(pres_, &EditGridModel::currentRowChanged, this,
            [this] { ui::guarded(this, [this] { showPresentation(); }); });
    connect(pres_, &EditGridModel::stateChanged, this,
            [this] { ui::guarded(this, [this] { presentationStateChanged(); }); });
    // Keeps the margin in step while the user is still typing prices, before anything is posted.
    // Only the two prices that enter the margin matter here.
    connect(pres_, &EditGridModel::fieldChanged, this, [this](const QString& f) {
        if (f == "P_V_MOST" || f == "P_COMPRA")
            GANANCIA->setText(formatFloat("###,###,###.0", ProductCatalog::margin(pres_->value("P_COMPRA").toDouble(),
                                                                                   pres_->value("P_V_MOST").toDouble())));
    });
    // The presentations are read when the second or third page is shown, not at each move in the
    // product list, which spares a query per row. The print page does not load them and shows the
    // rows that pres_ holds already.
    connect(PAGES, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == 1 || page == 2)
            ui::guarded(this, [this] { loadPresentations(); });
    });

    // After the open, the boxes are filled and the tax controls get their first state. With pres_
    // not yet open, presentationStateChanged disables those controls and empties the computed
    // boxes.
    general_->open();
    showGeneral();
    presentationStateChanged();
}

// Defined here, where TCON_DB is a complete type, as the destruction of an owned connection
// requires.
TFMATERIA::~TFMATERIA() = default;

// Makes a text box, binds it to a column and registers it in edits_ under its object name. Both
// binders have a NOMBRE column, so the presentation's box is registered as P_NOMBRE; otherwise it
// would replace the product's box in edits_. The binding still uses the column's real name. The
// event filter is what lets eventFilter see Enter and Tab in these boxes.
QLineEdit* TFMATERIA::field(const QString& name, FieldBinder* binder)
{
    auto* edit = new QLineEdit;
    const QString key = binder == presBinder_ && name == "NOMBRE" ? "P_NOMBRE" : name;
    edit->setObjectName(key);
    edits_.insert(key, edit);
    binder->bind(edit, name);
    edit->installEventFilter(this);
    return edit;
}

QWidget* TFMATERIA::buildProductsPage()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    NAVPROD = new DbNavigator(general_, DbNavigator::All, page);
    v->addWidget(NAVPROD);
    DBGPROD = gridOf(general_);
    v->addWidget(DBGPROD, 1);
    auto* bottom = new QHBoxLayout;
    auto* form = new QFormLayout;
    QLineEdit* clave = field("MATERIAL", generalBinder_);
    clave->setMaxLength(6);
    clave->setMaximumWidth(clave->fontMetrics().averageCharWidth() * 12);
    // Turns the key to upper case as it is typed. textEdited is not emitted by setText, so the
    // correction does not call itself; the comparison avoids moving the cursor when nothing has to
    // change.
    connect(clave, &QLineEdit::textEdited, clave, [clave](const QString& t) {
        if (t != t.toUpper())
            clave->setText(t.toUpper());
    });
    form->addRow("CLAVE", clave);
    form->addRow("DESCRIPCION", field("NOMBRE", generalBinder_));
    auto* limits = new QHBoxLayout;
    limits->addWidget(new QLabel("MIN"));
    limits->addWidget(field("CAN_MIN", generalBinder_));
    limits->addWidget(new QLabel("MAX"));
    limits->addWidget(field("CANT_MAX", generalBinder_));
    limits->addWidget(new QLabel("PRESENTACION"));
    limits->addWidget(field("PRESENTACION", generalBinder_));
    form->addRow(limits);
    for (const auto& [name, label] : {std::pair{"CVE_MARCA", "MARCA"}, {"ID_CLASIFICACION", "LÍNEA"},
                                      {"ID_CALIFICACION", "CALIFICACION"}}) {
        auto* combo = new QComboBox;
        // The name is what the constructor uses to choose the list for this combo box.
        combo->setObjectName(name);
        generalBinder_->bind(combo, name);
        form->addRow(label, combo);
    }
    form->addRow("CLAVE SAT", field("ID_PRODSERV_SAT", generalBinder_));
    bottom->addLayout(form, 1);
    auto* picture = new QVBoxLayout;
    IMAGEN = new QLabel;
    IMAGEN->setFixedSize(150, 120);
    IMAGEN->setFrameShape(QFrame::Box);
    IMAGEN->setScaledContents(true);
    picture->addWidget(IMAGEN);
    BELEGIR = new QPushButton("Elegir >>");
    picture->addWidget(BELEGIR);
    bottom->addLayout(picture);
    auto* buttons = new QVBoxLayout;
    BBUSCAR_CAT = new QPushButton("BUSCAR DESDE CATALOGO");
    BBUSCAR_PROD = new QPushButton("BUSCAR PRODUCTO");
    buttons->addWidget(BBUSCAR_CAT);
    buttons->addWidget(BBUSCAR_PROD);
    buttons->addStretch();
    bottom->addLayout(buttons);
    v->addLayout(bottom);

    connect(DBGPROD, &QTableView::clicked, this,
            [this](const QModelIndex& i) { ui::guarded(this, [&] { general_->setCurrentRow(i.row()); }); });
    // Loads first and changes the page afterwards, so that a load that throws leaves the user on
    // the product list.
    connect(DBGPROD, &QTableView::doubleClicked, this, [this] {
        ui::guarded(this, [this] {
            loadPresentations();
            PAGES->setCurrentIndex(2);
        });
    });
    connect(DBGPROD->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        // The positions follow the column order given to general_ in the constructor and must
        // change with it. Section 6 gives DESC_CLAS, while sections 2 to 5 and those past the end
        // give an empty string, which sortGeneral ignores.
        static const QStringList fields{"MATERIAL", "NOMBRE", {}, {}, {}, {}, "DESC_CLAS"};
        ui::guarded(this, [&] { sortGeneral(fields.value(section)); });
    });
    connect(BELEGIR, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, "Elegir", QString(), "*.jpg");
        // A cancelled dialog returns an empty name and leaves the picture as it is.
        if (!file.isEmpty())
            ui::guarded(this, [&] { loadPicture(file); });
    });
    connect(BBUSCAR_CAT, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { findGeneralProduct(); }); });
    connect(BBUSCAR_PROD, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { findProduct(); }); });
    return page;
}

QWidget* TFMATERIA::buildGeneralPage()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* head = new QHBoxLayout;
    auto* name = new QLabel;
    head->addWidget(name, 1);
    BBUSCAR_PRES = new QPushButton("...");
    head->addWidget(BBUSCAR_PRES);
    v->addLayout(head);
    DBGPRES = gridOf(pres_);
    v->addWidget(DBGPRES, 1);
    // The label is the context of the connection, so the connection ends when the label is
    // destroyed.
    connect(general_, &EditGridModel::currentRowChanged, name,
            [this, name] { name->setText(general_->text("MATERIAL") + "  " + general_->text("NOMBRE")); });
    connect(DBGPRES, &QTableView::clicked, this,
            [this](const QModelIndex& i) { ui::guarded(this, [&] { pres_->setCurrentRow(i.row()); }); });
    connect(DBGPRES->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        // Sorting is offered on the key and the name only, the first two columns of pres_.
        if (section <= 1)
            ui::guarded(this, [&] { pres_->sortRows(section == 0 ? "MATERIAL" : "NOMBRE"); });
    });
    connect(BBUSCAR_PRES, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { findPresentation(); }); });
    return page;
}

QWidget* TFMATERIA::buildDetailPage()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    NAVPRES = new DbNavigator(pres_, DbNavigator::All, page);
    v->addWidget(NAVPRES);

    auto* columns = new QHBoxLayout;
    auto* left = new QFormLayout;
    left->addRow("NOMBRE", field("NOMBRE", presBinder_));
    left->addRow("COD. BARRAS", field("CB", presBinder_));
    connect(edits_.value("CB"), &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t != t.toUpper())
            edits_.value("CB")->setText(t.toUpper());
    });
    left->addRow("F. CONV.", field("FACTOR_CONV", presBinder_));
    left->addRow("PRECIO COMPRA", field("P_COMPRA", presBinder_));
    auto* unit = new QComboBox;
    // The constructor's fill loop looks for this name, and without it the list would be filled
    // with the ratings.
    unit->setObjectName("UNIDAD");
    presBinder_->bind(unit, "UNIDAD");
    left->addRow("UNIDAD", unit);
    auto* promo = new QComboBox;
    promo->setObjectName("ID_PROMO");
    presBinder_->bind(promo, "ID_PROMO");
    left->addRow("PROMOCION", promo);
    left->addRow("FORMA VENTA", field("MEDIDA", presBinder_));
    left->addRow("UBICACION", field("UBICACION", presBinder_));
    left->addRow("CLASIFICACION", field("TIPO_CATALOGO", presBinder_));
    columns->addLayout(left, 3);

    auto* middle = new QVBoxLayout;
    auto* prices = new QGroupBox("PRECIO DE VENTA");
    auto* pf = new QFormLayout(prices);
    pf->addRow("MOSTRADOR", field("P_V_MOST", presBinder_));
    pf->addRow("CREDITO", field("P_V_CRED", presBinder_));
    pf->addRow("ESPECIAL", field("P_V_ESP", presBinder_));
    middle->addWidget(prices);
    auto* noVat = new QGroupBox("PRECIO SIN IVA");
    auto* nf = new QFormLayout(noVat);
    SIN_IVA_MOST = new QLineEdit;
    SIN_IVA_CRED = new QLineEdit;
    SIN_IVA_ESP = new QLineEdit;
    nf->addRow("MOSTRADOR", SIN_IVA_MOST);
    nf->addRow("CREDITO", SIN_IVA_CRED);
    nf->addRow("ESPECIAL", SIN_IVA_ESP);
    middle->addWidget(noVat);
    auto* gf = new QFormLayout;
    GANANCIA = new QLineEdit;
    gf->addRow("% GANANCIA", GANANCIA);
    middle->addLayout(gf);
    columns->addLayout(middle, 2);

    auto* right = new QFormLayout;
    CHIVA = new QCheckBox("IVA");
    CHIEPS = new QCheckBox("IEPS");
    CHACTIVO = new QCheckBox("ACTIVO");
    right->addRow(CHIVA);
    right->addRow("% IVA", field("PORC_IVA", presBinder_));
    right->addRow(CHIEPS);
    right->addRow("% IEPS", field("PORC_IEPS", presBinder_));
    right->addRow("GRADOS", field("GRADOS", presBinder_));
    right->addRow(CHACTIVO);
    right->addRow("OBJETO IMP.", field("ID_OBJ_IMP", presBinder_));
    DESC_OBJ_IMP = new QLabel;
    DESC_OBJ_IMP->setWordWrap(true);
    right->addRow(DESC_OBJ_IMP);
    BHISTORIA = new QPushButton("...");
    right->addRow("HISTORIA", BHISTORIA);
    columns->addLayout(right, 2);
    v->addLayout(columns);

    auto* subPages = new QTabWidget;
    auto* custPage = new QWidget;
    auto* cv = new QVBoxLayout(custPage);
    // The navigator offers editing only; rows are chosen in the grid below it.
    NAVCLI = new DbNavigator(custPrices_,
                             DbNavigator::Insert | DbNavigator::Delete | DbNavigator::Post | DbNavigator::Cancel |
                                 DbNavigator::Edit,
                             custPage);
    cv->addWidget(NAVCLI);
    cv->addWidget(gridOf(custPrices_, true));
    subPages->addTab(custPage, "PRECIO ESPECIAL CLIENTES");

    auto* comboPage = new QWidget;
    auto* kv = new QHBoxLayout(comboPage);
    kv->addWidget(gridOf(combo_, true), 1);
    auto* kb = new QVBoxLayout;
    BADD = new QPushButton("ADD");
    BDEL = new QPushButton("DEL");
    BSAVE = new QPushButton("SAVE");
    kb->addWidget(BADD);
    kb->addWidget(BDEL);
    kb->addWidget(BSAVE);
    kb->addStretch();
    kv->addLayout(kb);
    subPages->addTab(comboPage, "PARTIDAS DEL COMBO");

    auto* changePage = new QWidget;
    auto* chf = new QFormLayout(changePage);
    BBUSCAR_NUEVO = new QPushButton("BUSCAR PRODUCTO");
    NUEVO_PRODUCTO = new QLabel;
    NUEVO_NOMBRE = new QLabel;
    BAPLICAR = new QPushButton("APLICAR CAMBIO");
    // Stays disabled until chooseNewProduct has a target, and loadPresentations disables it again.
    BAPLICAR->setEnabled(false);
    chf->addRow(BBUSCAR_NUEVO);
    chf->addRow("PRODUCTO", NUEVO_PRODUCTO);
    chf->addRow("", NUEVO_NOMBRE);
    chf->addRow(BAPLICAR);
    subPages->addTab(changePage, "CAMBIAR PRODUCTO");
    v->addWidget(subPages, 1);

    // The check boxes use clicked, not toggled: showPresentation sets them from the stored row
    // with setChecked, and with toggled that refresh would be taken for a change by the user.
    connect(CHIVA, &QCheckBox::clicked, this, [this](bool on) { ui::guarded(this, [&] { setVat(on); }); });
    connect(CHIEPS, &QCheckBox::clicked, this, [this](bool on) { ui::guarded(this, [&] { setIeps(on); }); });
    connect(CHACTIVO, &QCheckBox::clicked, this, [this](bool on) { ui::guarded(this, [&] { setActive(on); }); });
    // These boxes are computed and not bound to a column, so they are not made by field and need
    // the event filter installed here.
    for (QLineEdit* e : {SIN_IVA_MOST, GANANCIA})
        e->installEventFilter(this);
    connect(BHISTORIA, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { rebuildHistory(); }); });
    connect(BADD, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { addComboComponent(); }); });
    connect(BDEL, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { deleteComboComponent(); }); });
    connect(BSAVE, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { saveComboComponent(); }); });
    connect(BBUSCAR_NUEVO, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { chooseNewProduct(); }); });
    connect(BAPLICAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { applyProductChange(); }); });

    // The page is wrapped because its controls can be taller than the window. The scroll area
    // takes ownership of the page and is itself the widget that goes into the tab.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(page);
    return scroll;
}

QWidget* TFMATERIA::buildPrintPage()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->addWidget(new QLabel("IMPRESION DE PRODUCTOS"));
    auto* h = new QHBoxLayout;
    // This grid shares pres_ with the one on the second page, so a sort or a change of current row
    // made here is seen there as well.
    DBGIMP = gridOf(pres_);
    h->addWidget(DBGIMP, 2);
    LISTA_IMP = new QListWidget;
    h->addWidget(LISTA_IMP, 1);
    v->addLayout(h, 1);
    auto* buttons = new QHBoxLayout;
    CHEXPO = new QCheckBox("EXPO");
    BIMPRIMIR = new QPushButton("Imprimir");
    buttons->addWidget(CHEXPO);
    buttons->addWidget(BIMPRIMIR);
    buttons->addStretch();
    v->addLayout(buttons);
    connect(DBGIMP, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        ui::guarded(this, [&] {
            pres_->setCurrentRow(i.row());
            // The entry holds key and name joined by a hyphen, and exportCatalog hands these texts
            // to ProductCatalog::keysOf to get the keys back. The text format must stay in
            // agreement with that function. A second double click on the same row adds a second
            // entry.
            LISTA_IMP->addItem(pres_->text("MATERIAL") + "-" + pres_->text("NOMBRE"));
        });
    });
    connect(DBGIMP->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (section <= 1)
            ui::guarded(this, [&] { pres_->sortRows(section == 0 ? "MATERIAL" : "NOMBRE"); });
    });
    connect(BIMPRIMIR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { exportCatalog(); }); });
    return page;
}

// The key of the current product, used to load and stamp presentations and to find the picture. It
// follows the current row, so code that moves the row has to read it afterwards.
QString TFMATERIA::generalKey() const { return general_->text("MATERIAL"); }

// Read from the parameters at each call and not kept, so the computed prices follow the setting's
// present value.
double TFMATERIA::vatRate() const { return taxrate::fractionOfVatSetting(TDMod::current().PARAMS.value("IVA")); }

// Refreshes the boxes, the picture and the highlighted row. The picture is not looked up during an
// edit, when the key may be new or still changing, nor with an empty list. Clearing the label in
// those cases keeps the previous product's picture from staying beside another product.
void TFMATERIA::showGeneral()
{
    generalBinder_->reload();
    QImage picture;
    TprodDao dao;
    if (general_->recordCount() > 0 && !general_->isEditing() &&
        dao.GET_IMAGE_PROD(*conn_, TDMod::current().CIA, generalKey(), picture) == "OK")
        IMAGEN->setPixmap(QPixmap::fromImage(picture));
    else
        IMAGEN->clear();
    // Brings the grid along when the row was changed by the navigator or by a search. It does not
    // emit clicked, so it does not lead back to setCurrentRow.
    if (general_->currentRow() >= 0)
        DBGPROD->setCurrentIndex(general_->index(general_->currentRow(), 0));
}

// Maps a column of the grid to the column to order by; only these fixed names reach the SQL text.
// DESC_CLAS is a looked-up text that the query does not have, so the order goes by
// ID_CLASIFICACION, by its code and not by the text shown.
void TFMATERIA::sortGeneral(const QString& column)
{
    const QString order = column == "MATERIAL" ? "MATERIAL"
                          : column == "NOMBRE" ? "NOMBRE"
                          : column == "DESC_CLAS" ? "ID_CLASIFICACION"
                                                  : QString();
    if (order.isEmpty())
        return;
    // A pending edit is posted before the rows are read again. If the post throws, the order and
    // the source stay as they were.
    general_->post();
    generalOrder_ = order;
    EditGridSource source{kGeneralSelect + order,
                          "PRODUCTO_GRAL",
                          {"CIA", "MATERIAL"},
                          {"CIA", "MATERIAL", "CAN_MIN", "CANT_MAX", "CVE_MARCA", "ID_CALIFICACION", "ID_CATEGORIA", "ID_CLASIFICACION",
                           "ID_PRODSERV_SAT", "NOMBRE", "PRESENTACION"}};
    general_->setSource(source);
    general_->refresh();
}

// Reads the presentations of the current product. The target chosen for a product change is
// dropped too, so that a choice made for one presentation is not applied after another product has
// been loaded.
void TFMATERIA::loadPresentations()
{
    pres_->post();
    pres_->bindParam("VCIA", TDMod::current().CIA);
    pres_->bindParam("VMAT", generalKey());
    pres_->open();
    newKey_.clear();
    NUEVO_PRODUCTO->clear();
    NUEVO_NOMBRE->clear();
    BAPLICAR->setEnabled(false);
    showPresentation();
}

// Refreshes what depends on the current presentation. Without a row, the dependent lists are
// closed and the computed boxes emptied, so nothing of the former presentation stays on view.
void TFMATERIA::showPresentation()
{
    presBinder_->reload();
    if (!pres_->isActive() || pres_->isEmpty()) {
        custPrices_->close();
        combo_->close();
        GANANCIA->clear();
        for (QLineEdit* e : {SIN_IVA_MOST, SIN_IVA_CRED, SIN_IVA_ESP})
            e->clear();
        return;
    }
    const TDMod& dm = TDMod::current();
    custPrices_->bindParam("VPROD", pres_->text("MATERIAL"));
    custPrices_->bindParam("VCIA", dm.CIA);
    custPrices_->bindParam("VUNI", pres_->value("UNIDAD"));
    custPrices_->bindParam("VCB", pres_->text("CB"));
    custPrices_->open();
    loadCombo();
    GANANCIA->setText(formatFloat("###,###,###.0", ProductCatalog::margin(pres_->value("P_COMPRA").toDouble(),
                                                                           pres_->value("P_V_MOST").toDouble())));
    DESC_OBJ_IMP->clear();
    const QString objImp = pres_->text("ID_OBJ_IMP");
    // The description needs the SAT connection; without it the label stays empty and the rest of
    // the row is still shown.
    if (!objImp.isEmpty() && satConn_->DB_)
        if (const auto bean = TCATALOGOS_SAT::getDatafromID("c_ObjetoImp", objImp, {}, *satConn_))
            DESC_OBJ_IMP->setText(bean->DESC_CAT_SAT);
    // During an edit the check boxes and the prices without tax keep what the user has put in
    // them. presentationStateChanged calls this method again when the edit ends, and they are then
    // set from the row.
    if (pres_->isEditing())
        return;
    CHIVA->setChecked(pres_->text("IVA") == "1");
    CHIEPS->setChecked(pres_->text("IEPS") == "1");
    CHACTIVO->setChecked(pres_->text("STATUS") == "1");
    const bool taxed = pres_->text("IVA") == "1";
    // A taxed presentation with no counter price shows 0 in the three boxes, even if it has a
    // credit or special price. An untaxed one goes on to the calculation below, where a null price
    // counts as 0.
    if (taxed && pres_->value("P_V_MOST").isNull()) {
        for (QLineEdit* e : {SIN_IVA_MOST, SIN_IVA_CRED, SIN_IVA_ESP})
            e->setText("0");
        return;
    }
    SIN_IVA_MOST->setText(ProductCatalog::priceWithoutVat(pres_->value("P_V_MOST").toDouble(), taxed, vatRate()));
    SIN_IVA_CRED->setText(ProductCatalog::priceWithoutVat(pres_->value("P_V_CRED").toDouble(), taxed, vatRate()));
    SIN_IVA_ESP->setText(ProductCatalog::priceWithoutVat(pres_->value("P_V_ESP").toDouble(), taxed, vatRate()));
}

// Only presentations of the product COMBO1 have components. For others the list is closed, so the
// lines of the combo seen before do not remain. The presentation's own bar code is the combo's
// key.
void TFMATERIA::loadCombo()
{
    if (pres_->text("MATERIAL") != "COMBO1") {
        combo_->close();
        return;
    }
    combo_->bindParam("VCB_PADRE", pres_->text("CB"));
    combo_->open();
}

// The tax flags and rates can be touched only during an edit or insert. CHACTIVO is left out
// because setActive starts the edit itself. When an edit ends, posted or cancelled, the screen is
// filled again from the row.
void TFMATERIA::presentationStateChanged()
{
    const bool editing = pres_->isEditing();
    for (QWidget* w : std::initializer_list<QWidget*>{CHIVA, CHIEPS, edits_.value("PORC_IVA"), edits_.value("PORC_IEPS")})
        w->setEnabled(editing);
    if (!editing)
        showPresentation();
}

// Keeps the flag and the rate together, as the tax check before the post looks at both. Switching
// on writes a rate of 16 and the tax object "02"; switching off sets the rate to null and leaves
// the tax object as it was. The reload shows the values written to the model in their boxes.
void TFMATERIA::setVat(bool on)
{
    if (!pres_->isEditing())
        return;
    pres_->setValue("IVA", on ? "1" : "0");
    if (on) {
        pres_->setValue("PORC_IVA", 16);
        pres_->setValue("ID_OBJ_IMP", "02");
    } else {
        pres_->setValue("PORC_IVA", QVariant());
    }
    presBinder_->reload();
}

void TFMATERIA::setIeps(bool on)
{
    if (pres_->state() != EditGridModel::State::Edit)
        return;
    // Unlike setVat, this fills in no rate: PORC_IEPS is typed by the user, and switching off
    // leaves it unchanged. The flag and the rate are checked together when the row is posted.
    pres_->setValue("IEPS", on ? "1" : "0");
    if (on)
        pres_->setValue("ID_OBJ_IMP", "02");
    presBinder_->reload();
}

// Can be used without pressing Edit first, as it starts the edit. It does not post, so the change
// can still be cancelled with the navigator.
void TFMATERIA::setActive(bool on)
{
    if (!pres_->isActive() || pres_->isEmpty())
        return;
    if (!pres_->isEditing())
        pres_->edit();
    pres_->setValue("STATUS", on ? 1 : 0);
}

// Turns the typed counter price without tax into the stored price, using the IVA flag of the row
// being edited. Starting the edit does not overwrite the typed text, because
// presentationStateChanged refills the boxes only outside an edit. Empty text is taken as 0. The
// result waits in the edit until it is posted.
void TFMATERIA::priceWithoutVatEntered()
{
    if (!pres_->isActive() || pres_->isEmpty())
        return;
    if (!pres_->isEditing())
        pres_->edit();
    pres_->setValue("P_V_MOST",
                    ProductCatalog::storedPrice(numberOf(SIN_IVA_MOST->text()), pres_->text("IVA") == "1", vatRate()));
    presBinder_->reload();
}

// The edit starts only after a choice, so a cancelled dialog leaves the row untouched.
void TFMATERIA::pickTaxObject()
{
    const auto choice = TFPARAM_SAT::pick(this, "c_ObjetoImp");
    if (!choice)
        return;
    if (!pres_->isEditing())
        pres_->edit();
    pres_->setValue("ID_OBJ_IMP", choice->id);
    DESC_OBJ_IMP->setText(choice->desc);
    presBinder_->reload();
}

void TFMATERIA::pickSatKey()
{
    const auto choice = TFPARAM_SAT::pick(this, "c_ClaveProdServ");
    if (!choice)
        return;
    if (!general_->isEditing())
        general_->edit();
    // The chosen key is handed to the local SAT catalogue before the product refers to it, since
    // the product list takes the description from that table by a join.
    TCAT_SAT_PROD::VALID_INSERT({choice->id, choice->desc, {}, {}}, *conn_);
    general_->setValue("ID_PRODSERV_SAT", choice->id);
    // The description is not a column of PRODUCTO_GRAL; it is set here so that the list shows it
    // without reading the rows again.
    general_->setValue("DESC_PROD_SERV_SAT", choice->desc);
    generalBinder_->reload();
}

// Checks the bytes before anything is written, so a rejected file leaves a pending edit open. The
// post comes before the store because the picture is filed under the product's key, which a new
// product has in the table only after its post. The last call reads the stored picture back.
void TFMATERIA::loadPicture(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw AppError("No se pudo leer " + file);
    const QByteArray bytes = f.readAll();
    ProductCatalog::checkPicture(bytes);
    general_->post();
    ProductCatalog::storePicture(*conn_, TDMod::current().CIA, generalKey(), bytes);
    showGeneral();
}

// Takes the total from the database, so a change to the components must be written before this is
// called. Posting also saves other changes pending on the presentation.
void TFMATERIA::recomputeCombo()
{
    const double total = ProductCatalog::comboPrice(*conn_, pres_->text("CB"));
    if (!pres_->isEditing())
        pres_->edit();
    pres_->setValue("P_V_MOST", total);
    pres_->post();
}

// Adds the product found in the search, with its PRECIO1 as the starting price in the combo. The
// list is then read again and the combo's price recomputed from the written lines. Cancelling, or
// a product without a bar code, changes nothing.
void TFMATERIA::addComboComponent()
{
    if (pres_->isEmpty())
        return;
    TFindmaterial search(this);
    search.STATUS_BUSQ = 1;
    search.FILTRO_TIPO_CAT = false;
    if (search.exec() != QDialog::Accepted || search.selected().COD_BAR.isEmpty())
        return;
    ProductCatalog::addComboComponent(*conn_, pres_->text("CB"), search.selected().COD_BAR, search.selected().PRECIO1);
    loadCombo();
    recomputeCombo();
}

void TFMATERIA::deleteComboComponent()
{
    if (!combo_->isActive() || combo_->isEmpty())
        return;
    // The keys come from the current row of combo_, so the delete has to come before the list is
    // loaded again.
    inTransaction(*conn_, false, [this] {
        TCOMBOS::DEL_PROD_TO_COMBO(*conn_, combo_->text("CB_COMBO"), combo_->text("CB_PRODUCTO"));
    });
    loadCombo();
    recomputeCombo();
}

// A new line is posted only for a presentation of COMBO1; an edited one is posted in either case.
// With nothing to post, the list and the total are still refreshed.
void TFMATERIA::saveComboComponent()
{
    if (!combo_->isActive())
        return;
    if (combo_->state() == EditGridModel::State::Edit ||
        (combo_->state() == EditGridModel::State::Insert && pres_->text("MATERIAL") == "COMBO1"))
        combo_->post();
    loadCombo();
    recomputeCombo();
}

// Only remembers and shows the target product. Nothing is written until applyProductChange runs.
void TFMATERIA::chooseNewProduct()
{
    TFindmaterial search(this);
    search.TIPO_BUSQ_PROD = "xproducto";
    if (search.exec() != QDialog::Accepted || search.selected().MATERIAL.isEmpty())
        return;
    newKey_ = search.selected().MATERIAL.trimmed();
    NUEVO_PRODUCTO->setText(newKey_);
    NUEVO_NOMBRE->setText(search.selected().NOMBRE);
    BAPLICAR->setEnabled(true);
}

// Moves the current presentation to the chosen product. A pending edit is posted first, so the
// keys passed on are those of the saved row. The target is copied because loadPresentations clears
// newKey_. The product list is moved to the target before the reload, which makes the moved
// presentation appear under its new product.
void TFMATERIA::applyProductChange()
{
    if (pres_->isEmpty())
        return;
    pres_->post();
    const QString target = newKey_;
    ProductCatalog::moveToProduct(*conn_, target, pres_->text("MATERIAL"), pres_->text("CB"));
    ui::info("CAMBIO APLICADO ...", this);
    general_->locate("MATERIAL", target);
    loadPresentations();
}

void TFMATERIA::rebuildHistory()
{
    if (pres_->isEmpty())
        return;
    ProductCatalog::rebuildHistory(*conn_, generalKey(), pres_->text("CB"));
}

void TFMATERIA::findProduct()
{
    TFindmaterial search(this);
    search.STATUS_BUSQ = -1;
    search.FILTRO_TIPO_CAT = false;
    search.VALIDA_PROMO = false;
    search.ALLOW_UPDATE_PROC();
    if (search.exec() != QDialog::Accepted || search.selected().COD_BAR.isEmpty())
        return;
    const TMATERIA picked = search.selected();
    // pres_ holds the rows of one product only, so the product has to be found and its
    // presentations loaded before the bar code can be located among them.
    if (!general_->locate("MATERIAL", picked.MATERIAL)) {
        ui::info("Catgalogo no encontado:" + picked.MATERIAL, this);
        return;
    }
    loadPresentations();
    pres_->locate("CB", picked.COD_BAR);
    PAGES->setCurrentIndex(2);
}

void TFMATERIA::findGeneralProduct()
{
    TFindmaterial search(this);
    search.TIPO_BUSQ_PROD = "xproducto";
    if (search.exec() == QDialog::Accepted && !search.selected().MATERIAL.isEmpty())
        general_->locate("MATERIAL", search.selected().MATERIAL);
}

void TFMATERIA::findPresentation()
{
    TFindmaterial search(this);
    if (search.exec() == QDialog::Accepted && !search.selected().COD_BAR.isEmpty())
        pres_->locate("NOMBRE", search.selected().NOMBRE);
}

// Exports the products gathered in LISTA_IMP, and only with CHEXPO checked; otherwise the button
// does nothing. The message comes after the commit, so an export that throws does not report
// success.
void TFMATERIA::exportCatalog()
{
    if (!CHEXPO->isChecked())
        return;
    QStringList chosen;
    for (int i = 0; i < LISTA_IMP->count(); ++i)
        chosen << LISTA_IMP->item(i)->text();
    ProductCatalog::exportCatalog(*conn_, TDMod::current().PARAMS, ProductCatalog::keysOf(chosen));
    TCON_DB::COMMIT(conn_.get(), false);
    ui::info("Exportación de información terminada", this);
}

// Gives Enter and Tab their special meaning in some boxes and passes other events on to the base
// class. Return and the keypad's Enter count as the same key.
bool TFMATERIA::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return Tfwingen2::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const QString name = watched->objectName();
    // On leaving the name of a new product, its key is made from the text in the box. This is
    // limited to inserts so that renaming an existing product does not change the key its
    // presentations refer to. Enter is consumed here, while Tab is passed on so that the focus
    // still moves.
    if (watched == edits_.value("NOMBRE") && (enter || key == Qt::Key_Tab) &&
        general_->state() == EditGridModel::State::Insert) {
        ui::guarded(this, [this] {
            TprodDao dao;
            dao.PRODUCTO.CIA = TDMod::current().CIA;
            general_->setValue("MATERIAL",
                               dao.GET_PK_ON_TABLE_MATERIA(edits_.value("NOMBRE")->text(), "PRODUCTO_GRAL", *conn_));
            generalBinder_->reload();
        });
        return key != Qt::Key_Tab ? true : Tfwingen2::eventFilter(watched, event);
    }
    if (!enter)
        return Tfwingen2::eventFilter(watched, event);
    if (watched == SIN_IVA_MOST || watched == GANANCIA) {
        ui::guarded(this, [this] { priceWithoutVatEntered(); });
        return true;
    }
    // These two boxes are recognised by the object name that field gave them, which is the name of
    // their column.
    if (name == "ID_OBJ_IMP") {
        ui::guarded(this, [this] { pickTaxObject(); });
        return true;
    }
    if (name == "ID_PRODSERV_SAT") {
        ui::guarded(this, [this] { pickSatKey(); });
        return true;
    }
    return Tfwingen2::eventFilter(watched, event);
}

// Posts from the product down to the customer prices, as the lower rows take their keys from the
// upper ones, and then commits. A post that throws skips the remaining posts and the commit.
void TFMATERIA::closeEvent(QCloseEvent* event)
{
    ui::guarded(this, [this] {
        if (conn_->DB_) {
            general_->post();
            pres_->post();
            custPrices_->post();
            TCON_DB::COMMIT(conn_.get(), true);
        }
    });
    // A row still in edit means that its post did not go through. The window then stays open, so
    // the user can correct the row or cancel the edit.
    if (general_->isEditing() || pres_->isEditing() || custPrices_->isEditing()) {
        event->ignore();
        return;
    }
    // The SAT connection is closed only once the window is certain to close, since a refused close
    // leaves a screen that still uses it.
    ui::guarded(this, [this] {
        if (satConn_->DB_)
            TCON_DB::CLOSE_CONN(satConn_.get());
    });
    Tfwingen2::closeEvent(event);
}
