#pragma once
#include "sales/records/TPREVENTABEAN.h"
#include <QDateTime>
#include <optional>

class TCON_DB;
class TVENTAGRAL;
namespace db {
class Query;
}

// The pre-sale rows (PREVENTA) and the lines of their exit folios (SAL_PROD), on the caller's
// connection; nothing is committed.
class TPREVENTADAO {
public:
    // The row of the exit folio; FORMA_VENTA and APPLY_PROMO are not read. With lock the row stays
    // locked until the caller's transaction ends.
    static std::optional<TPREVENTABEAN> get_Preventa(int vid_Preventa, TCON_DB& VCONN, bool lock = false);
    // The pre-sale of the sale's exit folio; none for a service document, whose FOLIO_SAL is its
    // order's folio, which a pre-sale may share.
    static std::optional<TPREVENTABEAN> ofSale(const TVENTAGRAL& sale, TCON_DB& VCONN);
    // With VUPDATE and a row present, only the customer, sale kind, discount profile and
    // promotion flag change; otherwise the whole bean is inserted (a duplicate raises).
    static void INSERTPREV(bool VUPDATE, const TPREVENTABEAN& VPREVENTA, TCON_DB& VCONN);
    // The folio's goods left by a warehouse exit: the row takes kind 6, the bean's customer and
    // FECHA_MOD, no discount profile, FORMA_VENTA 0 and no promotion, only while it is open and
    // not already out. False when the row did not pass (out already, sold or missing).
    static bool markWarehouseExit(const TPREVENTABEAN& VPREVENTA, TCON_DB& VCONN);
    // The sale made from the pre-sale: STATUS, SERIE and FOLIO of the bean, FECHA_MOD the
    // server's time.
    static void update_venta(const TPREVENTABEAN& VPREVENTA, TCON_DB& VCONN);
    static void update_atendio_preventa(int vid_Preventa, const QString& VUSER, TCON_DB& VCONN);

    // Opens on VIBQ, bound to the connection, the pre-sales made from 24 hours before the start
    // to 24 hours after the end, highest exit folio first.
    static void GET_ALL_PREVENTA(db::Query& VIBQ, TCON_DB& VCONN, const QDateTime& VFECINI, const QDateTime& VFECFIN);
    // Opens on VIBQ (already bound) the lines of the exit folio with their unit price and amount
    // after the discount.
    static void GET_DETAIL_PREVENTA(db::Query& VIBQ, int vid_Preventa, TCON_DB& VCONN, int VCIA);
    // The amount of the folio's lines after their discounts.
    static double GET_TOTAL(TCON_DB& VCONN, int VCIA, int VFOLIO);
    // The customer's pre-sales in the same window as GET_ALL_PREVENTA.
    static int GET_TOTAL_PREVENTASBYCLIENTE(int VCLIENTE, TCON_DB& VCONN, const QDateTime& VFECINI,
                                            const QDateTime& VFECFIN);
};
