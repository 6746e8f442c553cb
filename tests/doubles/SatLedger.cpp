/*
 * Keeps one status for each document under its upper-cased UUID, so lookups ignore case, with the
 * mutex held around each access to the map.
 */
#include "SatLedger.h"

SatStatus SatStatus::notFound()
{
    SatStatus status;
    status.codigoEstatus = "N - 602: Comprobante no encontrado.";
    status.esCancelable.reset();
    status.estado = "No Encontrado";
    status.estatusCancelacion.reset();
    status.validacionEfos.reset();
    return status;
}

void SatLedger::set(const QString& uuid, const SatStatus& status)
{
    QMutexLocker lock(&mutex_);
    statuses_.insert(uuid.toUpper(), status);
}

SatStatus SatLedger::status(const QString& uuid) const
{
    QMutexLocker lock(&mutex_);
    return statuses_.value(uuid.toUpper(), SatStatus::notFound());
}

void SatLedger::stamped(const QString& uuid) { set(uuid, SatStatus()); }

void SatLedger::cancelled(const QString& uuid)
{
    // status() and set() lock the mutex themselves, so no lock may be held here.
    SatStatus current = status(uuid);
    // An unknown document, or one this method cancelled before, stops here unchanged.
    if (current.esCancelable != QString("Cancelable sin aceptación"))
        return;
    current.estado = "Cancelado";
    current.esCancelable = QString("No cancelable");
    current.estatusCancelacion = QString("Cancelado sin aceptación");
    set(uuid, current);
}
