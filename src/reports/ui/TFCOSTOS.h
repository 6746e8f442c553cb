#pragma once
#include "core/ui/Tfwingen2.h"
#include "platform/db/Query.h"
#include <memory>

class QCheckBox;
class QDateEdit;
class QLabel;
class QListWidget;
class QPushButton;
class QTableView;
class TCON_DB;
class TGridModel;
class ProfitListing;

// "COSTOS": the profit of every sold line of a range of days with its total; the print button
// previews the profit per month and product, or with "EXPO" writes "costos.txt".
class TFCOSTOS : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFCOSTOS(QWidget* parent = nullptr);
    ~TFCOSTOS() override;

    void BUSCAR();
    void IMPRIMIR();

    QDateEdit* DTP1;
    QDateEdit* DTP2;
    QListWidget* LBPRODUCTOS;
    QPushButton* BBUSCAR;
    QPushButton* BBPRINT;
    QCheckBox* CHBEXPO;
    QTableView* DBGrid1;
    TGridModel* GRID;
    QLabel* LUTILIDAD;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void closeConnection();

    std::unique_ptr<TCON_DB> conn_;
    std::unique_ptr<ProfitListing> listing_;
    db::Query rows_;
};
