#pragma once
#include "core/ui/Tfwingen2.h"
#include <memory>

class DbNavigator;
class EditGridModel;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TCON_DB;

// "RELACION PRODUCTOR Y TU PRODUCTO": which producers' products are one product of the
// catalog, with their fixed weight and the decimals of the weight in their codes.
class TFRELPRODUCTORPRO : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFRELPRODUCTORPRO(QWidget* parent = nullptr);
    ~TFRELPRODUCTORPRO() override;

    // Shows a product of the catalog and its producer rows.
    void setProduct(const QString& cb, const QString& name, const QString& unit);
    void pickProduct();

    QLabel* LPRODUCTO;
    QLabel* LUNIDAD;
    QPushButton* BBUSCAR;
    QTableView* DBGrid1;
    DbNavigator* NAV;
    QComboBox* CBPRODUCTOR;
    QLineEdit* EDPRODUCTO;
    QLineEdit* EDPESO_FIJO;
    QLineEdit* EDNUM_DEC;
    QLineEdit* EDCB;
    EditGridModel* rows() const { return rows_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<TCON_DB> CON_DB_CON;
    EditGridModel* rows_;
    QString cb_;
};
