/*
 * Values the stock in two ways on one screen. The constructor runs the catalog price valuation at
 * once, filling the upper grid from query_ and its totals from a separate call. The PEPS valuation
 * waits for PROCESAR_PEPS, which keeps its result in ultimo_, copies it as text rows into the
 * lower grid and adds up the totals. EXPORT writes ultimo_, so it depends on a processing having
 * finished, and its button stays disabled until then.
 */
#include "inventory/ui/TFINVENTARIO_COSTO.h"
#include "core/base/FormatFloat.h"
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/TGridModel.h"
#include "inventory/data/TINVENTARIO_DAO.h"
#include "inventory/rules/TINV_BUSS.h"
#include "platform/ui/UiMessages.h"
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TFINVENTARIO_COSTO::TFINVENTARIO_COSTO(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("INVERSION INVENTARIO");
    TDMod& dm = TDMod::current();
    conn_ = dm.newConnection();
    // The same warehouse list goes to the grid query and to the totals below, so both are asked
    // for the same warehouses.
    const QString almacenes = TINV_BUSS::ALMACENES_VALUADOS(dm.ALMACEN.GET_ALM(), *conn_);

    inversion_ = new TGridModel(this);
    inversion_->setColumns({{"NOMBRE", "PRODUCTO", 260, {}},
                            {"DESC_UNIDAD", "UNIDAD", 90, {}},
                            {"EXISTENCIAS", "EXISTENCIA", 90, MASK_GRID},
                            {"PRECIO", "PRECIO VENTA", 90, MASK_GRID},
                            {"TOTAL", "TOTAL VENTA", 100, MASK_GRID},
                            {"PRECIO_COMPRA", "PRECIO COMPRA", 100, MASK_GRID},
                            {"TOTAL_COMPRA", "TOTAL COMPRA", 100, MASK_GRID}});
    DBGrid1 = new QTableView;
    TGridModel::setUp(DBGrid1, inversion_, false);
    DBGrid1->setSortingEnabled(false);
    TINVENTARIO_DAO::TOTAL_VENTA_INVENTARIO(dm.CIA, almacenes, *conn_, query_);
    inversion_->setQuery(&query_);
    const TINVENTARIO_DAO::TotalesVenta totales = TINVENTARIO_DAO::TOTALES_VENTA_INVENTARIO(almacenes, *conn_);
    STTOTAL = new QLabel(formatFloat(MASK_TOTAL, totales.TOTAL));
    STTOTAL_COMPRA = new QLabel(formatFloat(MASK_TOTAL, totales.TOTAL_COMPRA));
    // Margin is sale value less cost: 1500.00 against 1100.00 shows 400.00, and a cost above the
    // sale value gives a negative figure.
    STGANANCIA = new QLabel(formatFloat(MASK_TOTAL, totales.TOTAL - totales.TOTAL_COMPRA));

    BPROCESAR = new QPushButton("Procesar PEPS");
    BEXPORT = new QPushButton("EXPORT");
    // Enabled by PROCESAR_PEPS, because before that ultimo_ is empty and there is no valuation to
    // write.
    BEXPORT->setEnabled(false);
    peps_ = new TGridModel(this);
    peps_->setColumns({{"MATERIA", "ID", 80, {}},
                       {"DESCRIPCION_MAT", "DESCRIPCION", 260, {}},
                       {"EXISTENCIA", "EXISTENCIA", 90, {}},
                       {"PRECIO_COMPRA_PROM", "PRECIO C PROM", 100, MASK_PEPS},
                       {"PRECIO_VENTA", "PRECIO VENTA", 100, MASK_PEPS},
                       {"TOTALCOMPRA", "TOTAL COMPRA", 110, MASK_PEPS},
                       {"TOTALVENTA", "TOTAL VENTA", 110, MASK_PEPS}});
    SGPEPS = new QTableView;
    TGridModel::setUp(SGPEPS, peps_, false);
    STTOTAL_PC = new QLabel("0");
    STTOTAL_PV = new QLabel("0");

    auto* totals = new QGridLayout;
    totals->addWidget(new QLabel("TOTAL"), 0, 0);
    totals->addWidget(STTOTAL, 0, 1);
    totals->addWidget(new QLabel("TOTAL COMPRA"), 0, 2);
    totals->addWidget(STTOTAL_COMPRA, 0, 3);
    totals->addWidget(new QLabel("GANANCIA"), 0, 4);
    totals->addWidget(STGANANCIA, 0, 5);
    totals->addWidget(BPROCESAR, 1, 0);
    totals->addWidget(BEXPORT, 1, 1);
    totals->addWidget(new QLabel("TOTAL RPRECIO COMPRA"), 1, 2);
    totals->addWidget(STTOTAL_PC, 1, 3);
    totals->addWidget(new QLabel("TOTAL PRECIO VENTA"), 1, 4);
    totals->addWidget(STTOTAL_PV, 1, 5);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(totals);
    layout->addWidget(SGPEPS, 1);

    connect(BPROCESAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { PROCESAR_PEPS(); }); });
    connect(BEXPORT, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { EXPORT(); }); });
}

TFINVENTARIO_COSTO::~TFINVENTARIO_COSTO()
{
    // inversion_ is released because it reads from query_, which is destroyed before the model.
    // peps_ holds rows set from memory and has no query to release.
    inversion_->releaseQuery();
    if (conn_ && conn_->DB_)
        TCON_DB::CLOSE_CONN(conn_.get());
}

void TFINVENTARIO_COSTO::PROCESAR_PEPS()
{
    // Kept in the member so that the export writes the valuation shown, without computing it
    // again. This run is given the current warehouse, not the list of valued warehouses used for
    // the upper grid. If it throws, the lines below do not run and the previous result stays on
    // screen.
    ultimo_ = TINV_BUSS::PROCESAR_INVENTARIO(*conn_, TDMod::current().ALMACEN.GET_ALM());
    TListMapString rows;
    rows.reserve(ultimo_.size());
    double compra = 0, venta = 0;
    for (const TINVENTARIO_BEAN& b : ultimo_) {
        // The map keys must match the column names given to peps_ in the constructor. Prices and
        // totals are written with six decimals, and the column mask then sets how they are shown.
        rows << TMapString{{"MATERIA", b.MATERIA},
                           {"DESCRIPCION_MAT", b.DESCRIPCION_MAT},
                           {"EXISTENCIA", QString::number(b.EXISTENCIA)},
                           {"PRECIO_COMPRA_PROM", QString::number(b.PRECIO_COMPRA_PROM, 'f', 6)},
                           {"PRECIO_VENTA", QString::number(b.PRECIO_VENTA, 'f', 6)},
                           {"TOTALCOMPRA", QString::number(b.TOTALCOMPRA, 'f', 6)},
                           {"TOTALVENTA", QString::number(b.TOTALVENTA, 'f', 6)}};
        // The sums use the numbers themselves, not the row texts, so rounding to six decimals does
        // not build up: two rows of 10.25 and 4.50 add 14.75.
        compra += b.TOTALCOMPRA;
        venta += b.TOTALVENTA;
    }
    peps_->setRows(rows);
    STTOTAL_PC->setText(formatFloat(MASK_PEPS, compra));
    STTOTAL_PV->setText(formatFloat(MASK_PEPS, venta));
    // Reached after any completed run, even one that returned no products.
    BEXPORT->setEnabled(true);
}

void TFINVENTARIO_COSTO::EXPORT()
{
    // Writes the valuation of the last run; stock moved since then shows up after processing
    // again. The notice below appears if the export returns without throwing.
    TINV_BUSS::EXPORTAR_DATA(TDMod::current().PARAMS, ultimo_);
    ui::info("EXPORTACION TERMINADA", this);
}
