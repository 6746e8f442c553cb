#pragma once
#include "cfdi/records/TConceptos.h"
#include "reports/print/ReportForm.h"
#include <QStringList>

// A stamped CFDI 4.0 on 85 mm roll paper: issuer, stamp data, receiver, one line per concept
// with its transferred taxes, totals with the amount in words and the verification QR, the
// document's transferred taxes, the seals and the stamp's chain. Everything comes from the
// stored stamped XML of DATOS.TIPO_DOC, SERIE and FOL, plus the sale's remarks, the company's
// logo and contact data and the SAT catalogs ("DB_SAT", open only while the fill runs). The QR
// is DATOS.BITMAP_QR, or made from the document when there is none. Printing goes to the
// printer DATOS.PRINT2 names (empty: the default one); preview and PDF never depend on it.
class TFQR_CFDI_4_0_TICKET : public ReportForm {
public:
    TFQR_CFDI_4_0_TICKET();
    void PRINT_RPT(TDATA_GEN& DATOS) override;

    rpt::Report& QR_NR_GRAL() const { return *component(); }

    static constexpr int kTaxPairs = 3;
    static constexpr double kTaxRowHeight = 12;

private:
    void build();
    rpt::TextItem& label(const QString& name) const;
    void setText(const QString& name, const QString& text);
    // Gives the strings band that many more prints.
    void show(const QString& bandName, int times = 1);
    // The six seal lines: headings and the wrapped seals and chain.
    void FILL_SELLOS(const QString& selloCFD, const QString& selloSAT, const QString& chain);
    void QRSBDET_TITBeforePrint(int index);
    void QRSBSELLOSBeforePrint(int index);

    TConceptos PARTES;
    QStringList LIST_FOL_FIS_REL;
    QStringList LIST_IMP_TRAS;
    QStringList LIST_STR_SELLOS;
    int NUM_DECIMALES = 2;
};
