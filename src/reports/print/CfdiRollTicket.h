#pragma once
#include "cfdi/records/TConceptos.h"
#include "reports/print/ReportForm.h"
#include <QStringList>

class TXMLDocument;

// A stamped CFDI on roll paper: issuer, stamp data, receiver, one line per concept, totals with
// the amount in words and the verification QR, the document's transferred taxes, the seals and the
// stamp's chain. Everything comes from the stored stamped XML of DATOS.TIPO_DOC, SERIE and FOL,
// plus the sale's remarks, the company's logo and contact data and the SAT catalogs ("DB_SAT",
// open only while the fill runs). The QR is DATOS.BITMAP_QR, or made from the document when there
// is none. Each version's ticket gives its binding, its layout and what it prints differently.
class CfdiRollTicket : public ReportForm {
public:
    void PRINT_RPT(TDATA_GEN& DATOS) override;

    rpt::Report& QR_NR_GRAL() const { return *component(); }

    static constexpr double kTaxRowHeight = 12;

protected:
    // What differs between the layouts built on the common sections.
    struct Layout {
        QString report;
        double widthMm, lengthMm;
        bool versionRows;      // "VERSION:" and "EXPORTACIÓN:" above the document kind
        bool receiverAddress;  // the receiver's postal code and regime under its RFC
        int conceptTaxPairs;   // pairs of the row of taxes under each concept; 0 for none
        int sealWidth;         // characters per line of the wrapped seals
    };
    explicit CfdiRollTicket(const Layout& layout) : layout_(layout) {}

    // Binds the parsed document to the version's binding and reads its concepts into PARTES.
    virtual void loadParts(TXMLDocument& document) = 0;
    // The printer the print goes to; none of its own by default.
    virtual void choosePrinter(const TDATA_GEN&) {}
    // The seal section from the stamp's seals and chain: six entries of QRSBSELLOS by default.
    virtual void fillSeals(const QString& selloCFD, const QString& selloSAT, const QString& chain);
    // The height of a seal entry printed in that label.
    virtual double sealHeight(const QString& entry, const rpt::TextItem& item) const = 0;
    // The concept line at that index.
    virtual void QRSBDET_TITBeforePrint(int index);
    // The bands every document prints once.
    virtual QStringList fixedBands() const;

    // The design: the report on the layout's paper, then its sections in the order added.
    rpt::Report& startReport();
    // The sections in the order of the current layouts.
    void buildSections();
    void buildIssuer(bool withLogo);
    void buildDocument();
    void buildStamp();
    void buildRemarks();
    void buildRelated();
    void buildPayment();
    void buildReceiver();
    // The column headings and one band per concept: its description over its amounts, or alone.
    void buildConcepts(const QStringList& headings, bool amounts);
    // The totals with the QR; the tax headings at its foot unless a band of their own holds them.
    void buildTotals(bool taxHeadings);
    void buildTaxLines();
    void buildFooter(const QString& bandName);
    static void title(rpt::Band& band, const QString& caption, const QRectF& rect);
    // A title and its value on one row, inset from both sides of the paper (inside a box).
    rpt::Label* row(rpt::Band& band, const QString& caption, double titleWidth, const QString& valueName, double y,
                    double inset = 0) const;

    rpt::TextItem& label(const QString& name) const;
    void setText(const QString& name, const QString& text);
    // Gives the strings band that many more prints.
    void show(const QString& bandName, int times = 1);
    // The height a text needs word-wrapped at the item's width, in lines of 13 pixels (the forms'
    // own Tahoma 8 pt, taller than the items' fonts).
    int get_height_from_cad(const QString& vcad, const rpt::TextItem& item) const;

    const Layout layout_;
    TConceptos PARTES;
    QStringList LIST_FOL_FIS_REL;
    QStringList LIST_IMP_TRAS;
    QStringList LIST_STR_SELLOS;
    int NUM_DECIMALES = 2;

private:
    void QRSBSELLOSBeforePrint(int index);
};
