#pragma once
#include "cfdi/records/cfdv33.h"
#include "platform/report/Report.h"
#include "reports/print/CfdiLetterForm.h"

// The printed CFDI 3.3 on letter paper (report QRFAC_CFDI3_3): the stages of the 4.0 form over the
// 3.3 document, with the sale's contact as agent, the customer's note and address, one group of
// related CFDI, document taxes without base, concept lines with their transferred taxes on a row
// of eight pairs, and the Pagos 1.0 complement without taxes.
class TFQRFAC_CFDI_3_3 : public CfdiLetterForm {
public:
    TFQRFAC_CFDI_3_3();

    static constexpr int kTaxPairs = 8;
    static constexpr double kTaxRowHeight = 19;
    // The concept line's height for its description: measured in the form's own font (Tahoma,
    // 11 pixels, 13 per line) at the description's width, h + 40, or 15 when h is below 15.
    static int lineHeight(const QString& description, double width);

    // The variant layout: a taller title band with its blocks apart and its own captions.
    struct Layout {
        double titleHeight;
        double receiverTop;
        const char* emitterTitle;
        const char* receiverTitle;
        const char* receiverRfc;
        const char* quantity;
        const char* unit;
    };
    static constexpr Layout kLayout{344, 166, "DATOS EMISOR:", "DATOS RECEPTOR:", "RFC", "CANT", "UM"};

protected:
    explicit TFQRFAC_CFDI_3_3(const Layout& layout);
    // For the forms that compose their own design from the pieces below.
    struct OwnDesign {};
    explicit TFQRFAC_CFDI_3_3(OwnDesign) {}

    // The report QRFAC_CFDI3_3 on letter paper in Arial, margins to be set by the form.
    rpt::Report& startReport();
    // The title band; a transfer's has no customer note and no relation type and centres its title.
    enum class Header { Document, Transfer };
    void buildHeader(const Layout& layout, Header kind);
    void buildRelated();
    struct Concepts {
        bool idColumn;
        const char* discountTitle;
        bool taxRow;  // the child band of the concept's transferred taxes
    };
    void buildConcepts(const Layout& layout, const Concepts& design);
    void buildPayments();
    void buildPromissoryNote();

    QString agent() const override { return VENTA.VENTAG.VCONTACTO; }
    void bind(TXMLDocument& document) override;
    void loadParts(QStringList& trail) override;
    void fillVersion(const TXMLNode&) override {}
    void fillReceiver(const TXMLNode& root) override;
    void fillGlobal(const TXMLNode&) override {}
    QStringList conceptTitles() const override { return {"QRLT_CODIGO", "QRLT_DESC"}; }
    bool taxBase() const override { return false; }
    void fillPayments(const TXMLNode& root) override;

private:
    void build(const Layout& layout);

    void printConcept(int index);
    void printRelatedDocument(int payment, int document);

    cfdv33::TXMLComprobante comprobante_;
};

// The same form laid out apart: a title band of 414 and the captions "EMISOR:", "RECEPTOR:",
// "RFC:", "CANTIDAD" and "UNIDAD".
class TFQRFAC_CFDI_3_3_V2 : public TFQRFAC_CFDI_3_3 {
public:
    TFQRFAC_CFDI_3_3_V2();
};
