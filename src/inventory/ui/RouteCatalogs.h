#pragma once
#include "core/ui/grid/CatalogGridScreen.h"

// The company's vehicles.
class TFVEHICULOS : public CatalogGridScreen {
    Q_OBJECT
public:
    explicit TFVEHICULOS(QWidget* parent = nullptr);
};

// The employees who drive and help on routes (PUESTO and TELEFONO are kept but not shown).
class TFEMPLEADO : public CatalogGridScreen {
    Q_OBJECT
public:
    explicit TFEMPLEADO(QWidget* parent = nullptr);
};
