#include "reports/print/TFQR_CFDI_4_0_TICKET.h"
#include "cfdi/rules/TUTILERIAS_CFDI_4_0.h"
#include "core/records/TDATA_GEN.h"
#include "platform/report/Report.h"
#include "reports/print/CfdiBandRules.h"

TFQR_CFDI_4_0_TICKET::TFQR_CFDI_4_0_TICKET()
        : CfdiRollTicket({"QR_NR_GRAL", 84.93, 277.28, true, true, kTaxPairs, 50})
{
    buildSections();
    QR_NR_GRAL().namedPrinterOnly = true;
}

void TFQR_CFDI_4_0_TICKET::loadParts(TXMLDocument& document)
{
    QStringList trail;  // the roll ticket keeps no step trail
    TUTILERIAS_CFDI_4_0::LOAD_PARTES_FROM_XML_(PARTES, cfdv40::GetComprobante40(document), trail);
}

void TFQR_CFDI_4_0_TICKET::choosePrinter(const TDATA_GEN& DATOS) { QR_NR_GRAL().printerName = DATOS.PRINT2; }

double TFQR_CFDI_4_0_TICKET::sealHeight(const QString& entry, const rpt::TextItem&) const
{
    return CfdiBandRules::getheightCalculado(entry, 60, 13);
}
