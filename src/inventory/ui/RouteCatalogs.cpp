#include "inventory/ui/RouteCatalogs.h"
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/grid/DbNavigator.h"
#include "core/ui/grid/EditGridModel.h"
#include "platform/ui/UiMessages.h"
#include <QCloseEvent>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

namespace {

QList<EditGridColumn> columnsOf(const QStringList& fields)
{
    QList<EditGridColumn> columns;
    for (const QString& field : fields)
        columns.append({field, field, {}, {}, {}});
    return columns;
}

const QStringList kVehicleFields = {"ID_VEHICULO",  "ALIAS_UNIDAD",  "MARCA",           "MODELO",
                                    "ANIO",         "PLACAS",        "STATUS",          "IDPERMISOSCT",
                                    "NUMPERMISOSCT", "IDCONFVEHICULAR", "ASEGURADORA",  "POLIZASEGURO"};
const QStringList kEmployeeFields = {"ID_EMPLEADO", "NOMBRES",  "APELLIDOS",   "ALIAS_EMP", "PUESTO",
                                     "TELEFONO",    "RFC_EMP",  "LICENCIA",    "TIPO_FIGURA"};

}  // namespace

RouteCatalogScreen::RouteCatalogScreen(const QString& caption, const EditGridSource& source,
                                       const QList<EditGridColumn>& columns, QWidget* parent)
        : Tfwingen2(parent)
{
    setWindowTitle(caption);
    conn_ = TDMod::current().newConnection();
    rows_ = new EditGridModel(this);
    rows_->setConnection(conn_.get());
    rows_->setSource(source);
    rows_->setColumns(columns);

    auto* layout = new QVBoxLayout(this);
    nav_ = new DbNavigator(rows_, DbNavigator::All, this);
    layout->addWidget(nav_);
    grid_ = new QTableView;
    grid_->setModel(rows_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->verticalHeader()->hide();
    layout->addWidget(grid_, 1);

    connect(rows_, &EditGridModel::errorRaised, this,
            [this](const QString& m, const QString& detail) { ui::show(ui::Kind::Error, m, this, detail); });
    connect(rows_, &EditGridModel::currentRowChanged, this, [this](int row) {
        if (row >= 0 && grid_->currentIndex().row() != row)
            grid_->setCurrentIndex(rows_->index(row, qMax(0, grid_->currentIndex().column())));
    });
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& i) { ui::guarded(this, [&] { rows_->setCurrentRow(i.row()); }); });

    resize(900, 480);
    rows_->open();
    grid_->resizeColumnsToContents();
}

RouteCatalogScreen::~RouteCatalogScreen() = default;

void RouteCatalogScreen::closeEvent(QCloseEvent* event)
{
    ui::guarded(this, [this] {
        if (conn_->DB_) {
            rows_->post();
            TCON_DB::COMMIT(conn_.get(), true);
        }
    });
    if (rows_->isEditing()) {
        event->ignore();
        return;
    }
    Tfwingen2::closeEvent(event);
}

TFVEHICULOS::TFVEHICULOS(QWidget* parent)
        : RouteCatalogScreen("VEHICULOS",
                             {"SELECT * FROM VEHICULO ORDER BY ID_VEHICULO", "VEHICULO", {"ID_VEHICULO"},
                              kVehicleFields},
                             columnsOf(kVehicleFields), parent)
{
}

TFEMPLEADO::TFEMPLEADO(QWidget* parent)
        : RouteCatalogScreen("EMPLEADOS",
                             {"SELECT * FROM EMPLEADO ORDER BY ID_EMPLEADO", "EMPLEADO", {"ID_EMPLEADO"},
                              kEmployeeFields},
                             columnsOf({"ID_EMPLEADO", "NOMBRES", "APELLIDOS", "ALIAS_EMP", "RFC_EMP", "LICENCIA",
                                        "TIPO_FIGURA"}),
                             parent)
{
}
