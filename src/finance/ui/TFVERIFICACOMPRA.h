#pragma once
#include "finance/rules/PurchaseVerification.h"
#include "finance/ui/TFCcuentasxpag.h"
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;

// "VERIFICAR COMPRA": the invoices of a period of the payables query, where the physical
// (delivery) status of the current purchase is fixed from system catalog 3 and marked to be
// reported to the central service.
class TFVERIFICACOMPRA : public TFCcuentasxpag {
    Q_OBJECT
public:
    explicit TFVERIFICACOMPRA(QWidget* parent = nullptr);
    ~TFVERIFICACOMPRA() override;

    void SBfixStatusClick();

    QPushButton* SBfixStatus;
    QComboBox* CBSTATUSCOMPRA;
    QLabel* STFOLIO;

protected:
    // Only the invoices of a period are shown.
    bool pageChangeAllowed(int from, int to) override;

private:
    void DsfacDataChange();
    void sincronizar_cb_status(int statusFisico);

    std::unique_ptr<PurchaseVerification> verification_;
};
