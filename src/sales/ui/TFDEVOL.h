#pragma once
#include "core/base/RowTypes.h"
#include "core/ui/Tfwingen2.h"
#include "sales/records/TVENTAGRAL.h"
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TCON_DB;
class TGridModel;

// Returns of ticket items ("DEVOLUCIONES"): a ticket is loaded, the quantity to return is typed
// per line and saved as one return (TDEVDAO), whose printout follows.
class TFDEVOL : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFDEVOL(QWidget* parent = nullptr);
    ~TFDEVOL() override;

    // Opens on a given ticket: loaded at once, its number and printing not to be changed.
    void SET_FOLIO_VENTA_INI(int folio);
    void LOAD_TICKET();
    void SAVE();
    void PRINT();

    QLineEdit* EDFOL;
    QLineEdit* EdSERIE;
    QPushButton* BLOAD;
    QLabel* LTICKET;
    QTableView* DBG;
    TGridModel* GRID;
    QLabel* LIMPORTE;
    QPushButton* BSAVE;
    QPushButton* BPRINT;

    int TRX_SALIDA = 0;
    int FOL_TICKET = 0;
    TVENTAGRAL VENTADEV;

private:
    void reload();
    bool typed(const TMapString& row, const QString& text);

    std::unique_ptr<TCON_DB> CONDB_C;
    bool returned_ = false;
    double refunded_ = 0;  // what the return made handed back
};
