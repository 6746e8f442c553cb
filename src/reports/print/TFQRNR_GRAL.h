#pragma once
#include "core/base/RowTypes.h"
#include "reports/print/ReportForm.h"
#include "sales/records/TVENTADETAILBEAN.h"
#include <QList>

// The general sale ticket on roll paper: one ticket (TIPO_DOC 2) or consignment note (8),
// each block shown or hidden by a switch of the settings (DATOS.PARAMS_S) and most labels
// styled by the keys label + ".FONT", ".SIZE" and ".HEIGHT". Reads DATOS.CONN (never
// commits), VCIA, SERIE, FOL, TIPO_DOC, ALM and PRINT2, the ticket printer: printing goes to
// that printer only (empty: the default one), while preview and PDF never depend on it.
// A ticket longer than its paper continues on further pages of the same size.
class TFQRNR_GRAL : public ReportForm {
public:
    TFQRNR_GRAL();
    void PRINT_RPT(TDATA_GEN& DATOS) override;

    rpt::Report& QR_NR_GRAL() const { return *component(); }

    // Applies name + ".FONT", ".SIZE" and ".HEIGHT" to the label of that name, in that order;
    // a size or height that is not a whole number ends the styling of that label.
    void SET_PROPERTIES_QRLABEL(const QString& name, const TMapString& settings);
    // Gives the label the height of the text's lines (characters per line taken from the
    // label's font size when 0, more lines where the text wraps into more at the label's width)
    // and the band that height plus the extra height and 1.
    void SET_TAM_QRDB(const QString& text, int charsPerLine, double extraBandHeight, double lineHeight,
                      rpt::TextItem& label, rpt::Band& band) const;
    void CONFIGURAR_TOTAL_CON_IMPUESTOS_DESGLOSADOS();

    bool DESGLOSAR_IMPUESTOS = false;

protected:
    // What the layouts of the variants change.
    struct Layout {
        double widthMm = 74.88;
        double lengthMm = 277.28;
        bool amountTitleRight = false;
        bool sellerAndDiscount = true;
        const char* dateTitle = "FECHA EXPEDICION:";
    };
    explicit TFQRNR_GRAL(const Layout& layout);

    // Puts a value right after its title, the title as wide as its caption prints, the value
    // up to the paper's edge: a date or a folio beside a short title prints whole on every roll.
    void besideTitle(const QString& titleName, const QString& valueName);
    // Sizes the product-name band of a line whose name is already in its label.
    virtual void fitProductName(const TVENTADETAILBEAN& line);
    rpt::TextItem& label(const QString& name) const;
    rpt::Band& band(const QString& name) const;

    // The detail text's band grows with its text (else it keeps its design height).
    bool fitDetail_ = true;

private:
    void build(const Layout& layout);
    void styleAll(const QStringList& names);
    void show(const QStringList& bands);
    void QRSBDET_TITBeforePrint(int index);
    void QRSB_DET_CANTIDADBeforePrint(int index);
    void QRSB_FORMAPAGOBeforePrint(int index);
    void QRSB_TOTALAfterPrint();

    const TMapString* settings_ = nullptr;
    QList<TVENTADETAILBEAN> lines_;
    TListMapString payments_;
    bool hideDiscounts_ = false;
    double savings_ = 0;
};

// The same ticket on 75.41 x 279.40 mm paper, the product name measured as it wraps.
class TFQR_TICKET_SUPER : public TFQRNR_GRAL {
public:
    TFQR_TICKET_SUPER();
    // Height in pixels of the text word-wrapped at the width, in the product name's font.
    int get_height_from_cad(const QString& vcad, double vWidth) const;

protected:
    void fitProductName(const TVENTADETAILBEAN& line) override;
};

// On 81.49 x 277.28 mm paper with the amount title right-aligned; the sales query exports
// its PDF files with it.
class TFQR_TICKET_SUPER5 : public TFQRNR_GRAL {
public:
    TFQR_TICKET_SUPER5();
};

// On 55.30 x 268.82 mm paper without the seller and the discount column.
class TFQR_TICKET_SUPER6 : public TFQRNR_GRAL {
public:
    TFQR_TICKET_SUPER6();
};
