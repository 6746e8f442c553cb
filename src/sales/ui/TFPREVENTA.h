#pragma once
#include "core/base/RowTypes.h"
#include "sales/ui/TFVENTADIR_MOD_PRE.h"

// The pre-sale: a salesperson builds the lines of an exit folio on the floor and prints an exit
// ticket whose barcode carries the folio; the cashier scans it into the direct sale. Or the
// folio is printed as a quotation.
class TFPREVENTA : public TFVENTADIR_MOD_PRE {
    Q_OBJECT
public:
    explicit TFPREVENTA(QWidget* parent = nullptr);
    void FormCreate() override;
    bool FormShortCut(int key, Qt::KeyboardModifiers modifiers) override;
    // Stores the pre-sale row (and its extra data) and closes the pre-sale for printing.
    void BBSAVEClick() override;
    // The exit ticket, or the quotation when "COTIZACION" is checked.
    void BBPRINTClick() override;

    TMapString PARAMS_R;      // header and footer lines of the exit ticket
    bool imprimirPV = false;  // "IMP_PREVENTA": the exit ticket is printed, else previewed

private:
    void printExitTicket();
    void afterSave(int customer);
};
