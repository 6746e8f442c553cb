#include "sync/rules/TLAUNCH_SERVICES.h"
#include "core/base/TMANAGER_LIST.h"
#include "platform/base/AppError.h"

TLAUNCH_SERVICES::TLAUNCH_SERVICES(const TMapString& PS, TCON_DB&) { TMANAGER_LIST::FIND_IN_LIST(PS, "IDUSER", true); }

bool TLAUNCH_SERVICES::mustSend(const TMapString& PS)
{
    if (TMANAGER_LIST::FIND_IN_LIST_TO_INT(PS, "ID_PV_WS", true) == 0)
        return false;
    if (TMANAGER_LIST::FIND_IN_LIST_TO_INT(PS, "CIA_WEB") == 0)
        throw AppError("Error NO EXISTE RELACION CON CIA WEB");
    return true;
}

// The exchange with the central service itself is not part of this program yet: a point of
// sale configured to send gets an error, never a pretended success.
QStringList TLAUNCH_SERVICES::run(const TMapString& PS, const QString& process)
{
    if (!mustSend(PS))
        return {};
    throw AppError("Error: EL SERVICIO CENTRAL NO ESTA DISPONIBLE PARA " + process);
}

QStringList TLAUNCH_SERVICES::LAUNCH_SRV_SYS(TCON_DB&, const TMapString& PS, const QString&) { return run(PS, "SYS"); }

QStringList TLAUNCH_SERVICES::LAUNCH_SRV_CAT(TCON_DB&, const TMapString& PS, const QString&)
{
    return run(PS, "CATALOGOS");
}

QStringList TLAUNCH_SERVICES::LAUNCH_SRV_SEND_EXISTENCIAS(TCON_DB&, const TMapString& PS, const QString&)
{
    return run(PS, "EXISTENCIAS");
}

QStringList TLAUNCH_SERVICES::LAUNCH_SRV_SEND_VENTAS(TCON_DB&, const TMapString& PS, const QString&)
{
    return run(PS, "VENTAS");
}

QStringList TLAUNCH_SERVICES::LAUNCH_SRV_GET_COMPRAS(TCON_DB&, const TMapString& PS, const QString&, bool, int)
{
    return run(PS, "COMPRAS");
}

QStringList TLAUNCH_SERVICES::LAUNCH_SRV_INVENTARIOS(bool, TCON_DB&, const QString&, const TMapString& PS)
{
    if (TMANAGER_LIST::FIND_IN_LIST_TO_INT(PS, "CIA_WEB") == 0)
        throw AppError("Error NO EXISTE RELACION CON CIA WEB");
    throw AppError("Error: EL SERVICIO CENTRAL NO ESTA DISPONIBLE PARA INVENTARIOS");
}

QStringList TLAUNCH_SERVICES::LAUNCH_SRV_SEND_TRASPASOS(TCON_DB&, const TMapString& PS, const QString&)
{
    return run(PS, "TRASPASOS");
}

QStringList TLAUNCH_SERVICES::LAUNCH_SRV_VERIFY_TRASPASO(TCON_DB&, const TMapString& PS, const QString&, int, qint64,
                                                         const QString&)
{
    return run(PS, "VERIFICAR TRASPASO");
}
