#pragma once
#include "sales/ui/TFVENTADIR_MOD_PRE.h"

// The advance (kind 4, folio "A"): one "CFDIANTICIPO" line; stamped later from the stamping
// screen.
class TFANTICIPOS_CFDI : public TFVENTADIR_MOD_PRE {
    Q_OBJECT
public:
    explicit TFANTICIPOS_CFDI(QWidget* parent = nullptr);
    void FormCreate() override;
    void GENERAR_VENTAYFOCUSONCB() override;
};
