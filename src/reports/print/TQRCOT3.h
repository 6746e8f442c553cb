#pragma once
#include "platform/db/Query.h"
#include "platform/report/DataSource.h"
#include "reports/print/ReportForm.h"

class TCON_DB;

// The quotation on letter paper: company heading, customer, the quotation's lines with their
// unit prices and amounts, totals and the total in words. Reads DATOS.CONN, VCIA, FOL (the
// quotation), ID_CLI, FECHA, FORMA_PAGO, OBSERVACIONES and the settings PARAMS_S ("NOM_SYS",
// "RFC_CIA", "NOMBRE", "LOGIN").
class TQRCOT3 : public ReportForm {
public:
    TQRCOT3();
    // The quotation with the tax shown apart as DATOS.B_BOOLEAN says.
    void PRINT_RPT(TDATA_GEN& DATOS) override;
    // With VDESGLOSAR_IVA the lines show their prices without VAT and the totals the subtotal
    // and the VAT; the per-user switch "HIDE_IMPORTS_" of the printout's class hides every
    // price and amount.
    void PRINT_COT(TDATA_GEN& DATOS, bool VDESGLOSAR_IVA);
    // The customer's name in the heading.
    void GET_CLI(int VCLI, int VCIA, TCON_DB& conn);
    // Height of the text word-wrapped to the width, in the description's font.
    int get_height_from_cad(const QString& vcad, double vWidth) const;

    rpt::Report& report() const { return *component(); }

protected:
    enum class Paper { Letter, Roll };
    TQRCOT3(Paper paper, const QString& className);

private:
    void build();
    void buildHeading(rpt::Band& title, double width);
    void fitLine(rpt::Band& band) const;
    void addLineAmounts();
    void fillSummary();

    Paper paper_;
    QString className_;
    db::Query lines_;
    rpt::QuerySource source_{lines_};
    bool desglosar_ = false;
    bool hide_ = false;
    double subtotal_ = 0;
    double total_ = 0;
};

// The quotation on roll paper: the same data without the product key, the company's RFC and
// name, the payment form, the remarks and the signature, every line at one height.
class TQRCOT_TICKET : public TQRCOT3 {
public:
    TQRCOT_TICKET();
};
