#pragma once
#include "platform/db/Query.h"
#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TCON_DB;
class TGridModel;

// One box captured by hand ("CAPTURA DE CAJA DIRECTA"): warehouse, product, quantity and box
// count. The caller shows it modally and reads the data module's box record afterwards: an
// empty MATERIAL means that nothing was captured.
class TFCAP_CAJA : public QDialog {
    Q_OBJECT
public:
    QSize sizeHint() const override { return {760, 480}; }
    explicit TFCAP_CAJA(QWidget* parent = nullptr);
    ~TFCAP_CAJA() override;

    // Fills the data module's box record and closes; an empty quantity closes without a box.
    void GUARDAR();
    // Captures into that warehouse only, one box at a time (the origin of a box transfer).
    void onlyWarehouse(const QString& clave);
    TGridModel* warehouses() const { return warehouses_; }
    TGridModel* products() const { return products_; }

    QTableView* DBGALMACEN;
    QTableView* DBGPRODUCTOS;
    QLineEdit* EDCANTIDAD;
    QLineEdit* EDCAJAS;
    QLabel* LALMACEN;
    QLabel* LPRODUCTO;
    QPushButton* BGUARDAR;

protected:
    void showEvent(QShowEvent* event) override;

private:
    int currentRow(QTableView* view) const;
    void showChoice();

    std::unique_ptr<TCON_DB> conn_;
    db::Query warehouseQuery_;
    db::Query productQuery_;
    TGridModel* warehouses_;
    TGridModel* products_;
};
