#pragma once
#include "core/base/TIBQ_CONV.h"
#include <QString>
#include <functional>
#include <memory>

class TCON_DB;

// The physical (delivery) status of a purchase, set at the warehouse from system catalog 3 and
// marked to be reported to the central service.
class PurchaseVerification {
public:
    using Connect = std::function<std::unique_ptr<TCON_DB>()>;
    // Reads the status list on conn; each fix works on a connection of its own from connect.
    PurchaseVerification(TCON_DB& conn, Connect connect);

    const TLIST_DATOS_CVE& LIST_D_STATUSCOMPRA() const { return statuses_; }
    // The place of a physical status in the list; -1 when the catalog does not hold it.
    int statusIndex(int statusFisico) const;
    // A purchase whose physical status is 5 is closed to fixes.
    static bool canFix(int statusFisico) { return statusFisico != 5; }
    // Stores the status of that text on the supplier's invoice and commits: "estatus actualizado
    // ..." when one purchase changed, "No se actualizo registro" otherwise. A text not in the
    // list raises "No existe STATUS seleccionado" and changes nothing.
    QString udpateStatus(const QString& folio, const QString& cveProv, const QString& statusText) const;

private:
    Connect connect_;
    TLIST_DATOS_CVE statuses_;
};
