#pragma once
#include "reports/print/CfdiRollTicket.h"

// A stamped CFDI 3.3 on 85 mm roll paper (report QR_NR_GRAL): the sections of the roll ticket
// without version, export key, receiver address or concept taxes, the seals wrapped at 40
// characters. It makes no printer choice of its own.
class TFQR_CFDI_3_3_TICKETV2 : public CfdiRollTicket {
public:
    TFQR_CFDI_3_3_TICKETV2();

protected:
    explicit TFQR_CFDI_3_3_TICKETV2(const Layout& layout) : CfdiRollTicket(layout) {}
    void loadParts(TXMLDocument& document) override;
    // 15 for a short entry, else its height + 10.
    double sealHeight(const QString& entry, const rpt::TextItem& item) const override;
};

// The first layout of the CFDI 3.3 roll ticket (report QuickRep1, 83 x 527 mm): no logo, the
// receiver before the payment and the related CFDI, concept lines with the description only, a
// title over the tax lines, the seals in one section wrapped at 45 characters. A printer name in
// DATOS.PRINT2 chooses the last installed printer of that name, else the first one.
class TFQR_CFDI_3_3_TICKET : public TFQR_CFDI_3_3_TICKETV2 {
public:
    TFQR_CFDI_3_3_TICKET();

    // The line of a description that high: 22, or its height + 22.
    static double descriptionHeight(int measured) { return measured < 15 ? 22 : measured + 22; }

protected:
    void choosePrinter(const TDATA_GEN& DATOS) override;
    void fillSeals(const QString& selloCFD, const QString& selloSAT, const QString& chain) override;
    void QRSBDET_TITBeforePrint(int index) override;
    QStringList fixedBands() const override;
};
