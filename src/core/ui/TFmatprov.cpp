/*
 * Edits the MATPROV rows of one supplier at a time for the current company. Choosing a supplier in
 * the list binds its key and reopens the query; grid, navigator and bound edits share the model
 * rows_, so its current row is the row they show. The pick list of the detail page copies a
 * product or a supplier into that row. The currency has no bound edit: it waits in the label
 * LMONEDA until beforePost reads it back. The model and the lookups run on the screen's one
 * connection, which is committed on closing.
 */
#include "core/ui/TFmatprov.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"
#include "core/rules/TDMod.h"
#include "core/ui/TGridModel.h"
#include "core/ui/grid/DbNavigator.h"
#include "core/ui/grid/EditGridModel.h"
#include "core/ui/grid/FieldBinder.h"
#include "platform/ui/UiMessages.h"
#include <QCloseEvent>
#include <QFormLayout>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The left joins keep a MATPROV row even when its product, supplier or currency is not found; the
// joined columns are then null. MON and SIMBOLO describe the currency of the supplier (B.moneda),
// while MONEDA is the one stored in the row itself.
const char* const kRowsSelect =
    "SELECT A.CIA, A.MATERIAL, A.MODELO_PROV,A.MONEDA,A.P_COMPRA,A.PROVEED,  B.NOMBRE,C.nombre AS MAT,C.P_V_MOST,"
    "P_V_CRED,P_V_ESP,M.descripcion as mon,M.simbolo  FROM ((MATPROV A    LEFT join materia C ON "
    "A.material=C.material  AND C.cia=:VCIA )LEFT JOIN (proveedor B  left join moneda M on  B.moneda=M.id_moneda) "
    "ON A.proveed=B.cve_prov AND   B.CIA=:VCIA) where A.CIA=:VCIA AND A.proveed=:VPROV order by proveed,material";

// Runs a lookup for the current company and returns its rows as text. VCIA is bound without a
// test, so the statement passed in has to contain that parameter.
TListMapString rowsOf(TCON_DB& conn, const QString& sql)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL(sql);
    q.bind("VCIA", TDMod::current().CIA);
    q.open();
    return TIBQ_CONV::IBQTOLIST(q);
}

}  // namespace

TFmatprov::TFmatprov(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("ADMINISTRADOR DE MATERIALES POR PROVEEDOR");
    conn_ = TDMod::current().newConnection();

    rows_ = new EditGridModel(this);
    rows_->setConnection(conn_.get());
    // The last list holds columns of MATPROV alone. MAT, NOMBRE, MON and the sale prices come from
    // the joins, so they are shown but left out of it.
    rows_->setSource({kRowsSelect, "MATPROV", {"CIA", "MATERIAL", "PROVEED"}, {"CIA", "MATERIAL", "PROVEED", "MONEDA", "MODELO_PROV", "P_COMPRA"}});
    rows_->setColumns({{"MATERIAL", "CVE", {}, {}, {}},
                       {"MAT", "PRODUCTO", {}, {}, {}},
                       {"MODELO_PROV", "MODELO", {}, {}, {}},
                       {"SIMBOLO", "TM", {}, {}, {}},
                       {"P_COMPRA", "P.COMPRA", {}, {}, "###,###,###.0"},
                       {"P_V_MOST", "PRECIO MOSTRADOR", {}, {}, {}},
                       {"P_V_CRED", "PRECIO CREDITO", {}, {}, {}},
                       {"P_V_ESP", "PRECIO ESPECIAL", {}, {}, {}},
                       {"STOCK_MAX", "MAX", {}, {}, {}},
                       {"STOCK_MIN", "MIN", {}, {}, {}}});
    rows_->setFieldLabel("P_COMPRA", "PRECIO COMPRA PROVEEDOR");
    // Runs with the row about to be stored. The label must hold a whole number: " 2 " is trimmed
    // and gives 2, while an empty label raises the error, so a new row needs a supplier with a
    // currency picked first. CIA is set here because no edit on the page offers it.
    rows_->beforePost = [this](EditGridModel& m) {
        bool ok = false;
        const int currency = LMONEDA->text().trimmed().toInt(&ok);
        if (!ok)
            throw AppError("'" + LMONEDA->text() + "' no es un numero entero valido");
        m.setValue("MONEDA", currency);
        m.setValue("CIA", TDMod::current().CIA);
    };

    auto* layout = new QVBoxLayout(this);
    PAGES = new QTabWidget;
    layout->addWidget(PAGES);

    auto* general = new QWidget;
    auto* gh = new QHBoxLayout(general);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel("PROVEEDOR"));
    PROVEEDORES = new QListWidget;
    PROVEEDORES->setMaximumWidth(PROVEEDORES->fontMetrics().averageCharWidth() * 32);
    left->addWidget(PROVEEDORES, 1);
    gh->addLayout(left);
    DBG = new QTableView;
    DBG->setModel(rows_);
    DBG->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBG->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBG->verticalHeader()->hide();
    DBG->setColumnWidth(1, DBG->fontMetrics().averageCharWidth() * 30);
    gh->addWidget(DBG, 1);
    PAGES->addTab(general, "GENERAL");

    auto* detail = new QWidget;
    auto* dv = new QVBoxLayout(detail);
    NAV = new DbNavigator(rows_, DbNavigator::All, detail);
    dv->addWidget(NAV);
    // Must exist before the first call of field(), which binds through it.
    binder_ = new FieldBinder(rows_, this);
    auto* form = new QFormLayout;
    LPRODUCTO = new QLabel("<a href='#'>PRODUCTO</a>");
    LPROVEEDOR = new QLabel("<a href='#'>PROVEEDOR</a>");
    auto* product = new QHBoxLayout;
    product->addWidget(field("MATERIAL", true));
    product->addWidget(field("MAT", true), 1);
    form->addRow(LPRODUCTO, product);
    auto* supplier = new QHBoxLayout;
    supplier->addWidget(field("PROVEED", true));
    supplier->addWidget(field("NOMBRE", true), 1);
    form->addRow(LPROVEEDOR, supplier);
    LMONEDA = new QLabel;
    LMON = new QLabel;
    auto* currency = new QHBoxLayout;
    currency->addWidget(LMONEDA);
    currency->addWidget(LMON, 1);
    form->addRow("MONDEDA", currency);
    form->addRow("PRECIO COMPRA PROVEEDOR", field("P_COMPRA", false));
    form->addRow("MODELO_PROV", field("MODELO_PROV", false));
    dv->addLayout(form);
    pick_ = new TGridModel(this);
    LISTA = new QTableView;
    LISTA->setModel(pick_);
    LISTA->setSelectionBehavior(QAbstractItemView::SelectRows);
    LISTA->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LISTA->verticalHeader()->hide();
    LISTA->hide();
    // Lets eventFilter see the Escape key pressed in the pick list.
    LISTA->installEventFilter(this);
    dv->addWidget(LISTA, 1);
    dv->addStretch();
    PAGES->addTab(detail, "DETALLE");

    connect(LPRODUCTO, &QLabel::linkActivated, this, [this] { ui::guarded(this, [this] { pickProduct(); }); });
    connect(LPROVEEDOR, &QLabel::linkActivated, this, [this] { ui::guarded(this, [this] { pickSupplier(); }); });
    connect(LISTA, &QTableView::doubleClicked, this,
            [this](const QModelIndex& i) { ui::guarded(this, [&] { choosePick(i.row()); }); });
    connect(PROVEEDORES, &QListWidget::currentRowChanged, this, [this](int row) {
        // Emptying the list reports row -1, which has no item to read a key from.
        if (row >= 0)
            ui::guarded(this, [&] { FIND_MAT_PROV(PROVEEDORES->item(row)->data(Qt::UserRole).toString()); });
    });
    // Brings the edits, the currency labels and the grid's highlight to the new row. Moving the
    // highlight from code does not emit clicked, so this does not come back through setCurrentRow.
    connect(rows_, &EditGridModel::currentRowChanged, this, [this] {
        binder_->reload();
        showCurrency();
        if (rows_->currentRow() >= 0)
            DBG->setCurrentIndex(rows_->index(rows_->currentRow(), 0));
    });
    // During an edit the labels may hold the currency of a supplier just picked, which the row
    // does not have yet. They are refreshed once editing is over, so a cancel brings back the
    // row's own currency.
    connect(rows_, &EditGridModel::stateChanged, this, [this] {
        if (!rows_->isEditing())
            showCurrency();
    });
    connect(rows_, &EditGridModel::errorRaised, this, [this](const QString& m) { ui::error(m, this); });
    connect(DBG, &QTableView::clicked, this,
            [this](const QModelIndex& i) { ui::guarded(this, [&] { rows_->setCurrentRow(i.row()); }); });
    connect(DBG, &QTableView::doubleClicked, this, [this] { PAGES->setCurrentIndex(1); });

    setMinimumSize(900, 460);
    // Comes after the connections: selecting row 0 has to reach the handler above, which loads the
    // first supplier's products.
    FIND_PROV();
    if (PROVEEDORES->count() > 0)
        PROVEEDORES->setCurrentRow(0);
}

TFmatprov::~TFmatprov() = default;

// Makes an edit bound to a column of rows_. It is returned without a parent; the caller puts it in
// a layout, which hands it to the page.
QLineEdit* TFmatprov::field(const QString& name, bool readOnly)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setReadOnly(readOnly);
    binder_->bind(edit, name);
    return edit;
}

// Overwrites both labels from the row, so calling it between a supplier pick and the post would
// lose the currency picked.
void TFmatprov::showCurrency()
{
    LMONEDA->setText(rows_->text("MONEDA"));
    LMON->setText(rows_->text("MON"));
}

void TFmatprov::FIND_PROV()
{
    PROVEEDORES->clear();
    // GROUP BY gives a supplier one entry however many products it has: 12 rows in MATPROV still
    // make one item.
    const TListMapString suppliers = rowsOf(
        *conn_, "SELECT P.CVE_PROV,P.NOMBRE FROM (MATPROV M INNER JOIN PROVEEDOR P ON  M.PROVEED=P.CVE_PROV AND "
                "P.CIA=:VCIA) WHERE  M.CIA=:VCIA GROUP BY P.cve_prov,P.nombre ORDER BY P.NOMBRE");
    for (const TMapString& s : suppliers) {
        auto* item = new QListWidgetItem(s.value("NOMBRE"));
        // The key travels with the item, because the name shown need not be unique.
        item->setData(Qt::UserRole, s.value("CVE_PROV"));
        PROVEEDORES->addItem(item);
    }
    PAGES->setCurrentIndex(0);
}

void TFmatprov::FIND_MAT_PROV(const QString& PROV)
{
    // A pending edit is stored before the parameters change, while the model still holds the rows
    // it belongs to. If this raises, the grid stays on the former supplier.
    rows_->post();
    rows_->bindParam("VCIA", TDMod::current().CIA);
    rows_->bindParam("VPROV", PROV);
    rows_->open();
    binder_->reload();
    showCurrency();
}

void TFmatprov::pickProduct()
{
    // Tells choosePick which fields the chosen row goes to, as both pick lists share one table.
    picking_ = Pick::Product;
    pick_->setColumns({{"MATERIAL", "CLAVE PRODUCTO", 0, {}}, {"NOMBRE", "NOMBRE DEL PRODUCTO", 0, {}}});
    pick_->setRows(rowsOf(*conn_, "Select material,nombre from materia where cia=:vcia  order by MATERIAL"));
    LISTA->setColumnWidth(1, LISTA->fontMetrics().averageCharWidth() * 40);
    LISTA->show();
    LISTA->setFocus();
}

void TFmatprov::pickSupplier()
{
    picking_ = Pick::Supplier;
    pick_->setColumns({{"CVE_PROV", "CLAVE PROVEEDOR", 0, {}}, {"NOMBRE", "NOMBRE DEL PROVEEDOR", 0, {}}});
    // MONEDA and DESCRIPCION are not columns of the list, yet choosePick reads them from the row
    // by name, so they must stay in this SELECT.
    pick_->setRows(rowsOf(*conn_, "Select P.cve_prov,P.nombre,P.moneda,M.descripcion from (proveedor P  left join "
                                  "moneda M on  P.moneda=M.id_moneda)  where P.cia=:vcia  order by P.cve_prov"));
    LISTA->setColumnWidth(1, LISTA->fontMetrics().averageCharWidth() * 40);
    LISTA->show();
    LISTA->setFocus();
}

void TFmatprov::choosePick(int row)
{
    // Nothing happens for a row outside the list, when no pick is under way, or while the model
    // has no open query to edit.
    if (row < 0 || row >= pick_->rowCount() || picking_ == Pick::None || !rows_->isActive())
        return;
    if (!rows_->isEditing())
        rows_->edit();
    if (picking_ == Pick::Product) {
        rows_->setValue("MATERIAL", pick_->value(row, "MATERIAL"));
        // The name is set beside the key so the page shows it at once, without running the join
        // again.
        rows_->setValue("MAT", pick_->value(row, "NOMBRE"));
    } else {
        rows_->setValue("PROVEED", pick_->value(row, "CVE_PROV"));
        rows_->setValue("NOMBRE", pick_->value(row, "NOMBRE"));
        // The currency goes to the labels alone; beforePost moves it into MONEDA when the row is
        // stored.
        LMONEDA->setText(pick_->value(row, "MONEDA"));
        LMON->setText(pick_->value(row, "DESCRIPCION"));
    }
    binder_->reload();
    picking_ = Pick::None;
    LISTA->hide();
}

bool TFmatprov::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == LISTA && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        picking_ = Pick::None;
        LISTA->hide();
        // Escape ends here: it drops the pick, leaves the row as it was and is not passed on.
        return true;
    }
    return Tfwingen2::eventFilter(watched, event);
}

void TFmatprov::closeEvent(QCloseEvent* event)
{
    ui::guarded(this, [this] {
        if (conn_->DB_) {
            rows_->post();
            TCON_DB::COMMIT(conn_.get(), true);
        }
    });
    // Still editing means the post did not go through. The window stays open, so what was typed is
    // not lost.
    if (rows_->isEditing()) {
        event->ignore();
        return;
    }
    Tfwingen2::closeEvent(event);
}
