/*
 * Shows twelve months of stock for one year, four figures a month, in a grid and writes the same
 * data to a text file. Search and export share one helper that reads the filters afresh when it
 * runs, so an export follows what the filters say now, not the rows on screen. The search uses the
 * member query that the grid model reads from, while the export opens a local one and leaves the
 * grid alone.
 */
#include "inventory/ui/TFCINVXMES.h"
#include "core/base/TCON_DB.h"
#include "core/base/TFile.h"
#include "core/rules/TDMod.h"
#include "core/ui/TGridModel.h"
#include "inventory/data/TINVENTARIO_DAO.h"
#include "platform/ui/UiMessages.h"
#include "reports/print/EmptyPrint.h"
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

TFCINVXMES::TFCINVXMES(QWidget* parent) : TFFILTROS(parent)
{
    setWindowTitle("INVENTARIO X MES");
    EDANIO = new QLineEdit("2014");
    EDANIO->setMaximumWidth(70);
    RBINACTIVOS = new QRadioButton("INACTIVOS");
    RBACTIVOS = new QRadioButton("ACTIVOS");
    RBAMBOS = new QRadioButton("AMBOS");
    RBINACTIVOS->setChecked(true);
    BBUSCAR = new QPushButton("BUSCAR");
    CHBEXPORTAR = new QCheckBox("Exportar");
    BIMPRIMIR = new QPushButton("Imprimir");

    meses_ = new TGridModel(this);
    QList<TGridModel::Column> columns{{"PRODUCTO", "CLAVE PRODUCTO", 70, {}}, {"NOMBRE", "NOMBRE DEL PRODUCTO", 220, {}}};
    // Each month's four columns: "ENE INICIAL", "ENE ENTRADAS", "ENE SALIDAS", "ENE FINAL", ...
    const char* const months[] = {"ENE", "FEB", "MAR", "ABR", "MAY", "JUN", "JUL", "AGO", "SEP", "OCT", "NOV", "DIC"};
    const std::pair<const char*, const char*> parts[] = {
        {"INICIO", "INICIAL"}, {"ENTRADAS", "ENTRADAS"}, {"SALIDAS", "SALIDAS"}, {"TOTAL", "FINAL"}};
    // The names must match the fields of the query, month padded to two digits: m = 1 gives
    // M_01_INICIO, captioned "ENE INICIAL", and m = 12 ends with M_12_TOTAL, "DIC FINAL". With the
    // two product columns that makes 2 + 12 * 4 = 50.
    for (int m = 1; m <= 12; ++m) {
        const QString mm = QString::number(m).rightJustified(2, '0');
        for (const auto& [part, caption] : parts)
            columns.append({"M_" + mm + "_" + part, QString(months[m - 1]) + " " + caption, 90, {}});
    }
    meses_->setColumns(columns);
    DBGrid1 = new QTableView;
    TGridModel::setUp(DBGrid1, meses_, false);
    DBGrid1->setSortingEnabled(false);

    auto* tools = new QHBoxLayout;
    tools->addWidget(new QLabel("AÑO"));
    tools->addWidget(EDANIO);
    tools->addWidget(new QLabel("STATUS"));
    tools->addWidget(RBINACTIVOS);
    tools->addWidget(RBACTIVOS);
    tools->addWidget(RBAMBOS);
    tools->addWidget(BBUSCAR);
    tools->addStretch();
    tools->addWidget(CHBEXPORTAR);
    tools->addWidget(BIMPRIMIR);
    body_->addLayout(tools);
    body_->addWidget(DBGrid1, 1);

    connect(BBUSCAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { BUSCAR(); }); });
    connect(BIMPRIMIR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { IMPRIMIR(); }); });
}

TFCINVXMES::~TFCINVXMES()
{
    // The model holds the address of query_, and as a child object it is deleted after the
    // members, so it has to let go here.
    meses_->releaseQuery();
}

int TFCINVXMES::status() const
{
    return RBAMBOS->isChecked() ? 2 : RBACTIVOS->isChecked() ? 1 : 0;
}

void TFCINVXMES::open(db::Query& q)
{
    // A year that is not a number reaches the query as 0, because toInt does not fail.
    TINVENTARIO_DAO::FIND_INVENXMES(status(), EDANIO->text().trimmed().toInt(), marca(), clasificacion(),
                                    TDMod::current().ALMACEN.GET_ALM(), producto(), conn(), q);
}

void TFCINVXMES::BUSCAR()
{
    // The grid must drop query_ before the same object is opened again.
    meses_->releaseQuery();
    open(query_);
    meses_->setQuery(&query_);
}

void TFCINVXMES::IMPRIMIR()
{
    if (!CHBEXPORTAR->isChecked())
        return;
    db::Query q;
    open(q);
    if (q.eof()) {
        ui::info(kNoDataToPrint, this);
        return;
    }
    TFile::EXPORT_FILE(TDMod::current().PARAMS, "INVENTARIOXMES.TXT", "INVENTARIO X MES " + EDANIO->text(), q);
}
