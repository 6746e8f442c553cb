/*
 * Maps between the keys and texts of the status list and writes a chosen status to one purchase.
 * The list read in the constructor serves both statusIndex and udpateStatus, so a later change to
 * the catalog does not reach an existing object.
 */
#include "finance/rules/PurchaseVerification.h"
#include "core/base/TCON_DB.h"
#include "core/base/TFFunctions.h"
#include "core/data/TCATALOGOSDAO.h"
#include "finance/data/TCTAXPAG.h"

namespace {

constexpr int kCatalogoStatusCompra = 3;

}  // namespace

PurchaseVerification::PurchaseVerification(TCON_DB& conn, Connect connect)
        : connect_(std::move(connect)), statuses_(TCATALOGOSDAO(conn).GET_CAT_BY_ID(kCatalogoStatusCompra))
{
}

int PurchaseVerification::statusIndex(int statusFisico) const
{
    // Keys are held as text, so " 3 " matches 3; of duplicate keys the first wins.
    for (int i = 0; i < statuses_.LIST_CVE.size(); ++i)
        if (statuses_.LIST_CVE[i].trimmed().toInt() == statusFisico)
            return i;
    return -1;
}

QString PurchaseVerification::udpateStatus(const QString& folio, const QString& cveProv,
                                           const QString& statusText) const
{
    // Resolved before the connection is opened, so an unknown text ends the call with no
    // transaction begun.
    const int status =
        TFFunctions::GET_IDVALUE_OF_STR_LIST_FROM_ITEMS(statuses_.LIST_DATO, statusText, "STATUS", statuses_).toInt();
    TCOMPRABEAN compra;
    compra.cia = 1;
    compra.FACTURA = folio.trimmed();
    compra.id_prov = cveProv.trimmed();
    const std::unique_ptr<TCON_DB> conn = connect_();
    const int changed = TCTAXPAG::UPDATE_STATUS_FISICO(compra, status, *conn);
    TCON_DB::COMMIT(conn.get(), true);
    return changed == 1 ? "estatus actualizado ..." : "No se actualizo registro";
}
