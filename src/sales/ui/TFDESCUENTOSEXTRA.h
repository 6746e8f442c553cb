#pragma once
#include "core/ui/Tfwingen2.h"
#include "sales/records/TVENTA_.h"
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class TCON_DB;

// "DESCUENTO EXTRA": a credit ticket gets an extra percent of discount on every line; the new
// total is previewed while the percent is typed (TDescuentosExtraService does the work).
class TFDESCUENTOSEXTRA : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFDESCUENTOSEXTRA(QWidget* parent = nullptr);
    ~TFDESCUENTOSEXTRA() override;

    void LOAD_TICKET();
    void SAVE();

    QLineEdit* EDFOL;
    QLineEdit* EdSERIE;
    QPushButton* BLOAD;
    QLabel* LIMPORTE;
    QLineEdit* EDPORC;
    QLabel* LNUEVO;
    QPushButton* BSAVE;

    int FOL_TICKET = 0;
    double importeOr = 0;
    TVENTA_ VENTADATA;
    double newporcentajeExtra = 0;

private:
    void preview();

    std::unique_ptr<TCON_DB> CONDB_C;
};
