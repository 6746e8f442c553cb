#include "inventory/ui/RouteCatalogs.h"
#include "core/ui/grid/DbNavigator.h"
#include "core/ui/grid/EditGridModel.h"

namespace {

const QStringList kVehicleFields = {"ID_VEHICULO",   "ALIAS_UNIDAD",    "MARCA",       "MODELO",
                                    "ANIO",          "PLACAS",          "STATUS",      "IDPERMISOSCT",
                                    "NUMPERMISOSCT", "IDCONFVEHICULAR", "ASEGURADORA", "POLIZASEGURO"};
const QStringList kEmployeeFields = {"ID_EMPLEADO", "NOMBRES", "APELLIDOS", "ALIAS_EMP",  "PUESTO",
                                     "TELEFONO",    "RFC_EMP", "LICENCIA",  "TIPO_FIGURA"};
const QHash<QString, QString> kVehicleCaptions{
    {"ID_VEHICULO", "NUM. VEHICULO"},       {"ALIAS_UNIDAD", "ALIAS DE LA UNIDAD"},
    {"MARCA", "MARCA DEL VEHICULO"},        {"MODELO", "MODELO DEL VEHICULO"},
    {"ANIO", "AÑO"},                        {"PLACAS", "NUM. DE PLACAS"},
    {"STATUS", "ESTADO"},                   {"IDPERMISOSCT", "TIPO PERMISO SCT"},
    {"NUMPERMISOSCT", "NUM. PERMISO SCT"},  {"IDCONFVEHICULAR", "CONFIGURACION VEHICULAR"},
    {"ASEGURADORA", "NOMBRE ASEGURADORA"},  {"POLIZASEGURO", "NUM. POLIZA DE SEGURO"}};
const QHash<QString, QString> kEmployeeCaptions{
    {"ID_EMPLEADO", "NUM. EMPLEADO"}, {"NOMBRES", "NOMBRE(S)"},       {"APELLIDOS", "APELLIDOS DEL EMPLEADO"},
    {"ALIAS_EMP", "ALIAS"},           {"RFC_EMP", "R.F.C."},          {"LICENCIA", "NUM. LICENCIA"},
    {"TIPO_FIGURA", "TIPO DE FIGURA"}};

}  // namespace

TFVEHICULOS::TFVEHICULOS(QWidget* parent)
        : CatalogGridScreen(
            "VEHICULOS", {"SELECT * FROM VEHICULO ORDER BY ID_VEHICULO", "VEHICULO", {"ID_VEHICULO"}, kVehicleFields},
            plainColumns(kVehicleFields, kVehicleCaptions), DbNavigator::All, parent)
{
    openRows();
}

TFEMPLEADO::TFEMPLEADO(QWidget* parent)
        : CatalogGridScreen(
            "EMPLEADOS", {"SELECT * FROM EMPLEADO ORDER BY ID_EMPLEADO", "EMPLEADO", {"ID_EMPLEADO"}, kEmployeeFields},
            plainColumns({"ID_EMPLEADO", "NOMBRES", "APELLIDOS", "ALIAS_EMP", "RFC_EMP", "LICENCIA", "TIPO_FIGURA"},
                         kEmployeeCaptions),
            DbNavigator::All, parent)
{
    openRows();
}
