#pragma once
#include "einvoice_admin/rules/CfdiCancellation.h"
#include "einvoice_admin/ui/TFAC_ELEC_ADM.h"
#include <memory>

class QPushButton;
class QTextEdit;

// Cancels the CFDI of a listed sale document (CfdiCancellation) after asking the reason
// (TFOBSERVACIONES); shows an invoice's cancellation receipt and remarks and a payment
// document's complement, read only; colours the invoice list.
class TFAC_ELEC_ADM_CANCELAR : public TFAC_ELEC_ADM {
    Q_OBJECT
public:
    explicit TFAC_ELEC_ADM_CANCELAR(QWidget* parent = nullptr);
    ~TFAC_ELEC_ADM_CANCELAR() override;

    // The tabs, in the order they are shown.
    enum Tab { FACTURAS, NOTAS_CREDITO, PAGOS_TAB, ANTICIPOS, NOTA_CARGO, TRASLADO };
    TGridModel* list(int tab) const;
    QTableView* grid(int tab) const;

    void BBCANCELARClick();
    void show_acuse();
    void DBGrid5DblClick();
    void DBGrid1DblClick();

    // The invoice list's row colour: overdue credit, requested, cancelled or unstamped, or other.
    static QColor invoiceRowColour(const TMapString& row);

    QPushButton* BBCANCELAR;
    QPushButton* bbacuse;
    QTextEdit* REACUSE_CAN;

private:
    class Progress;
    void showResult(const CfdiCancellation::Resultado& r);
    std::unique_ptr<Progress> progress_;
};
