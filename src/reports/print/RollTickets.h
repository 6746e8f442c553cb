#pragma once
#include "core/base/RowTypes.h"
#include "platform/db/Query.h"
#include "platform/report/DataSource.h"
#include "reports/print/ReportForm.h"

class TCON_DB;

// A sale ticket whose detail band prints one row of its line query (IBQPRINT) per line of
// the sale, on the caller's connection, and whose summary sums the rows' TOTAL. The sale's
// header (IBQ) is VENTA with the customer's NOMBRE.
class DataBoundTicket : public ReportForm {
public:
    rpt::Report& report() const { return *component(); }

protected:
    enum class Printer { Kept, Default };
    // Paper width and length in millimetres; a ticket that keeps its printer sends the print to
    // the last installed printer named as the kept name, else to the first installed one.
    DataBoundTicket(const QString& reportName, double widthMm, double lengthMm, Printer printer);

    void setText(const QString& name, const QString& text) const;
    rpt::Label& label(const QString& name) const;
    // Opens IBQ on the sale of that kind, folio, company and warehouse; false when there is none.
    bool openHeader(const TDATA_GEN& DATOS, int kind);
    QString headerText(const char* column) const;
    // The sale's date, customer, folio and user from IBQ.
    void fillSaleLabels(const TDATA_GEN& DATOS);
    // openHeader, fillSaleLabels and the sale's lines in IBQPRINT; false when there is no sale.
    bool openSale(TCON_DB& conn, const TDATA_GEN& DATOS, int kind);
    // The company's name, address and RFC from the settings; a missing one raises when required.
    void fillCompanyLines(const TMapString& settings, bool required);
    // The typed received amount through the mask in the label of that name, and the change.
    void fillTypedPayment(const TDATA_GEN& DATOS, const QString& receivedName, const QString& mask);
    // "LUGAR ... EXPEDICION" title and the main warehouse's address; both off when it is empty.
    void fillPlaceOfIssue(TCON_DB& conn, int cia, const QString& titleName);
    // The logo, "TEL:" and fiscal address from the company row, the regime, RFC and till from the
    // settings; the company row, for what else the ticket shows of it.
    TMapVariant fillFiscalHeader(TCON_DB& conn, const TDATA_GEN& DATOS);
    // "NUMERO DE ARTICULOS": the quantities of the ticket's lines.
    QString itemCount(const TDATA_GEN& DATOS);

    db::Query IBQ;
    db::Query IBQPRINT;
    rpt::QuerySource source_{IBQPRINT};
    QString printer_;  // the ticket printer name of the last fill
};

// The ticket of the layouts without one of their own: company data from the settings, one
// detail line per sale line, total, received and change.
class TQRTICKET_VTA_QUIRVAL : public DataBoundTicket {
public:
    TQRTICKET_VTA_QUIRVAL();
    void PRINT_RPT(TDATA_GEN& DATOS) override;
};

// The narrow ticket with the number of items; always the ticket (kind 2) of the folio.
class TFQRSUPER1 : public DataBoundTicket {
public:
    TFQRSUPER1();
    void PRINT_RPT(TDATA_GEN& DATOS) override;
};

// The ticket with the discount column, the number of items and, for a credit sale, the
// promissory note after the total; always the ticket (kind 2) of the folio.
class TQRTICKET_VTA : public DataBoundTicket {
public:
    TQRTICKET_VTA();
    void PRINT_RPT(TDATA_GEN& DATOS) override;
};

// The ticket with each line's detail text under it and the store's notices; always the
// ticket (kind 2) of the folio.
class TQRTICKET_VTASARBI : public DataBoundTicket {
public:
    TQRTICKET_VTASARBI();
    void PRINT_RPT(TDATA_GEN& DATOS) override;
    // Lines the detail-text band takes for a text: one per 42 characters, from 1 to 7; 0 for none.
    static int detailLines(const QString& text);

protected:
    struct Design {
        bool seller;
        QStringList notices;
    };
    TQRTICKET_VTASARBI(const QString& reportName, const Design& design);
    void DetailBand1BeforePrint();
};

// As the previous without the seller, with the summed total, the typed received amount and
// other notices.
class TQRTICKET_VBLUNTAVIR2 : public TQRTICKET_VTASARBI {
public:
    TQRTICKET_VBLUNTAVIR2();
    void PRINT_RPT(TDATA_GEN& DATOS) override;
};
