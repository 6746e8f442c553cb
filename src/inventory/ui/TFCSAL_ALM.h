#pragma once
#include "core/ui/Tfwingen2.h"
#include "platform/db/Query.h"
#include <memory>

class QDateEdit;
class QPushButton;
class QTableView;
class TCON_DB;
class TGridModel;

// The warehouse exit folios of a range of days ("CONSULTAS SALIDAS DEL ALMACEN PARA VENDER"),
// each folio's lines with their sale state, and the printed folio.
class TFCSAL_ALM : public Tfwingen2 {
    Q_OBJECT
public:
    QSize sizeHint() const override { return {960, 560}; }
    explicit TFCSAL_ALM(QWidget* parent = nullptr);
    ~TFCSAL_ALM() override;

    void BUSCAR();
    void showFolio(int row);
    int currentFolio() const;
    TGridModel* folios() const { return folios_; }
    TGridModel* lines() const { return lines_; }

    QDateEdit* DTPINI;
    QDateEdit* DTPFIN;
    QPushButton* BBUSCAR;
    QPushButton* BIMPRIMIR;
    QTableView* DBGFOLIOS;
    QTableView* DBGLINEAS;

private:
    std::unique_ptr<TCON_DB> conn_;
    db::Query folioQuery_;
    db::Query lineQuery_;
    TGridModel* folios_;
    TGridModel* lines_;
};
