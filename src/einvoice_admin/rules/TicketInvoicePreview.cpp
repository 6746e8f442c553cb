#include "einvoice_admin/rules/TicketInvoicePreview.h"
#include "core/base/TCON_DB.h"
#include "core/base/TUTILS_DB.h"
#include "sales/data/SaleLoader.h"

namespace {
constexpr qint16 INVOICE = 1;
}

TDATA_GEN TicketInvoicePreview::record(const QString& serie, int folio, int cia, const QString& almacen,
                                       TMapString& settings, TCON_DB& conn)
{
    TDATA_GEN d;
    d.FOL = folio;
    d.SERIE = serie.trimmed();
    d.TIPO_DOC = INVOICE;
    d.ALM = almacen;
    d.CAN_REC = d.CAN_CAM = "0";
    d.CONN = &conn;
    d.VCIA = qint16(cia);
    d.FECHA = TUTILS_DB::SERVER_DATETIME(conn).toString("dd/MM/yyyy hh:mm:ss");
    d.PRINT2 = settings.value("PRINTER2");
    d.PARAMS_S = &settings;
    d.ID_CLI = SaleLoader::LOAD_VENTA_HEAD(d.SERIE, folio, INVOICE, cia, conn).VCLIENTE;
    return d;
}
