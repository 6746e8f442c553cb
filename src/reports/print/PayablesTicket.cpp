#include "reports/print/PayablesTicket.h"
#include "core/records/TDATA_GEN.h"
#include "reports/print/PrintItems.h"

namespace {

rpt::PageSetup rollPaper()
{
    rpt::PageSetup page = rpt::PageSetup::custom(80, 279.4);
    page.leftMm = page.rightMm = 2;
    page.topMm = page.bottomMm = 0;
    return page;
}

}  // namespace

TFQRTICKET_DET_PAGO_COMPRA::TFQRTICKET_DET_PAGO_COMPRA()
        : ReceivablePrintout(
            {"QRTICKET_DET_PAGO_COMPRA",
             "CONSULTA DE FACTURA",
             {},
             rollPaper(),
             7,
             {{"FACTURA", 0, 50, false}, {"FECHA", 52, 110, false}, {"CARGO", 164, 68, true}, {"ABONO", 234, 64, true}},
             {{"", "FECHA", "IMPORTE", ""}, "IMPORTE"},
             {{"", "FECHA", "", "IMPORTE"}, "IMPORTE"},
             "PROV",
             false,
             false,
             "SALDO"})
{
}

void TFQRTICKET_DET_PAGO_COMPRA::print_(const QString& VFOLIO, const QString& VPROV, TCON_DB& CONN, int VCIA)
{
    PrintItems::itemOf<rpt::Label>(report(), "QRLTITULO").caption = "CONSULTA DE FACTURA " + VFOLIO.trimmed();
    // A supplier that is not found prints no name.
    open(CONN,
         "SELECT P.FECHA,P.TIPO_MOV,P.IMPORTE,PR.NOMBRE "
         "FROM PAGOS_COMPRAS P LEFT JOIN PROVEEDOR PR ON PR.CVE_PROV=P.ID_PROV AND PR.CIA=P.CIA "
         "WHERE P.CIA=:VCIA AND P.TIPO_DOC IN (1, 3) AND P.FACTURA=:VFOL AND P.ID_PROV=:VPROV "
         "ORDER BY P.FECHA,P.TIPO_MOV",
         {{"VCIA", VCIA}, {"VFOL", VFOLIO.trimmed()}, {"VPROV", VPROV.trimmed()}});
}

void TFQRTICKET_DET_PAGO_COMPRA::PRINT_RPT(TDATA_GEN& DATOS)
{
    print_(DATOS.FAC_COMPRA, DATOS.ID_PROV, connectionOf(DATOS), DATOS.VCIA);
}
