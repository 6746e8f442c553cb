#pragma once
#include "inventory/data/TMOV_ALMDAO.h"
#include "platform/db/Query.h"
#include "platform/report/DataSource.h"
#include "reports/print/ReportForm.h"
#include <memory>

class TCON_DB;

// A warehouse printout of one report component over one query.
class StockQueryForm : public ReportForm {
public:
    rpt::Report& report() const { return *component(); }

protected:
    explicit StockQueryForm(const QString& name) : report_(addReport(name)) {}
    void setText(const QString& name, const QString& text) const;

    rpt::Report& report_;
    db::Query IBQprint;
    rpt::QuerySource source_{IBQprint};
};

// A transfer of boxes between two warehouses. The whole transfer's total is taken before the
// first band prints, so every page of the letter form can show it.
class TransferPrintout : public StockQueryForm {
public:
    void PRINT_RPT(TDATA_GEN& DATOS) override;
    double total() const { return VTOT; }

protected:
    using StockQueryForm::StockQueryForm;
    virtual bool showsUser() const = 0;

    double VTOT = 0;
};

// The transfer on letter paper with its total and two signatures on every page.
class TFqrtraspaso2 : public TransferPrintout {
public:
    TFqrtraspaso2();

protected:
    bool showsUser() const override { return true; }
};

// The transfer on an 81.49 mm roll, three rows a line and the total at its end.
class TFqrtraspasoTICKET : public TransferPrintout {
public:
    TFqrtraspasoTICKET();

protected:
    bool showsUser() const override { return false; }
};

// The direct stock movements of one count transaction in one warehouse with the entries,
// exits and balance of the whole transaction.
class TFQRMOV_DIRECTOS : public StockQueryForm {
public:
    TFQRMOV_DIRECTOS();
    void PRINT_RPT(TDATA_GEN& DATOS) override;
};

// The transfers between processes of a date range: per folio what was sent and received.
class TFQRTraspasosVerifi : public StockQueryForm {
public:
    TFQRTraspasosVerifi();
    void PRINT_RPT(TDATA_GEN& DATOS) override;
};

// The movement card of a product in a warehouse: the stock at the first day, every movement
// through the last day with the running stock, and the stock it comes to.
class TFQRMOV_ALM3 : public ReportForm {
public:
    TFQRMOV_ALM3();
    void PRINT_RPT(TDATA_GEN& DATOS) override;
    rpt::Report& report() const { return *component(); }

private:
    void setText(const QString& name, const QString& text) const;
    void printMovement(int index);

    std::unique_ptr<TMOV_ALMDAO> movalmDAO;
    double contador = 0;
};
