#include "inventory/ui/RouteCatalogs.h"
#include "core/ui/grid/DbNavigator.h"
#include "core/ui/grid/EditGridModel.h"

namespace {

const QStringList kVehicleFields = {"ID_VEHICULO",   "ALIAS_UNIDAD",    "MARCA",       "MODELO",
                                    "ANIO",          "PLACAS",          "STATUS",      "IDPERMISOSCT",
                                    "NUMPERMISOSCT", "IDCONFVEHICULAR", "ASEGURADORA", "POLIZASEGURO"};
const QStringList kEmployeeFields = {"ID_EMPLEADO", "NOMBRES", "APELLIDOS", "ALIAS_EMP",  "PUESTO",
                                     "TELEFONO",    "RFC_EMP", "LICENCIA",  "TIPO_FIGURA"};

}  // namespace

TFVEHICULOS::TFVEHICULOS(QWidget* parent)
        : CatalogGridScreen(
            "VEHICULOS", {"SELECT * FROM VEHICULO ORDER BY ID_VEHICULO", "VEHICULO", {"ID_VEHICULO"}, kVehicleFields},
            plainColumns(kVehicleFields), DbNavigator::All, parent)
{
    openRows();
}

TFEMPLEADO::TFEMPLEADO(QWidget* parent)
        : CatalogGridScreen(
            "EMPLEADOS", {"SELECT * FROM EMPLEADO ORDER BY ID_EMPLEADO", "EMPLEADO", {"ID_EMPLEADO"}, kEmployeeFields},
            plainColumns({"ID_EMPLEADO", "NOMBRES", "APELLIDOS", "ALIAS_EMP", "RFC_EMP", "LICENCIA", "TIPO_FIGURA"}),
            DbNavigator::All, parent)
{
    openRows();
}
