/*
 * Builds the stock inquiry window and runs its queries over one connection that the window owns.
 * The warehouse grid is loaded once, in the constructor; its current row tells BUSCAR whose
 * products to list, while a product picked in the search goes through setProducto to showProduct,
 * which fills the stock grid of the second tab and its total. Each grid model reads from a query
 * member, so a model has to release its query before that query is run again. IMPRIMIR reads the
 * same controls and chooses, by the open tab and the check boxes, between a report and a text
 * export.
 */
#include "inventory/ui/TFinventario.h"
#include "core/base/FormatFloat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TFile.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TUTILS_DB.h"
#include "core/records/TDATA_GEN.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFindmaterial.h"
#include "core/ui/TGridModel.h"
#include "inventory/data/TALMACENDAO.h"
#include "inventory/data/TINVENTARIO_DAO.h"
#include "inventory/ui/TFFILTROS.h"
#include "platform/ui/UiMessages.h"
#include "reports/print/TLOAD_REPORT.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

TFinventario::TFinventario(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("CONSULTA DEL INVENTARIO");
    TDMod& dm = TDMod::current();
    conn_ = dm.newConnection();
    CBMARCA = new QComboBox;
    // The three filter combos keep the key of each row as item data; the queries and IMPRIMIR read
    // currentData for it, and the visible text serves only as a description.
    TFFILTROS::fillCatalog(CBMARCA, *conn_, "CVE_MARCA", "DESCRIPCION", "MARCA", "CVE_MARCA", "TODAS LAS MARCAS");
    CBLINEA = new QComboBox;
    TFFILTROS::fillCatalog(CBLINEA, *conn_, "ID_CLASIFICACION", "DESC_CLASIFICACION", "CLASIFICACION",
                           "ID_CLASIFICACION", "TODAS LAS CLASIFICACIONES");
    CBCALIFICACION = new QComboBox;
    TFFILTROS::fillCatalog(CBCALIFICACION, *conn_, "ID_CALIFICACION", "DESC_CALIFICACION", "CAT_CALIFICACION",
                           "DESC_CALIFICACION", "TODAS LAS CALIFICACIONES");
    CLBALMACENES = new QListWidget;
    CLBALMACENES->setMaximumHeight(90);
    {
        TALMACENDAO dao(*conn_);
        // If the warehouses cannot be read, value_or gives an empty list: the window still opens,
        // with nothing to check.
        for (const TMapString& row : dao.GET_ALL_ALMACENES(dm.CIA).value_or(TListMapString())) {
            auto* item = new QListWidgetItem(row.value("DESC_ALMACEN").trimmed(), CLBALMACENES);
            item->setData(Qt::UserRole, row.value("CLAVE").trimmed());
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // The state has to be set even though it is the unchecked one: Qt draws no check box
            // for an item that has no check state.
            item->setCheckState(Qt::Unchecked);
        }
    }
    RBCANCELADAS = new QRadioButton("CANCELADAS");
    RBACTIVAS = new QRadioButton("ACTIVAS");
    // One of the two is on from the start. The code asks only RBACTIVAS, and takes its being off
    // as the other status.
    RBACTIVAS->setChecked(true);
    BBUSCAR = new QPushButton("BUSCAR");
    CHBEXPORTAR = new QCheckBox("Exportar");
    CHBTICKET = new QCheckBox("TICKET");
    CHBINACTIVOS = new QCheckBox("INACTIVOS");
    BIMPRIMIR = new QPushButton("Imprimir");

    warehouses_ = new TGridModel(this);
    warehouses_->setColumns({{"ALMACEN", "CLAVE ALMACEN", 70, {}},
                             {"DESCRIPCION", "NOMBRE DEL ALMACEN", 200, {}},
                             {"CAJAS", "NUM. CAJAS", 70, {}},
                             {"KGS_TOT", "CANTIDAD", 100, "###,###,###.0"}});
    DBGALMACENES = new QTableView;
    TGridModel::setUp(DBGALMACENES, warehouses_, false);
    // Comes after setUp so that this setting is the last word: the rows stay in the order in which
    // the query gives them.
    DBGALMACENES->setSortingEnabled(false);
    products_ = new TGridModel(this);
    products_->setColumns({{"MATERIAL", "CVE", 70, {}},
                           {"NOMBRE", "NOMBRE DEL PRODUCTO", 260, {}},
                           {"DESC_UNI", "UNIDAD", 90, {}},
                           {"KGS", "CANTIDAD", 90, {}}});
    DBGPRODUCTOS = new QTableView;
    TGridModel::setUp(DBGPRODUCTOS, products_, false);
    DBGPRODUCTOS->setSortingEnabled(false);
    EDCB = new QLineEdit;
    BBUSCAR_PROD = new QToolButton;
    BBUSCAR_PROD->setText("...");
    EDIDPRODUCTO = new QLineEdit;
    EDIDPRODUCTO->setReadOnly(true);
    EDNOMBRE = new QLineEdit;
    EDNOMBRE->setReadOnly(true);
    productStock_ = new TGridModel(this);
    productStock_->setColumns({{"ALMACEN", "CLAVE ALMACEN", 70, {}},
                               {"DESC_ALM", "NOMBRE DEL ALMACEN", 200, {}},
                               {"FINAL", "EXISTENCIA FINAL", 100, "###,###.0"}});
    DBGPROD_ALM = new QTableView;
    TGridModel::setUp(DBGPROD_ALM, productStock_, false);
    STTOTAL = new QLabel;

    auto* almacenesPage = new QWidget;
    auto* ap = new QHBoxLayout(almacenesPage);
    ap->addWidget(DBGALMACENES, 2);
    ap->addWidget(DBGPRODUCTOS, 3);
    auto* productosPage = new QWidget;
    auto* pp = new QGridLayout(productosPage);
    pp->addWidget(new QLabel("CODIGO DE BARRAS"), 0, 0);
    pp->addWidget(EDCB, 0, 1);
    pp->addWidget(BBUSCAR_PROD, 0, 2);
    pp->addWidget(new QLabel("ID PRODUCTO"), 0, 3);
    pp->addWidget(EDIDPRODUCTO, 0, 4);
    pp->addWidget(EDNOMBRE, 1, 0, 1, 5);
    pp->addWidget(DBGPROD_ALM, 2, 0, 1, 5);
    pp->addWidget(STTOTAL, 3, 4);
    PAGES = new QTabWidget;
    PAGES->addTab(almacenesPage, "ALMACENES");
    PAGES->addTab(productosPage, "PRODUCTOS");

    auto* filters = new QGridLayout;
    filters->addWidget(new QLabel("MARCA"), 0, 0);
    filters->addWidget(CBMARCA, 0, 1);
    filters->addWidget(new QLabel("LÍNEA"), 1, 0);
    filters->addWidget(CBLINEA, 1, 1);
    filters->addWidget(new QLabel("CALIFICACION"), 2, 0);
    filters->addWidget(CBCALIFICACION, 2, 1);
    filters->addWidget(CLBALMACENES, 0, 2, 3, 1);
    auto* status = new QVBoxLayout;
    status->addWidget(new QLabel("STATUS"));
    status->addWidget(RBCANCELADAS);
    status->addWidget(RBACTIVAS);
    filters->addLayout(status, 0, 3, 3, 1);
    filters->addWidget(BBUSCAR, 0, 4);
    filters->addWidget(CHBEXPORTAR, 1, 4);
    filters->addWidget(CHBTICKET, 1, 5);
    filters->addWidget(CHBINACTIVOS, 2, 5);
    filters->addWidget(BIMPRIMIR, 2, 4);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(PAGES, 1);

    // The grid gets its rows here and no other method runs this query again, so its figures are
    // those of the moment the window was opened.
    TINVENTARIO_DAO::EXISTENCIA_X_ALMACEN(dm.CIA, *conn_, warehousesQuery_);
    warehouses_->setQuery(&warehousesQuery_);

    // Ties a signal to a method of the window. The sender is a template parameter because buttons
    // and line edits have signals of different classes. Every action runs inside ui::guarded,
    // since Qt does not support an exception leaving a slot.
    const auto act = [this](auto* sender, auto signal, void (TFinventario::*action)()) {
        connect(sender, signal, this, [this, action] { ui::guarded(this, [this, action] { (this->*action)(); }); });
    };
    act(BBUSCAR, &QPushButton::clicked, &TFinventario::BUSCAR);
    act(EDCB, &QLineEdit::returnPressed, &TFinventario::BUSCAR_PRODUCTO);
    act(BBUSCAR_PROD, &QToolButton::clicked, &TFinventario::BUSCAR_PRODUCTO);
    act(BIMPRIMIR, &QPushButton::clicked, &TFinventario::IMPRIMIR);
}

TFinventario::~TFinventario()
{
    // The models are children of the window, and Qt deletes children after the members, the
    // queries among them, are gone. Releasing first keeps a model from holding a query that no
    // longer exists, and it must also come before the connection is closed.
    warehouses_->releaseQuery();
    products_->releaseQuery();
    productStock_->releaseQuery();
    if (conn_ && conn_->DB_)
        TCON_DB::CLOSE_CONN(conn_.get());
}

// Takes the keys from the item data, in list order: with 1 and 3 checked the result is "1","3"
// with the quotes included. With nothing checked it is an empty string, which the callers pass on
// as it is.
QString TFinventario::almacenes() const
{
    QStringList keys;
    for (int i = 0; i < CLBALMACENES->count(); ++i)
        if (CLBALMACENES->item(i)->checkState() == Qt::Checked)
            keys << "\"" + CLBALMACENES->item(i)->data(Qt::UserRole).toString() + "\"";
    return keys.join(',');
}

// The row is -1 when no cell is current, and the upper bound turns away an index the model no
// longer has: with 3 rows only 0 to 2 pass. An empty result therefore means that no warehouse is
// chosen, which is what BUSCAR tests.
QString TFinventario::almacenActual() const
{
    const int row = DBGALMACENES->currentIndex().row();
    return row < 0 || row >= warehouses_->rowCount() ? QString() : warehouses_->value(row, "ALMACEN").trimmed();
}

QString TFinventario::almacenActualNombre() const
{
    const int row = DBGALMACENES->currentIndex().row();
    return row < 0 || row >= warehouses_->rowCount() ? QString() : warehouses_->value(row, "DESCRIPCION").trimmed();
}

// Works for the first tab only and needs a current row in the warehouse grid; otherwise it leaves
// without a message. The warehouses checked in the list play no part here, they belong to the
// product tab.
void TFinventario::BUSCAR()
{
    if (PAGES->currentIndex() != 0 || almacenActual().isEmpty())
        return;
    // The model is still reading productsQuery_ from the previous search, and the next call fills
    // that same object again.
    products_->releaseQuery();
    TINVENTARIO_DAO::FIND_INVEN(CBMARCA->currentData().toString(), CBLINEA->currentData().toString(),
                                almacenActual(), *conn_, productsQuery_, RBACTIVAS->isChecked() ? 1 : 0);
    products_->setQuery(&productsQuery_);
}

void TFinventario::BUSCAR_PRODUCTO()
{
    EDCB->clear();
    TDMod& dm = TDMod::current();
    // The search leaves its choice in this shared record. Emptying it first makes a closed search
    // recognisable; otherwise the product of an earlier search would pass for a new choice.
    dm.MATERIA_SEL = TMATERIA();
    {
        TFindmaterial search(this);
        search.exec();
    }
    // Nothing was chosen: the product shown and its stock stay as they were, and only the bar code
    // box has been emptied.
    if (dm.MATERIA_SEL.CVE_ALM.trimmed().isEmpty())
        return;
    setProducto(dm.MATERIA_SEL.MATERIAL.trimmed(), dm.MATERIA_SEL.NOMBRE.trimmed(), dm.MATERIA_SEL.COD_BAR.trimmed());
}

// material_ has to be set before showProduct, which reads the key from there and not from the
// boxes. The bar code box counts too, because IMPRIMIR hands the product to the report only while
// that box has text.
void TFinventario::setProducto(const QString& clave, const QString& nombre, const QString& cb)
{
    material_ = clave;
    EDIDPRODUCTO->setText(clave);
    EDNOMBRE->setText(nombre);
    EDCB->setText(cb);
    showProduct();
}

void TFinventario::showProduct()
{
    productStock_->releaseQuery();
    TINVENTARIO_DAO::FIND_PROD_ALL_ALMACENES(CBCALIFICACION->currentData().toString(),
                                             CBMARCA->currentData().toString(), CBLINEA->currentData().toString(),
                                             material_, almacenes(), *conn_, productStockQuery_);
    // One row per warehouse at most: the sum reads them all.
    double total = 0;
    for (; !productStockQuery_.eof(); productStockQuery_.next())
        total += productStockQuery_.field("FINAL").asDouble();
    // The sum has left the query at its end, so it goes back to the first row before the model
    // takes it over.
    productStockQuery_.first();
    productStock_->setQuery(&productStockQuery_);
    STTOTAL->setText(formatFloat("###,###,###.0", total));
}

// Ends in one of four ways: the product tab gives a report or INVENTARIOxALMACENES.TXT, the
// warehouse tab gives a report or INVENTARIO.TXT. The data record is filled for both tabs before
// they part.
void TFinventario::IMPRIMIR()
{
    TDMod& dm = TDMod::current();
    TDATA_GEN datos;
    datos.VCIA = dm.CIA;
    datos.NOM_CIA = TMANAGER_LIST::FIND_IN_LIST(dm.PARAMS, "NOM_SYS", true);
    datos.ALM = almacenActual();
    datos.ALM_DESCRIPCION = almacenActualNombre();
    datos.DESC_CLAS = CBLINEA->currentText();
    datos.USUARIO = dm.LOGIN;
    // toInt gives 0 when the data of the chosen entry is not a number, an empty text included.
    datos.INDICE_MARCA = CBMARCA->currentData().toInt();
    datos.INDICE_CLAS = CBLINEA->currentData().toInt();
    datos.INDICE_CALI = CBCALIFICACION->currentData().toInt();
    datos.PRODUCTO = EDCB->text().isEmpty() ? QString() : material_;
    // The connection is only lent to the report; the window goes on owning it and closes it in its
    // destructor.
    datos.CONN = conn_.get();
    // Dated by the database server, so the title does not depend on the clock of the workstation.
    const QString titulo = "INVENTARIO AL " + TUTILS_DB::SERVER_DATETIME(*conn_).date().toString("dd/MM/yyyy");
    const bool productos = PAGES->currentIndex() == 1;
    if (productos) {
        datos.ALMACENES = almacenes();
        if (!CHBEXPORTAR->isChecked()) {
            TLOAD_REPORT().CHOOSE_SIMPLE_REPORT("TFQRINVPRODXALM", 0, datos);
            return;
        }
        // The export walks a query of its own, so the one behind the grid keeps its position and
        // its rows.
        db::Query q;
        TINVENTARIO_DAO::FIND_PROD_ALL_ALMACENES(CBCALIFICACION->currentData().toString(),
                                                 CBMARCA->currentData().toString(), CBLINEA->currentData().toString(),
                                                 material_, almacenes(), *conn_, q);
        TFile::EXPORT_FILE(dm.PARAMS, "INVENTARIOxALMACENES.TXT", titulo, q);
        return;
    }
    if (CHBEXPORTAR->isChecked()) {
        db::Query q;
        TINVENTARIO_DAO::INVEN_DET_FIRST_MATERIA(RBACTIVAS->isChecked() ? 1 : 0, CBMARCA->currentData().toString(),
                                                 CBLINEA->currentData().toString(), almacenActual(), *conn_, q);
        TFile::EXPORT_FILE(dm.PARAMS, "INVENTARIO.TXT", titulo, q);
        return;
    }
    datos.STATUS = RBACTIVAS->isChecked() ? 1 : 0;
    // The ticket box matters only here: the product tab and both exports have returned before it
    // is read.
    TLOAD_REPORT().CHOOSE_SIMPLE_REPORT(CHBTICKET->isChecked() ? "TFQRINVENTICKET" : "TFQRINVEN", 0, datos);
}
