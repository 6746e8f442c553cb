#pragma once
#include "inventory/ui/TFORDENT_ADM.h"

class TFOT_ADM_MAT;

// Work order administration from which a line's raw material is assigned ("FORDENTR2ADMMATERIAL"):
// double-clicking a line opens its material screen.
class TFORDENTR2ADMMATERIAL : public TFORDENT_ADM {
    Q_OBJECT
public:
    explicit TFORDENTR2ADMMATERIAL(QWidget* parent = nullptr);

    // The material screen of the grid's line; an order with changes not saved opens none.
    TFOT_ADM_MAT* abrirMaterial(int row);
};
