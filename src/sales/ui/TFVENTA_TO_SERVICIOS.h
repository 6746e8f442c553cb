#pragma once
#include "sales/ui/TFVENTADIR_MOD_PRE.h"

// The open sale of a service place: the price-editable sale on the place's exit folio, which the
// user goes on filling and saves like any other. Its grid's columns follow the per-user
// parameters of its own class name ("EDIT_CANTIDAD_" makes the quantity editable).
class TFVENTA_TO_SERVICIOS : public TFVENTADIR_MOD_PRE {
    Q_OBJECT
public:
    TFVENTA_TO_SERVICIOS(int folSal, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    int folSal_;
    bool opened_ = false;
};
