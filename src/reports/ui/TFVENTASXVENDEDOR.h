/*
 * Holds one set of result rows that feeds the grid, the chart and the totals, along with the
 * connection they are read through.
 */
#pragma once
#include "core/ui/Tfwingen2.h"
#include "platform/db/Query.h"
#include "reports/rules/SalesBySeller.h"
#include <memory>

class QCheckBox;
class QChart;
class QChartView;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableView;
class QWidget;
class TCON_DB;
class TGridModel;

// "VENTAS X VENDEDOR": the sales of a range per seller as a grid, three totals and a bar chart.
class TFVENTASXVENDEDOR : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFVENTASXVENDEDOR(QWidget* parent = nullptr);
    ~TFVENTASXVENDEDOR() override;

    void BBBUSCARClick();
    void ejecutarConsulta(const QDate& FECHAINI, const QDate& FECHAFIN);
    // Needs rows_ from an earlier ejecutarConsulta(), as does getDatosGlobales().
    void graficar();
    void getDatosGlobales();
    void DBGTitleClick(const QString& field);
    void CHBIMPORTESClick();

    QDateEdit* DTPINI;
    QDateEdit* DTPFIN;
    QPushButton* BBBUSCAR;
    QCheckBox* CHBIMPORTES;
    QLabel* LTOTAL;
    QLabel* lnumVentas;
    QLabel* lprom;
    QWidget* Panel3;
    QTableView* DBG;
    TGridModel* GRID;
    QChartView* Chart1;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void closeConnection();

    // Declared before sellers_ and IBQ: members are destroyed in reverse order, so the connection
    // outlives both.
    std::unique_ptr<TCON_DB> CONN;
    std::unique_ptr<SalesBySeller> sellers_;
    db::Query IBQ;
    TListMapString rows_;
};
