#include "inventory/data/TMOV_DIRECTOS.h"
#include "core/base/Rounding.h"
#include "platform/base/AppError.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

TMOV_DIRECTOS::TMOV_DIRECTOS() = default;
TMOV_DIRECTOS::~TMOV_DIRECTOS() = default;

double TMOV_DIRECTOS::baseQuantity(double quantity, double factor)
{
    // MOVALM.CANTIDAD keeps 3 decimals whatever the factor, so the quantity is rounded here,
    // the way the unit prices that divide by it must see it.
    return roundBankers(factor > 0 ? quantity * factor : quantity, 3);
}

double TMOV_DIRECTOS::unitPrice(double amount, double baseQuantity)
{
    return baseQuantity > 0 ? roundBankers(amount / baseQuantity, 4) : amount;
}

void TMOV_DIRECTOS::INS_ALMACEN(db::Database* DB, db::Transaction* TR)
{
    try {
        if (!call_ || call_->database() != DB || call_->transaction() != TR) {
            call_ = std::make_unique<db::Query>(DB, TR);
            call_->setSQL("EXECUTE PROCEDURE INS_MOVALM2 (:CIA, :ALMACEN, :MATERIAL, :FECHA, :VCTRL, :STATUS, "
                          ":CANTIDAD, :ORDEN, :OBSERV, :VALE, :VCAM_OR, :VCAM_DEST, :VUNI, :VALM_MOV, :VP_COMPRA, "
                          ":VP_VENTA, :VPROV, :VCVE_UNIDAD, :VFACTURA)");
        }
        ++CONT;
        const QString key = VMAT.trimmed();
        EXISTE = MAPA.contains(key);
        if (!EXISTE)
            MAPA.insert(key, key);

        const double quantity = baseQuantity(VCANTIDAD, VFAC_CONV);
        if (VOBSERV.size() > 20)
            VOBSERV.truncate(20);
        if (!VFECHA.isValid())
            throw AppError("Fecha del movimiento no valida");

        call_->bind("CIA", int(VCIA))
            .bind("ALMACEN", VALMACEN)
            .bind("MATERIAL", VMAT)
            .bind("FECHA", VFECHA)
            .bind("VCTRL", int(VCTRL))
            .bind("STATUS", int(VSTATUS))
            .bind("CANTIDAD", quantity)
            .bind("ORDEN", double(VORDEN))
            .bind("OBSERV", VOBSERV)
            .bind("VALE", VVALE)
            .bind("VCAM_OR", VCAM_OR)
            .bind("VCAM_DEST", VCAM_DEST)
            .bind("VUNI", double(VUNI))
            .bind("VALM_MOV", VALMACEN)
            .bind("VP_COMPRA", unitPrice(VP_COMPRA, quantity))
            .bind("VP_VENTA", unitPrice(VP_VENTA, quantity))
            .bind("VPROV", VPROVEEDOR)
            .bind("VCVE_UNIDAD", int(VCVE_UNIDAD))
            .bind("VFACTURA", VFACTURA);
        call_->exec();
        VNEW_FECHA = VFECHA;
    } catch (const std::exception& e) {
        db::raiseAs(" TMOV_ALMACEN.INS_ALMACEN: Error en proceso inventarios " + errorText(e), e);
    }
}
