/*
 * Gathers what the printout of one invoice needs, once two checks in a row have let it through: no
 * CFDI is found for it, and its header says cancelled. Either check throws before any print data
 * is filled.
 */
#include "einvoice_admin/rules/UnstampedInvoicePrint.h"
#include "cfdi/data/TCFDI_DAO.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TUTILS_DB.h"
#include "platform/base/AppError.h"
#include "sales/rules/TVENTAD.h"

namespace {
constexpr int INVOICE = 1;
constexpr int CANCELLED = 5;
}  // namespace

UnstampedInvoicePrint::Impresion UnstampedInvoicePrint::prepare(const QString& serie, int folio, int cia,
                                                                const QString& almacen, TMapString& params,
                                                                TCON_DB& conn)
{
    // Both lookups and the printout use this trimmed series, so stray spaces cannot make them
    // differ.
    const QString series = serie.trimmed();
    if (TCFDI_DAO::GET_FAC_CFDI(INVOICE, series, QString::number(folio), TCFDI_DAO::BY_NOTE, conn))
        throw AppError(kTIMBRADA);
    const TVENTAGRAL invoice = TVENTAD::LOAD_VENTA_GRAL(series, folio, INVOICE, cia, conn);
    if (invoice.VSTATUS != CANCELLED)
        throw AppError(kACTIVA + QString::number(folio));

    Impresion p;
    p.layout = TMANAGER_LIST::FIND_IN_LIST(params, "REPORT", true);
    TDATA_GEN& d = p.datos;
    // The result keeps this address, so conn, like params, must outlive it.
    d.CONN = &conn;
    d.FOL = folio;
    d.TIPO_DOC = INVOICE;
    d.SERIE = series;
    d.ALM = almacen;
    d.CAN_REC = d.CAN_CAM = "0";
    d.VCIA = qint16(cia);
    // Server time at this call, not the invoice's date; 3 pm gives hour 15.
    d.FECHA = TUTILS_DB::SERVER_DATETIME(conn).toString("dd/MM/yyyy hh:mm:ss");
    d.PRINT2 = TMANAGER_LIST::FIND_IN_LIST(params, "PRINTER2", true);
    d.PARAMS_S = &params;
    d.ID_CLI = invoice.VCLIENTE;
    return p;
}
