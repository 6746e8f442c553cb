#pragma once
#include "core/ui/Tfwingen2.h"
#include <memory>

class DirectMovement;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "MOVIMIENTOS DIRECTOS DE ALMACEN": one product's stock entered or removed by hand in a
// warehouse. The screen gathers the entry; DirectMovement looks products up and posts.
class TFMOVTOS : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFMOVTOS(QWidget* parent = nullptr);
    ~TFMOVTOS() override;

    // Enter in "COD BAR".
    void lookupBarcode();
    // Leaving "PRODUCTO".
    void EdMATExit();
    // The product search dialog; fills the product fields when fill and a product was chosen.
    void searchProduct(bool fill);
    void refreshStock();
    void recompute();
    void save();

    QComboBox* ComboBox1;
    QComboBox* DBLookupComboBox1;
    QLabel* DBText1;
    QLineEdit* Edit2;
    QLineEdit* EDCODBAR;
    QLineEdit* EdMAT;
    QLabel* LMAT;
    QLabel* LUNIDAD;
    QLineEdit* edObs;
    QLineEdit* ED_PC;
    QCheckBox* CBUPDATE_PC;
    QLineEdit* EDCAJAS;
    QLabel* STEXIS;
    QLineEdit* EdCANTI;
    QLabel* STFAC_CONV;
    QLabel* STSUBTOTAL;
    QLineEdit* EDTOTAL;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

private:
    QString almacen() const;
    void showProduct();

    std::unique_ptr<DirectMovement> rules_;
    double stock_ = 0;
};
