#pragma once
#include "inventory/ui/TFORDENTRv2.h"

class DbNavigator;

// Work order administration ("FORDENT_ADM"): a new order takes the next number of counter "R",
// an order's lines are edited in the grid, and "GUARDAR" stores the header and commits it with
// the lines as one unit.
class TFORDENT_ADM : public TFORDENTRv2 {
    Q_OBJECT
public:
    explicit TFORDENT_ADM(QWidget* parent = nullptr);

    void NUEVA();
    void MODIFICAR();
    void GUARDAR();
    // "Producto": the chosen product's barcode goes into the current line.
    void PRODUCTO();

    QPushButton* BBNEW;
    QPushButton* BBMOD;
    QPushButton* BBSAVE;
    QPushButton* Button2;
    DbNavigator* DBNavigator1;

protected:
    // Leaving the detail page drops what was not saved: its lines would otherwise be committed
    // later without their header.
    void paginaCambiada(int index) override;

private:
    void mostrarModo();
};
