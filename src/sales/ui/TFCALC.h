#pragma once
#include "platform/db/Query.h"
#include "sales/rules/AreaCalculator.h"
#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TCON_DB;
class TGridModel;

// The area calculator ("CALCULADORA PARA CM2"): lines whose quantity is pieces x base x height,
// gathered under an exit folio of its own on the sale's connection (nothing is committed
// here). F12 hands the folio to the sale, which copies its lines; Escape hands none.
class TFCALC : public QDialog {
    Q_OBJECT
public:
    // Takes the calculator's exit folio; vnum_partidas is the sale's highest line number.
    TFCALC(TCON_DB& vcon_cal, int vnum_partidas, QWidget* parent = nullptr);
    ~TFCALC() override;

    // The calculator's folio once F12 handed it over, else 0.
    int folioAceptado() const { return accepted_; }
    int folio() const { return calc_.folio(); }

    // Shows the run's current product (the product search's pick).
    void set_datos_producto();
    void calc_total();
    void change_PRODUCT();
    void delete_item();
    void SALVAR();

    QLineEdit* LECB;
    QLabel* LCVEPROD;
    QLabel* LDESCPROD;
    QLabel* LPRECIO;
    QLineEdit* LECANTIDAD;
    QLineEdit* LEBASE;
    QLineEdit* LEALTURA;
    QPushButton* Button1;
    QTableView* dbgDetCalc;
    QLabel* LTOT;
    QPushButton* BBSAVE;
    QPushButton* BBDEL_ITEM;
    TGridModel* lines() const { return model_; }

public slots:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void findProduct();

    AreaCalculator calc_;
    db::Query query_;
    TGridModel* model_;
    int accepted_ = 0;
};
