#pragma once
#include "core/ui/Tfwingen2.h"

class QPushButton;

// Runs invoice template 1 by hand: each click issues one sale, stamped later like any other.
class TFPROGRAMACIONFAC : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFPROGRAMACIONFAC(QWidget* parent = nullptr);

    // Runs the template on a connection of its own and shows the outcome ("OK" or the error).
    void EJECUTAR();

    QPushButton* BEJECUTAR;
};
