#pragma once
#include "cfdi/records/cfdv40.h"
#include "reports/print/CfdiRollTicket.h"

// A stamped CFDI 4.0 on 85 mm roll paper, with its version and export key, the receiver's postal
// code and regime and each concept's transferred taxes. Printing goes to the printer DATOS.PRINT2
// names (empty: the default one); preview and PDF never depend on it.
class TFQR_CFDI_4_0_TICKET : public CfdiRollTicket {
public:
    TFQR_CFDI_4_0_TICKET();

    static constexpr int kTaxPairs = 3;

protected:
    void loadParts(TXMLDocument& document) override;
    void choosePrinter(const TDATA_GEN& DATOS) override;
    double sealHeight(const QString& entry, const rpt::TextItem& item) const override;
};
