#pragma once
#include "core/ui/Tfwingen2.h"
#include <memory>

class DbNavigator;
class EditGridModel;
class QLineEdit;
class QPushButton;
class QTableView;
class TCON_DB;

// The producers and the layout of their box barcodes, with the weight positions derived from a
// sample code.
class TFROMANEMARCA : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFROMANEMARCA(QWidget* parent = nullptr);
    ~TFROMANEMARCA() override;

    void DERIVAR();
    void GUARDAR_LAYOUT();

    QTableView* DBGrid1;
    DbNavigator* NAV;
    QLineEdit* EDCLAVE;
    QLineEdit* EDMARCA;
    QLineEdit* EDCB;
    QLineEdit* EDPESO;
    QLineEdit* EDTAMANO;
    QLineEdit* EDINDICE_INI;
    QLineEdit* EDINDICE_FIN;
    QPushButton* BDERIVAR;
    QPushButton* BGUARDAR;
    EditGridModel* rows() const { return rows_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<TCON_DB> DBconn;
    EditGridModel* rows_;
};
