#include "inventory/ui/TFCAP_CAJA.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/TGridModel.h"
#include "inventory/data/TCAJASDAO.h"
#include "platform/base/AppError.h"
#include "platform/ui/UiMessages.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

TFCAP_CAJA::TFCAP_CAJA(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("CAPTURA DE CAJA DIRECTA");
    TDMod& dm = TDMod::current();
    dm.CAJAG.MATERIAL.clear();
    conn_ = dm.newConnection();

    auto* layout = new QVBoxLayout(this);
    auto* grids = new QHBoxLayout;
    layout->addLayout(grids, 1);
    warehouses_ = new TGridModel(this);
    warehouses_->setColumns({{"CLAVE", "CLAVE ALMACEN", 60, {}}, {"DESCRIPCION", "NOMBRE DEL ALMACEN", 180, {}}});
    DBGALMACEN = new QTableView;
    TGridModel::setUp(DBGALMACEN, warehouses_, false);
    grids->addWidget(DBGALMACEN, 2);
    products_ = new TGridModel(this);
    products_->setColumns({{"MATERIAL", "CVE", 70, {}}, {"NOMBRE", "NOMBRE DEL PRODUCTO", 260, {}}});
    DBGPRODUCTOS = new QTableView;
    TGridModel::setUp(DBGPRODUCTOS, products_, false);
    grids->addWidget(DBGPRODUCTOS, 3);

    auto* form = new QFormLayout;
    layout->addLayout(form);
    LALMACEN = new QLabel;
    LPRODUCTO = new QLabel;
    EDCANTIDAD = new QLineEdit;
    EDCAJAS = new QLineEdit("1");
    EDCAJAS->setMaxLength(3);
    form->addRow("ALMACEN", LALMACEN);
    form->addRow("PRODUCTO", LPRODUCTO);
    form->addRow("CANTIDAD", EDCANTIDAD);
    form->addRow("CAJAS", EDCAJAS);
    BGUARDAR = new QPushButton("GUARDAR");
    layout->addWidget(BGUARDAR, 0, Qt::AlignRight);

    // A warehouse of type "S" only captures into itself.
    conn_->SET_PROPERTIES(warehouseQuery_);
    const bool ownOnly = !dm.ALMACEN.GET_ALM().isEmpty() && [&] {
        db::Query q;
        conn_->SET_PROPERTIES(q);
        q.setSQL("SELECT TIPO FROM ALMACEN WHERE CIA=:VCIA AND CLAVE=:VCLAVE");
        q.bind("VCIA", dm.CIA).bind("VCLAVE", dm.ALMACEN.GET_ALM());
        q.open();
        return !q.eof() && q.field("TIPO").asString().trimmed() == "S";
    }();
    warehouseQuery_.setSQL(QString("SELECT A.clave,A.descripcion FROM   ALMACEN A   WHERE A.cia=:VCIA ")
                           + (ownOnly ? " and a.clave=:vclave" : "") + " ORDER BY A.ubicacion DESC,A.descripcion");
    warehouseQuery_.bind("VCIA", dm.CIA);
    if (ownOnly)
        warehouseQuery_.bind("VCLAVE", dm.ALMACEN.GET_ALM());
    warehouseQuery_.open();
    warehouses_->setQuery(&warehouseQuery_);
    conn_->SET_PROPERTIES(productQuery_);
    productQuery_.setSQL("SELECT m.material, M.nombre FROM  materia M  WHERE  M.cia=:VCIA ORDER BY M.nombre");
    productQuery_.bind("VCIA", dm.CIA);
    productQuery_.open();
    products_->setQuery(&productQuery_);

    for (QTableView* v : {DBGALMACEN, DBGPRODUCTOS})
        connect(v->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { showChoice(); });
    connect(BGUARDAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { GUARDAR(); }); });
    if (warehouses_->rowCount() > 0)
        DBGALMACEN->selectRow(0);
}

TFCAP_CAJA::~TFCAP_CAJA()
{
    warehouses_->releaseQuery();
    products_->releaseQuery();
    if (conn_ && conn_->DB_)
        TCON_DB::CLOSE_CONN(conn_.get());
}

void TFCAP_CAJA::onlyWarehouse(const QString& clave)
{
    warehouses_->releaseQuery();
    warehouseQuery_.close();
    warehouseQuery_.setSQL("SELECT A.clave,A.descripcion FROM   ALMACEN A   WHERE A.cia=:VCIA AND A.CLAVE=:VCLAVE ORDER "
                           "BY A.ubicacion DESC,A.descripcion");
    warehouseQuery_.bind("VCIA", TDMod::current().CIA).bind("VCLAVE", clave.trimmed());
    warehouseQuery_.open();
    warehouses_->setQuery(&warehouseQuery_);
    if (warehouses_->rowCount() > 0)
        DBGALMACEN->selectRow(0);
    EDCAJAS->setText("1");
    EDCAJAS->setReadOnly(true);
}

int TFCAP_CAJA::currentRow(QTableView* view) const { return view->currentIndex().row(); }

void TFCAP_CAJA::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    move(x(), 140);
    ui::guarded(this, [this] {
        const QString last = TDMod::current().CAJAG_ULTIMO_PRODUCTO;
        const int row = last.isEmpty() ? -1 : products_->findRow("MATERIAL", last);
        if (row >= 0)
            DBGPRODUCTOS->selectRow(row);
    });
    EDCANTIDAD->setFocus();
}

void TFCAP_CAJA::showChoice()
{
    const int w = currentRow(DBGALMACEN);
    const int p = currentRow(DBGPRODUCTOS);
    LALMACEN->setText(w >= 0 ? warehouses_->value(w, "DESCRIPCION") : QString());
    LPRODUCTO->setText(p >= 0 ? products_->value(p, "MATERIAL") : QString());
}

void TFCAP_CAJA::GUARDAR()
{
    if (EDCANTIDAD->text().trimmed().isEmpty()) {
        accept();
        return;
    }
    const int w = currentRow(DBGALMACEN);
    const int p = currentRow(DBGPRODUCTOS);
    if (w < 0 || p < 0)
        throw AppError("SELECCIONAR ALMACEN Y PRODUCTO");
    const double quantity = sysfmt::toFloatOrRaise(EDCANTIDAD->text().trimmed());
    const int boxes = sysfmt::toIntOrRaise(EDCAJAS->text().trimmed());
    const int numero = TCAJASDAO::NUM_CAJA(*conn_) + 1;
    TDMod& dm = TDMod::current();
    TCAJAG& box = dm.CAJAG;
    box.PESO = quantity;
    box.CVE_PRODUCTO = products_->value(p, "MATERIAL");
    box.NOM_PRODUCTO = products_->value(p, "NOMBRE");
    box.ALMACEN = warehouses_->value(w, "CLAVE");
    box.MATERIAL = "0";
    box.COMPLETA = boxes;
    box.CAJA = QString::number(numero);
    box.FECHA = numero;
    dm.CAJAG_ULTIMO_PRODUCTO = box.CVE_PRODUCTO;
    accept();
}
