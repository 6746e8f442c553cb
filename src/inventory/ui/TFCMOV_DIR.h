#pragma once
#include "core/ui/Tfwingen2.h"
#include "platform/db/Query.h"
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TCON_DB;
class TGridModel;

// Query of the count captures ("MOVIMIENTOS DIRECTOS"): the captures of a date range, the lines
// of the selected one, the value of the posted lines of a range of captures, the printed capture
// and the products not counted since a capture. It only reads.
class TFCMOV_DIR : public Tfwingen2 {
    Q_OBJECT
public:
    QSize sizeHint() const override { return {1000, 640}; }
    explicit TFCMOV_DIR(QWidget* parent = nullptr);
    ~TFCMOV_DIR() override;

    void CONSULTAR();
    void showLines();
    void BALANCE_();
    void IMPRIMIR();
    void NO_INVENTARIADOS();
    TGridModel* captures() const { return captures_; }
    TGridModel* lines() const { return lines_; }

    QDateEdit* DTP1;
    QDateEdit* DTP2;
    QPushButton* Button1;
    QTableView* DBGrid2;
    QTableView* DBGrid1;
    QCheckBox* CBDIFERIENCIAS;
    QLineEdit* EdFOLINI;
    QLineEdit* EdFOLFIN;
    QPushButton* BALANCE;
    QLabel* ST_IMPORTEENTRADAS;
    QLabel* ST_IMPORTESALIDAS;
    QLabel* ST_IMPORTESALDO;
    QPushButton* BitBtn2;
    QLineEdit* EDTRXINI;
    QComboBox* CBCLAS;
    QPushButton* SpeedButton1;

private:
    std::unique_ptr<TCON_DB> conn_;
    db::Query capturesQuery_;
    db::Query linesQuery_;
    TGridModel* captures_;
    TGridModel* lines_;
};
