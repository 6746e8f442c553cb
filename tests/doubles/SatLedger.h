#pragma once
#include <QHash>
#include <QMutex>
#include <QString>
#include <optional>

// What the SAT's status service says of one document, in its own texts; a field left
// empty (nullopt) is not in the reply at all.
struct SatStatus {
    QString codigoEstatus = "S - Comprobante obtenido satisfactoriamente.";
    std::optional<QString> esCancelable = QString("Cancelable sin aceptación");
    QString estado = "Vigente";
    std::optional<QString> estatusCancelacion = QString();
    std::optional<QString> validacionEfos = QString("200");

    static SatStatus notFound();
};

// The SAT's view of the stamped documents, shared by the doubles that stamp, cancel and
// answer status: a stamp makes a document current, an accepted cancellation of one that
// needs no acceptance cancels it.
class SatLedger {
public:
    void set(const QString& uuid, const SatStatus& status);
    SatStatus status(const QString& uuid) const;
    void stamped(const QString& uuid);
    void cancelled(const QString& uuid);

private:
    mutable QMutex mutex_;
    QHash<QString, SatStatus> statuses_;
};
