#pragma once
#include "inventory/ui/TFFILTROS.h"
#include "platform/db/Query.h"

class QRadioButton;
class QTableView;
class TGridModel;

// "INVENTARIO X MES": the monthly stock of the default warehouse for a year, and its export.
class TFCINVXMES : public TFFILTROS {
    Q_OBJECT
public:
    QSize sizeHint() const override { return {1000, 600}; }
    explicit TFCINVXMES(QWidget* parent = nullptr);
    ~TFCINVXMES() override;

    void BUSCAR();
    void IMPRIMIR();
    int status() const;
    TGridModel* meses() const { return meses_; }

    QLineEdit* EDANIO;
    QRadioButton* RBINACTIVOS;
    QRadioButton* RBACTIVOS;
    QRadioButton* RBAMBOS;
    QPushButton* BBUSCAR;
    QCheckBox* CHBEXPORTAR;
    QPushButton* BIMPRIMIR;
    QTableView* DBGrid1;

private:
    void open(db::Query& q);

    db::Query query_;
    TGridModel* meses_;
};
