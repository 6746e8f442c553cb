#pragma once
#include "core/ui/Tfwingen2.h"
#include <memory>

class DbNavigator;
class EditGridModel;
class FieldBinder;
class QLabel;
class QLineEdit;
class QListWidget;
class QTabWidget;
class QTableView;
class TCON_DB;
class TGridModel;

// What each supplier charges for each product (MATPROV), beside the product's sale prices:
// suppliers with rows on the left of "GENERAL", their products in the grid, one row edited on
// "DETALLE" with pick lists of products and suppliers. Each post and delete commits at once.
class TFmatprov : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFmatprov(QWidget* parent = nullptr);
    ~TFmatprov() override;

    // Fills the supplier list (only suppliers with rows).
    void FIND_PROV();
    // Fills the grid with one supplier's rows.
    void FIND_MAT_PROV(const QString& PROV);
    // The pick lists of the detail page, and the choice of one of their rows.
    void pickProduct();
    void pickSupplier();
    void choosePick(int row);

    EditGridModel* rows() const { return rows_; }
    TGridModel* pickList() const { return pick_; }

    QTabWidget* PAGES;
    QListWidget* PROVEEDORES;
    QTableView* DBG;
    DbNavigator* NAV;
    QLabel* LPRODUCTO;
    QLabel* LPROVEEDOR;
    QLabel* LMONEDA;
    QLabel* LMON;
    QTableView* LISTA;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    enum class Pick { None, Product, Supplier };
    QLineEdit* field(const QString& name, bool readOnly);
    void showCurrency();

    std::unique_ptr<TCON_DB> conn_;
    EditGridModel* rows_;
    FieldBinder* binder_;
    TGridModel* pick_;
    Pick picking_ = Pick::None;
};
