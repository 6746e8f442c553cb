/*
 * Builds the filter controls shared by stock screens and turns the user's choices into catalog
 * keys. The constructor opens a connection, fills both combos from it and lays the filters out at
 * the top of body_, the layout that derived screens extend. A picked material travels from the
 * search dialog through MATERIA_SEL in the data module into material_, which producto() hands out.
 */
#include "inventory/ui/TFFILTROS.h"
#include "core/base/TCON_DB.h"
#include "core/data/TCATALOGOSDAO.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFindmaterial.h"
#include "platform/ui/UiMessages.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFFILTROS::TFFILTROS(QWidget* parent) : Tfwingen2(parent)
{
    conn_ = TDMod::current().newConnection();
    CBMARCA = new QComboBox;
    fillCatalog(CBMARCA, *conn_, "CVE_MARCA", "DESCRIPCION", "MARCA", "CVE_MARCA", "TODAS LAS MARCAS");
    CBCLAS = new QComboBox;
    fillCatalog(CBCLAS, *conn_, "ID_CLASIFICACION", "DESC_CLASIFICACION", "CLASIFICACION", "ID_CLASIFICACION",
                "TODAS LAS CLASIFICACIONES");
    CHBFILTRAR = new QCheckBox("FILTRAR MATERIAL");
    BBUSCAR_MAT = new QPushButton("BUSCAR");
    BBUSCAR_MAT->setEnabled(false);
    EDMATERIAL = new QLineEdit;
    EDMATERIAL->setReadOnly(true);

    auto* filters = new QGridLayout;
    filters->addWidget(new QLabel("MARCA"), 0, 0);
    filters->addWidget(CBMARCA, 0, 1);
    filters->addWidget(new QLabel("CLASIFICACION"), 0, 2);
    filters->addWidget(CBCLAS, 0, 3);
    filters->addWidget(CHBFILTRAR, 1, 0);
    filters->addWidget(BBUSCAR_MAT, 1, 1);
    filters->addWidget(EDMATERIAL, 1, 2, 1, 2);
    body_ = new QVBoxLayout(this);
    body_->addLayout(filters);

    connect(CHBFILTRAR, &QCheckBox::toggled, BBUSCAR_MAT, &QPushButton::setEnabled);
    connect(BBUSCAR_MAT, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { BUSCAR_MATERIAL(); }); });
}

TFFILTROS::~TFFILTROS()
{
    // Derived screens borrow this connection through conn(), so it stays open until their own
    // destructors have run.
    if (conn_ && conn_->DB_)
        TCON_DB::CLOSE_CONN(conn_.get());
}

void TFFILTROS::fillCatalog(QComboBox* combo, TCON_DB& conn, const QString& id, const QString& desc,
                            const QString& table, const QString& orderBy, const QString& first)
{
    const TLIST_DATOS_CVE list = TCATALOGOSDAO(conn).GET_CATALOGO(id, desc, table, orderBy);
    combo->addItem(first, "-1");
    // The two lists are parallel: key i belongs to description i. Using value(i) gives an empty
    // caption if the descriptions run short, while the trimmed key is still stored as item data.
    for (int i = 0; i < list.LIST_CVE.size(); ++i)
        combo->addItem(list.LIST_DATO.value(i), list.LIST_CVE.at(i).trimmed());
    combo->setCurrentIndex(0);
}

QString TFFILTROS::marca() const
{
    return CBMARCA->currentData().toString();
}

QString TFFILTROS::clasificacion() const
{
    return CBCLAS->currentData().toString();
}

QString TFFILTROS::producto()
{
    // Unchecked, the product last picked is forgotten.
    if (!CHBFILTRAR->isChecked())
        material_.clear();
    return material_;
}

void TFFILTROS::BUSCAR_MATERIAL()
{
    TDMod& dm = TDMod::current();
    // Emptied before the search, so that an empty CVE_ALM afterwards means nothing was picked and
    // the earlier pick stays as it was.
    dm.MATERIA_SEL = TMATERIA();
    {
        TFindmaterial search(this);
        search.exec();
    }
    if (dm.MATERIA_SEL.CVE_ALM.trimmed().isEmpty())
        return;
    material_ = dm.MATERIA_SEL.MATERIAL.trimmed();
    EDMATERIAL->setText(dm.MATERIA_SEL.NOMBRE.trimmed());
}
