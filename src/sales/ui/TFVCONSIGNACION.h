#pragma once
#include "sales/ui/TFVENTADIR_MOD_PRE.h"

// The consignment sale: a price-editable credit sale of kind 8 (counter "C") whose goods leave
// on consignment; its save also records the consignment and its lines in the document's
// transaction.
class TFVCONSIGNACION : public TFVENTADIR_MOD_PRE {
    Q_OBJECT
public:
    static inline const QString kCashRefused = "Error:No puedes hacer ventas de contado";
    static inline const QString kCreditRefused = "Error:NO PUEDES HACER VENTAS A CREDITO AL CLIENTE ";

    explicit TFVCONSIGNACION(QWidget* parent = nullptr);
    void FormCreate() override;
    // Refuses cash, and credit to the counter customer, before the save of the price-editable sale.
    void BBSAVEClick() override;

protected:
    SaleSave::BeforeCommit documentRows() const override;
};
