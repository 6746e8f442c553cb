/*
 * Creates, finds and copies exit folios, and decides how far a reused one may be edited. The
 * database work runs on the caller's connection, and refusals are raised as AppError with the text
 * to show. limitReuse judges a pre-sale row such as find returns and records its verdict in the
 * caller's flags.
 */
#include "sales/rules/SaleExitFolio.h"
#include "core/base/TUTILS_DB.h"
#include "platform/base/AppError.h"
#include "sales/data/ExitFolioLines.h"
#include "sales/data/TCOTDAO.h"
#include "sales/data/TPREVENTADAO.h"
#include "sales/rules/SaleLineFlags.h"

void SaleExitFolio::savePreventa(const PreSale& pre, const QDateTime& serverTime, TCON_DB& conn)
{
    // Tested before the bean is filled, because reading an empty optional below would be
    // undefined.
    if (!pre.customer)
        throw AppError(kNoCustomer);
    TPREVENTABEAN bean;
    bean.ID_PREVENTA = pre.folio;
    bean.TIPO_MOV = 1;
    bean.FECHA_MOV = serverTime;
    bean.FECHA_MOD = serverTime;
    bean.ID_CLIENTE = *pre.customer;
    bean.ID_CLI_DESCU = pre.profile;
    bean.USUARIO = pre.login;
    bean.STATUS = 0;
    bean.SERIE = "0";
    bean.FOLIO = 0;
    bean.FORMA_VENTA = pre.saleKind;
    bean.APPLY_PROMO = pre.promo;
    TPREVENTADAO::INSERTPREV(true, bean, conn);
}

int SaleExitFolio::takeNew(TCON_DB& conn) { return TUTILS_DB::GET_FOLIO_SALIDA(1, conn); }

TPREVENTABEAN SaleExitFolio::find(int folio, const QString& folioText, int maxDays, const QDate& today, TCON_DB& conn)
{
    const std::optional<TPREVENTABEAN> pre = TPREVENTADAO::get_Preventa(folio, conn);
    if (!pre)
        throw AppError("NO EXISTE UNA SALIDA CON ESTE FOLIO:" + folioText);
    // With maxDays 3, a pre-sale made on the 1st is accepted on the 4th and refused on the 5th. A
    // negative limit counts as none, like 0.
    if (maxDays > 0 && pre->FECHA_MOV.date().daysTo(today) > maxDays)
        throw AppError(QString("NO PUEDES USAR ESTA PREVENTA DESPUES DE  %1 DIAS").arg(maxDays));
    return *pre;
}

int SaleExitFolio::copy(int cia, int source, TCON_DB& conn)
{
    const int folio = takeNew(conn);
    copyLines(cia, source, folio, conn);
    return folio;
}

void SaleExitFolio::copyLines(int cia, int source, int target, TCON_DB& conn)
{
    ExitFolioLines::DO_COPY_SAL_VENTA(cia, source, target, conn);
    ExitFolioLines::DO_COPY_SAL_VENTA_DETALLE(cia, source, target, conn);
}

void SaleExitFolio::limitReuse(const TPREVENTABEAN& pre, bool allowModifyQuotation, SaleLineFlags& flags, TCON_DB& conn)
{
    if (pre.STATUS == 1)
        throw AppError("SALIDA CON VENTA YA EXISTENTE " + QString::number(pre.FOLIO));
    // The quotation test comes first, so a quotation of kind 6 or 7 gets the quotation's rule
    // alone, and one that may be modified leaves the flags untouched.
    if (TCOTDAO(conn).GET_COTIZA(pre.ID_PREVENTA)) {
        if (!allowModifyQuotation)
            flags.readOnly();
    } else if (pre.TIPO_MOV == 6 || pre.TIPO_MOV == 7) {
        flags.warehouseExit();
    }
}
