#pragma once
#include "finance/records/PurchaseRecords.h"
#include <QList>

class TCON_DB;

// The purchases whose physical delivery status waits to be reported to the central service.
class TCOMPRABUSSISNES {
public:
    // The purchases of company 1 marked as changed (UPDATED 1); empty when none waits.
    static QList<TCOMPRABEAN> getComprasUpdatedToWeb(TCON_DB& VCONDB);
    // "TRX_WEB,STATUS_FISICO" of each purchase, joined by "|"; empty for no purchase.
    static QString comprasToString(const QList<TCOMPRABEAN>& compras);
    static QString compraBeanToString(const TCOMPRABEAN* compraBean);
    // Clears the mark of each purchase (by supplier and invoice); the caller commits.
    static void updateBanderaEnvioWeb(const QList<TCOMPRABEAN>& compras, TCON_DB& VCONDB);
};
