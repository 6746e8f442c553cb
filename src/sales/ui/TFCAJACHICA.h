#pragma once
#include "platform/db/Query.h"
#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TCON_DB;
class TGridModel;

// Petty cash ("GASTOS"): the money taken out of this workstation's till since its last cut,
// and "GUARDAR" to write down another; or, for a closed cut, the movements it took.
class TFCAJACHICA : public QDialog {
    Q_OBJECT
public:
    explicit TFCAJACHICA(QWidget* parent = nullptr);
    ~TFCAJACHICA() override;

    void BUSCAR_DATOS_SIN_CC();
    void BUSCAR_DATOS_CON_CC(int VCC);
    void GETTOTAL();
    void guardar();

    QLineEdit* EDDESCRIPCION;
    QLineEdit* EDIMPORTE;
    QPushButton* BBGUARDAR;
    QTableView* DBGRID;
    QLineEdit* EDTOTAL;
    TGridModel* rows() const { return rows_; }
    bool CONSULTA = false;

public slots:
    void done(int r) override;

private:
    void show(db::Query& query);

    std::unique_ptr<TCON_DB> conn_;
    db::Query IBQ;
    TGridModel* rows_;
};
