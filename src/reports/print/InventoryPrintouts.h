#pragma once
#include "inventory/print/TFQRTICKET_PEDSUG.h"
#include "reports/print/ReportForm.h"

// The inventory printouts as forms of the report registry.
class PedSugTicketForm : public ReportForm {
public:
    PedSugTicketForm() : ticket_(addReport("QRINVEN")) {}
    void PRINT_RPT(TDATA_GEN& DATOS) override { ticket_.PRINT_RPT(DATOS); }

private:
    TFQRTICKET_PEDSUG ticket_;
};

// Products not counted since a count transaction.
#include "inventory/print/TFQRNOINVEN.h"

class NoInventariadosForm : public ReportForm {
public:
    NoInventariadosForm() : form_(addReport("QRNOINVEN")) {}
    void PRINT_RPT(TDATA_GEN& DATOS) override { form_.PRINT_RPT(DATOS); }

private:
    TFQRNOINVEN form_;
};
