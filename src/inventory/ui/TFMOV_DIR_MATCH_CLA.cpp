/*
 * Compares the products of one count with the catalog, filtered by classification and brand.
 * INIDATA must be called before the dialog is used: it sets the transaction and the borrowed
 * connection and fills both combo boxes. FILTRAR then turns the choices into keys, runs the query
 * and gives it to the grid model. The model reads from query_, so it is made to release the query
 * before that is replaced or destroyed.
 */
#include "inventory/ui/TFMOV_DIR_MATCH_CLA.h"
#include "core/base/TCON_DB.h"
#include "core/data/TCATALOGOSDAO.h"
#include "core/ui/TFWidgetFunctions.h"
#include "core/ui/TGridModel.h"
#include "inventory/data/TINVENTARIO_DAO.h"
#include "platform/base/AppError.h"
#include "platform/ui/UiMessages.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TFMOV_DIR_MATCH_CLA::TFMOV_DIR_MATCH_CLA(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("CONSULTA COINCIDENCIAS CON CATALOGOS");
    resize(760, 520);
    LFOLIO = new QLabel;
    CBCLASIFICACION = new QComboBox;
    CBMARCA = new QComboBox;
    CBCONDICION = new QComboBox;
    // The order is part of the contract: FILTRAR passes the position, 0 for "=" and 1 for "<>",
    // not the text.
    CBCONDICION->addItems({"=", "<>"});
    CHBFALTANTE = new QCheckBox("FALTANTE");
    BFILTRAR = new QPushButton("FILTRAR");
    GRID = new QTableView;
    model_ = new TGridModel(this);
    model_->setColumns({{"CTRL", "RENGLON", 50, {}},
                        {"MATERIAL", "CLAVE PRODUCTO", 90, {}},
                        {"DESCRIP_PROD", "PRODUCTO", 280, {}},
                        {"DESCRIP_UNI", "UNIDAD", 90, {}},
                        {"DESC_CLASIFICACION", "CLASIFICACION", 150, {}}});
    TGridModel::setUp(GRID, model_, false);

    auto* top = new QGridLayout;
    top->addWidget(new QLabel("FOLIO MOVIMIENTO"), 0, 0);
    top->addWidget(LFOLIO, 0, 1);
    top->addWidget(new QLabel("CLASIFICACION"), 1, 0);
    top->addWidget(CBCONDICION, 1, 1);
    top->addWidget(CBCLASIFICACION, 1, 2);
    top->addWidget(new QLabel("MARCA"), 2, 0);
    top->addWidget(CBMARCA, 2, 2);
    top->addWidget(CHBFALTANTE, 3, 0);
    top->addWidget(BFILTRAR, 3, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(GRID, 1);
    connect(BFILTRAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { FILTRAR(); }); });
}

// The model is a child object and outlives the member query_, so it must let go of the query here.
TFMOV_DIR_MATCH_CLA::~TFMOV_DIR_MATCH_CLA()
{
    model_->releaseQuery();
}

// VCON is kept but not owned; it must stay open as long as the dialog is in use.
void TFMOV_DIR_MATCH_CLA::INIDATA(int TRX, TCON_DB* VCON)
{
    trx_ = TRX;
    conn_ = VCON;
    LFOLIO->setText(QString::number(TRX));
    TCATALOGOSDAO catalogs(*conn_);
    clasificaciones_ =
        catalogs.GET_CATALOGO("ID_CLASIFICACION", "DESC_CLASIFICACION", "CLASIFICACION", "DESC_CLASIFICACION");
    marcas_ = catalogs.GET_CATALOGO("CVE_MARCA", "DESCRIPCION", "MARCA", "DESCRIPCION");
    // The entry for every brand goes to the front of the three parallel lists, so that a position
    // means the same brand in each of them and in the combo box. It comes first, so it is also the
    // default.
    marcas_.LIST_CVE.prepend("-1");
    marcas_.LIST_DATO.prepend("TODAS LAS MARCAS");
    marcas_.LISTA_S.prepend("-1=TODAS LAS MARCAS");
    CBCLASIFICACION->clear();
    CBCLASIFICACION->addItems(clasificaciones_.LIST_DATO);
    CBMARCA->clear();
    CBMARCA->addItems(marcas_.LIST_DATO);
}

void TFMOV_DIR_MATCH_CLA::FILTRAR()
{
    // Qt selects the first item when an empty combo box is filled, so this is reached when the
    // catalog gave no classifications or INIDATA was not called.
    if (CBCLASIFICACION->currentIndex() < 0)
        throw AppError("Error No existe clasificación");
    const QString clas =
        TFWidgetFunctions::GET_IDVALUE_OF_STR_LIST_FROM_TCOMBOBOX(CBCLASIFICACION, "CLASIFICACION", clasificaciones_);
    const QString marca = TFWidgetFunctions::GET_IDVALUE_OF_STR_LIST_FROM_TCOMBOBOX(CBMARCA, "MARCA", marcas_);
    // Assigning query_ destroys the old query, so the model has to release it first. If the new
    // query fails, the grid stays empty.
    model_->releaseQuery();
    query_ = std::make_unique<db::Query>();
    TINVENTARIO_DAO::GET_MATCH_MOVDIR_WITH_PARAMS_CAT(CHBFALTANTE->isChecked() ? "1" : "0", trx_, marca,
                                                      clas.trimmed(), CBCONDICION->currentIndex(), *conn_, *query_);
    model_->setQuery(query_.get());
}
