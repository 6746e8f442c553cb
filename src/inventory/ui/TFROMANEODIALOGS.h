#pragma once
#include "core/base/RowTypes.h"
#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TCON_DB;
class TGridModel;

// The producer products whose layout has a code length; the chosen row becomes the run's
// current suggestion.
class TFROMANEOSUGEST : public QDialog {
    Q_OBJECT
public:
    TFROMANEOSUGEST(int cbSize, QWidget* parent = nullptr);
    ~TFROMANEOSUGEST() override;
    void ACEPTAR();
    QTableView* DBGrid1;
    TGridModel* rows() const { return rows_; }

private:
    std::unique_ptr<TCON_DB> conn_;
    TGridModel* rows_;
};

// "AGREGAR CAJA MANUALMENTE": a number of boxes of one product with their total weight.
class TFADDBOXMANUAL : public QDialog {
    Q_OBJECT
public:
    TFADDBOXMANUAL(int trx, const QString& material, const QString& name, const QString& cb,
                   QWidget* parent = nullptr);
    ~TFADDBOXMANUAL() override;
    void GUARDAR();
    void pickProduct();
    QLabel* LPRODUCTO;
    QLineEdit* EDNUMCAJAS;
    QLineEdit* EDPESO;
    QPushButton* BGUARDAR;

private:
    int trx_;
    QString material_, cb_;
};

// The weight of one assigned box.
class TFROMANEO_CHANGE_PESO : public QDialog {
    Q_OBJECT
public:
    TFROMANEO_CHANGE_PESO(TCON_DB& conn, int trx, QWidget* parent = nullptr);
    void fill(int ctrl, double weight, const QString& product, const QString& code);
    // Looks the code typed up in the list.
    void BUSCAR();
    void GUARDAR();
    QLabel* LPRODUCTO;
    QLineEdit* EDCODBAR;
    QLineEdit* EDPESO_OR;
    QLineEdit* EDPESO_NEW;
    QPushButton* BGUARDAR;

private:
    TCON_DB& conn_;
    int trx_;
    int ctrl_ = -1;
};
