#pragma once
#include "core/ui/Tfwingen2.h"
#include "platform/db/Query.h"
#include "reports/rules/SalesByCustomer.h"
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class TCON_DB;
class TGridModel;

// "VENTAS X CLIENTE": sales per customer grouped by day, month and year or per document, with
// pre-sales, effectiveness and, with "COSTOS", cost and profit; the export of what it shows.
class TFCVentasGralXCliente : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFCVentasGralXCliente(QWidget* parent = nullptr);
    ~TFCVentasGralXCliente() override;

    void FIND_VENTAS_X_CLIENTE();
    void DBGrid1TitleClick(const QString& field);
    void BBPRINTClick();
    // What the controls ask for now.
    SalesByCustomer::Search request() const;
    SalesByCustomer& business() { return *business_; }

    QDateEdit* DTP1;
    QDateEdit* DTP2;
    QComboBox* CBCLI;
    QPushButton* BitBtn1;
    QPushButton* BBPRINT;
    QCheckBox* CHB_COSTOS;
    QTabWidget* PC1;
    QCheckBox* CHBDAY;
    QCheckBox* CHBMONTH;
    QCheckBox* CHBYEAR;
    QTableView* DBGrid1;
    QTableView* DBGrid2;
    TGridModel* GRID1;
    TGridModel* GRID2;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void closeConnection();

    std::unique_ptr<TCON_DB> DB_CON;
    std::unique_ptr<SalesByCustomer> business_;
    db::Query IBQ;
    TListMapString shown_;
};
