#include "sales/ui/TFSAL_ALMACEN.h"
#include "core/base/TCON_DB.h"
#include "core/records/TDATA_GEN.h"
#include "core/rules/TDMod.h"
#include "platform/base/AppError.h"
#include "platform/ui/UiMessages.h"
#include "reports/print/TLOAD_REPORT.h"
#include "sales/rules/WarehouseExit.h"
#include <QPushButton>

namespace {

TDMod& dataModule()
{
    if (!TDMod::instance())
        throw AppError("No hay modulo de datos");
    return *TDMod::instance();
}

}  // namespace

TFSAL_ALMACEN::TFSAL_ALMACEN(QWidget* parent) : TFVENTASGRAL("TFSAL_ALMACEN", parent)
{
    setWindowTitle("SALIDA DE ALMACEN");
    FormCreate();
}

void TFSAL_ALMACEN::FormCreate()
{
    TFVENTASGRAL::FormCreate();
    Panel7->hide();
    CPOBS->hide();
}

bool TFSAL_ALMACEN::FormShortCut(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_F12 && !(modifiers & Qt::ControlModifier)) {
        if (BBSAVE->isEnabled())
            BBSAVEClick();
        return true;
    }
    return TFVENTASGRAL::FormShortCut(key, modifiers);
}

void TFSAL_ALMACEN::BBSAVEClick()
{
    TDMod& dm = dataModule();
    TFVENTASGRAL::BBSAVEClick();
    const TVENTAGRAL& v = gathered.venta;
    WarehouseExit::Request request;
    request.lines = currentSale(v.VFOL_SAL, v.VCLIENTE);
    request.warehouse = dm.ALMACEN.GET_ALM();
    request.time = saleTime;
    request.userId = v.vIDuser;
    TCON_DB::COMMIT(connection(), false);
    QString warning;
    try {
        warning = WarehouseExit::post(request, {dm.DBZUVA.databaseName, dm.DBZUVA.params});
    } catch (const std::exception& e) {
        throw ui::retold(e, "Error al guardar:");
    }
    TCON_DB::COMMIT(connection(), false);
    flags = SaleLineFlags();
    DES_HABILITAR_VENTA();
    BBPRINT->setEnabled(true);
    if (!warning.isEmpty())
        ui::show(ui::Kind::Warning, warning, this);
}

void TFSAL_ALMACEN::BBPRINTClick()
{
    TDMod& dm = dataModule();
    TMapString settingsCopy = dm.PARAMS;
    TDATA_GEN d;
    d.VCIA = qint16(dm.CIA);
    d.FOL = get_folio_salida();
    d.ALM = dm.ALMACEN.GET_ALM();
    d.ID_CLI = selectedCustomer();
    d.CONN = connection();
    d.PARAMS_S = &settingsCopy;
    const QString answer = TLOAD_REPORT().CHOOSE_SIMPLE_REPORT("TFQRSAL_ALM_PRECIOS", 0, d);
    TCON_DB::COMMIT(connection(), false);
    if (answer != "OK")
        ui::info(answer, this);
}
