#pragma once
#include "core/base/RowTypes.h"
#include "core/records/TMATERIA.h"
#include "finance/records/PurchaseRecords.h"
#include <QList>

class TCON_DB;

// The purchase side of the exchange with the central service: purchases received as headers
// and items become the records the purchase data access writes, and the purchases whose
// physical delivery status waits are reported back.
class TCOMPRABUSSISNES {
public:
    // One record per header row, in order, for company 1. Every column must be present and not
    // empty ("NO SE ENCONTRO PARAMETRO DEL SISTEMA:" + column); dates are "yyyy-MM-dd" with an
    // optional time; a number that is not one reads as 0 (checkHeaderValues tells it apart).
    static QList<TCUENTABEAN> GET_LIST_COMPRASBEAN_FROM_DICTIONARY(const TListMapString& LISTCOMPRAS);
    // Raises the conversion message of the first number or date of a header row that does not
    // convert, so that a garbled value is never stored as 0 or as no date.
    static void checkHeaderValues(const TMapString& header);
    // The items of transaction VTRX as purchase lines of the supplier's invoice entering
    // warehouse VALM, with the product of their barcode (none when unknown) and the taxes split
    // out of the price. A number that does not convert raises.
    static QList<TMATERIA> GET_ITEMS_COMPRA(TCON_DB& VCONDB, const QString& VPROV, const QString& VFAC,
                                            const QString& VALM, int VTRX, const TListMapString& ListItems);
    // Quantity times the unit amount without taxes, the VAT and the IEPS, summed over the lines.
    static void GET_TOTALES_FROM_ITEMSCOMPRABEAN(double& TOTIMPORTE, double& TOTIVA, double& TOTIEPS,
                                                 const QList<TMATERIA>& ITEMSCOMPRA);

    // The purchases of company 1 marked as changed (UPDATED 1); empty when none waits.
    static QList<TCOMPRABEAN> getComprasUpdatedToWeb(TCON_DB& VCONDB);
    // "TRX_WEB,STATUS_FISICO" of each purchase, joined by "|"; empty for no purchase.
    static QString comprasToString(const QList<TCOMPRABEAN>& compras);
    static QString compraBeanToString(const TCOMPRABEAN* compraBean);
    // Clears the mark of each purchase (by supplier and invoice); the caller commits.
    static void updateBanderaEnvioWeb(const QList<TCOMPRABEAN>& compras, TCON_DB& VCONDB);
};
