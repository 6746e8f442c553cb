/*
 * Edits how many permissions each till has, on one page for deleting lines and one for cancelling
 * sales. Each Page pairs its TillPermissionCounts with the table model that shows them. The
 * counters are the source: a double click changes them in memory, the table is filled from them,
 * and guardar() writes them through the shared TPERMISOSXPV object.
 */
#include "sales/ui/TFPermisosxPV.h"
#include "core/rules/TDMod.h"
#include "platform/ui/UiMessages.h"
#include "sales/data/TPERMISOSXPV.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString kModule = "TFVENTASGRAL";

TDMod& dataModule()
{
    if (!TDMod::instance())
        throw AppError("No hay modulo de datos");
    return *TDMod::instance();
}

// The form owns the model through its parent; the view has no parent until it is added to the
// tabs.
QTableView* grid(QStandardItemModel* model)
{
    model->setHorizontalHeaderLabels({" CAJA ", " PERMISOS "});
    auto* view = new QTableView;
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    view->setColumnWidth(0, 220);
    view->horizontalHeader()->setStretchLastSection(true);
    return view;
}

}  // namespace

TFPermisosxPV::TFPermisosxPV(QWidget* parent)
        : Tfwingen2(parent), delete_{TillPermissionCounts('B', kModule), new QStandardItemModel(0, 2, this)},
          cancel_{TillPermissionCounts('D', kModule), new QStandardItemModel(0, 2, this)}
{
    setWindowTitle("PERMISOS A PUNTOS DE VENTA");
    const TDMod& dmod = dataModule();
    // Must exist before the actualizar() call at the end of the constructor, which loads both
    // pages through it.
    dao_ = std::make_unique<TPERMISOSXPV>(dmod.DBZUVA.databaseName, dmod.DBZUVA.params.value(0),
                                          dmod.DBZUVA.params.value(1));

    auto* layout = new QVBoxLayout(this);
    PAGES = new QTabWidget;
    SGBORRAR = grid(delete_.model);
    SGCANCELAR = grid(cancel_.model);
    PAGES->addTab(SGBORRAR, "BORRAR REGISTRO");
    PAGES->addTab(SGCANCELAR, "CANCELACION VENTA");
    layout->addWidget(PAGES);

    auto* bottom = new QHBoxLayout;
    auto* cambio = new QGroupBox("CAMBIO");
    auto* choices = new QHBoxLayout(cambio);
    RBAUMENTAR = new QRadioButton("AUMENTAR");
    RBDISMINUIR = new QRadioButton("DISMINUIR");
    RBAUMENTAR->setChecked(true);
    choices->addWidget(RBAUMENTAR);
    choices->addWidget(RBDISMINUIR);
    bottom->addWidget(cambio);
    bottom->addStretch();
    BBACTUALIZAR = new QPushButton("Actualizar");
    BBGUARDAR = new QPushButton("GUARDAR (F12)");
    bottom->addWidget(BBACTUALIZAR);
    bottom->addWidget(BBGUARDAR);
    layout->addLayout(bottom);
    resize(520, 420);

    connect(SGBORRAR, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { change(delete_, i.row()); });
    connect(SGCANCELAR, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { change(cancel_, i.row()); });
    connect(BBACTUALIZAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { actualizar(); }); });
    connect(BBGUARDAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { guardar(); }); });
    // Runs unguarded, so an error while loading leaves the constructor and reaches whoever is
    // opening the form.
    actualizar();
}

TFPermisosxPV::~TFPermisosxPV() = default;

void TFPermisosxPV::actualizar()
{
    // Both loads come before both fills, so if either load throws, the tables keep their present
    // rows.
    delete_.counts.load(*dao_);
    cancel_.counts.load(*dao_);
    fill(delete_);
    fill(cancel_);
}

void TFPermisosxPV::guardar()
{
    // Each page's counters reload once saved; a failure leaves what was written before it.
    delete_.counts.save(*dao_);
    cancel_.counts.save(*dao_);
    fill(delete_);
    fill(cancel_);
    ui::info("Datos guardados", this);
}

void TFPermisosxPV::fill(Page& page)
{
    // Rows are rebuilt in the order of counts.rows(), which lets change() use a table row as the
    // index of a counter.
    page.model->removeRows(0, page.model->rowCount());
    for (const TillPermissionCounts::Row& row : page.counts.rows())
        page.model->appendRow({new QStandardItem(row.till), new QStandardItem(QString::number(row.current))});
}

void TFPermisosxPV::change(Page& page, int row)
{
    // One double click is one step, up or down by the radio button chosen. Nothing reaches the
    // database until guardar().
    page.counts.change(row, RBDISMINUIR->isChecked() ? -1 : +1);
    // The cell shows the counter read back after the step and not a sum made here, so the table
    // follows whatever change() did. The range check keeps a row such as -1 from being indexed.
    if (row >= 0 && row < page.counts.rows().size())
        page.model->item(row, 1)->setText(QString::number(page.counts.rows()[row].current));
}

bool TFPermisosxPV::event(QEvent* event)
{
    // Coming back to the window reads the counters again; the event still goes on to the base
    // class.
    if (event->type() == QEvent::WindowActivate)
        ui::guarded(this, [this] { actualizar(); });
    return Tfwingen2::event(event);
}

void TFPermisosxPV::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F12)
        ui::guarded(this, [this] { guardar(); });
    else
        Tfwingen2::keyPressEvent(event);
}
