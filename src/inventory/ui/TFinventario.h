#pragma once
#include "core/ui/Tfwingen2.h"
#include "platform/db/Query.h"
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class QToolButton;
class TCON_DB;
class TGridModel;

// "CONSULTA DEL INVENTARIO": the stock of every warehouse, the products of one warehouse and one
// product's stock in each warehouse, with brand, line and grade filters, printouts and exports.
class TFinventario : public Tfwingen2 {
    Q_OBJECT
public:
    QSize sizeHint() const override { return {1000, 640}; }
    explicit TFinventario(QWidget* parent = nullptr);
    ~TFinventario() override;

    void BUSCAR();
    void BUSCAR_PRODUCTO();
    // Shows the product the search returned and its stock per warehouse.
    void setProducto(const QString& clave, const QString& nombre, const QString& cb);
    // The product's stock per checked warehouse (every warehouse when none is checked).
    void showProduct();
    void IMPRIMIR();
    // The checked warehouses, each key between double quotes, separated by commas.
    QString almacenes() const;
    TGridModel* warehouses() const { return warehouses_; }
    TGridModel* products() const { return products_; }
    TGridModel* productStock() const { return productStock_; }

    QTabWidget* PAGES;
    QComboBox* CBMARCA;
    QComboBox* CBLINEA;
    QComboBox* CBCALIFICACION;
    QListWidget* CLBALMACENES;
    QRadioButton* RBCANCELADAS;
    QRadioButton* RBACTIVAS;
    QPushButton* BBUSCAR;
    QTableView* DBGALMACENES;
    QTableView* DBGPRODUCTOS;
    QLineEdit* EDCB;
    QToolButton* BBUSCAR_PROD;
    QLineEdit* EDIDPRODUCTO;
    QLineEdit* EDNOMBRE;
    QTableView* DBGPROD_ALM;
    QLabel* STTOTAL;
    QCheckBox* CHBEXPORTAR;
    QCheckBox* CHBTICKET;
    QCheckBox* CHBINACTIVOS;
    QPushButton* BIMPRIMIR;

private:
    QString almacenActual() const;
    QString almacenActualNombre() const;

    std::unique_ptr<TCON_DB> conn_;
    db::Query warehousesQuery_;
    db::Query productsQuery_;
    db::Query productStockQuery_;
    TGridModel* warehouses_;
    TGridModel* products_;
    TGridModel* productStock_;
    QString material_;
};
