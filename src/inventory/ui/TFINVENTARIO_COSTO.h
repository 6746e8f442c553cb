#pragma once
#include "core/ui/Tfwingen2.h"
#include "inventory/records/TINVENTARIO_BEAN.h"
#include "platform/db/Query.h"
#include <memory>

class QLabel;
class QPushButton;
class QTableView;
class TCON_DB;
class TGridModel;

// "INVERSION INVENTARIO": the stock's sale value, cost and margin at the products' catalog
// prices, and the valuation at first-in-first-out layer cost with its export.
class TFINVENTARIO_COSTO : public Tfwingen2 {
    Q_OBJECT
public:
    QSize sizeHint() const override { return {1000, 640}; }
    explicit TFINVENTARIO_COSTO(QWidget* parent = nullptr);
    ~TFINVENTARIO_COSTO() override;

    void PROCESAR_PEPS();
    // The valuation of the last processing to a text file; enabled once it has run.
    void EXPORT();

    TGridModel* inversion() const { return inversion_; }
    TGridModel* peps() const { return peps_; }

    QTableView* DBGrid1;
    QLabel* STTOTAL;
    QLabel* STTOTAL_COMPRA;
    QLabel* STGANANCIA;
    QPushButton* BPROCESAR;
    QPushButton* BEXPORT;
    QTableView* SGPEPS;
    QLabel* STTOTAL_PC;
    QLabel* STTOTAL_PV;

    static inline const QString MASK_GRID = "###,###.00";
    static inline const QString MASK_TOTAL = "###,###,##0.00";
    static inline const QString MASK_PEPS = "####,###,###.00";

private:
    std::unique_ptr<TCON_DB> conn_;
    db::Query query_;
    TGridModel* inversion_;
    TGridModel* peps_;
    QList<TINVENTARIO_BEAN> ultimo_;
};
