#pragma once
#include "sales/ui/TFVENTASGRAL.h"

// The warehouse exit for sale: the goods of an exit folio leave the warehouse before the sale is
// made; the sale of the folio later moves no stock.
class TFSAL_ALMACEN : public TFVENTASGRAL {
    Q_OBJECT
public:
    explicit TFSAL_ALMACEN(QWidget* parent = nullptr);
    void FormCreate() override;
    bool FormShortCut(int key, Qt::KeyboardModifiers modifiers) override;
    // The header gathered as for a sale, then the exit of every line of the folio. A refusal is
    // raised as "Error al guardar:" + its text and posts nothing.
    void BBSAVEClick() override;
    // Previews the exit with its prices ("TFQRSAL_ALM_PRECIOS").
    void BBPRINTClick() override;
};
