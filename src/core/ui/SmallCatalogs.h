#pragma once
#include "core/ui/grid/CatalogGridScreen.h"

class QTabWidget;

// The small catalogs of the company database, each a grid over one table (CatalogGridScreen).

// Warehouses of the logged-in company, which every posted warehouse belongs to.
class TFALMACEN : public CatalogGridScreen {
    Q_OBJECT
public:
    explicit TFALMACEN(QWidget* parent = nullptr);
};

// Suppliers of the logged-in company: a read-only list and a page of their fields.
class TFPROV : public CatalogGridScreen {
    Q_OBJECT
public:
    explicit TFPROV(QWidget* parent = nullptr);
    QTabWidget* pages() const { return pages_; }
    // The edit box of a field on the "Detalle" page.
    QWidget* field(const QString& name) const;

private:
    QTabWidget* pages_;
};

class TFCOLORES : public CatalogGridScreen {
    Q_OBJECT
public:
    explicit TFCOLORES(QWidget* parent = nullptr);
};

class TFBANCOS : public CatalogGridScreen {
    Q_OBJECT
public:
    explicit TFBANCOS(QWidget* parent = nullptr);
};

// Units, with their SAT unit picked by "CAT SAT (F1)" into the current row, browsed or not.
class TFUNIDAD : public CatalogGridScreen {
    Q_OBJECT
public:
    explicit TFUNIDAD(QWidget* parent = nullptr);
};

class TFMARCA : public CatalogGridScreen {
    Q_OBJECT
public:
    explicit TFMARCA(QWidget* parent = nullptr);
};

class TFIMPUESTOS : public CatalogGridScreen {
    Q_OBJECT
public:
    explicit TFIMPUESTOS(QWidget* parent = nullptr);
};

// Product lines.
class TFCLAS : public CatalogGridScreen {
    Q_OBJECT
public:
    explicit TFCLAS(QWidget* parent = nullptr);
};

// Payment types, with their SAT payment form picked into a row being edited.
class TFTIPO_PAGOS : public CatalogGridScreen {
    Q_OBJECT
public:
    explicit TFTIPO_PAGOS(QWidget* parent = nullptr);
};

// Employees: the full name and start date are shown, not written.
class TFEMPLEADOS : public CatalogGridScreen {
    Q_OBJECT
public:
    explicit TFEMPLEADOS(QWidget* parent = nullptr);
};

// Product grades.
class TFCALI : public CatalogGridScreen {
    Q_OBJECT
public:
    explicit TFCALI(QWidget* parent = nullptr);
};

// Exchange rates, all of currency 1: every posted rate is stored under it.
class TFTIPOCAMBIO : public CatalogGridScreen {
    Q_OBJECT
public:
    explicit TFTIPOCAMBIO(QWidget* parent = nullptr);
};

// Currencies, with their SAT currency picked into a row being edited. Also the currency picker
// of other screens: "SELECCIONAR" (or a double click) leaves the current currency in the data
// module's SEL_ID_SAT, SEL_DESC_SAT, SEL_DESC2_SAT, SEL_ID_MONEDA and SEL_DATO_SAT and closes;
// closed otherwise, SEL_ID_SAT stays empty.
class TFMONEDA : public CatalogGridScreen {
    Q_OBJECT
public:
    explicit TFMONEDA(QWidget* parent = nullptr);
    // As a picker the SAT button is off.
    void setPicker();
    void SELECCIONAR();
};
