#pragma once
#include "core/ui/Tfwingen2.h"
#include "platform/db/Query.h"
#include <memory>

class CashCutGeneration;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TCON_DB;
class TGridModel;

// "CORTES DE CAJA": per point of sale, what its open payments add up to (cash received,
// credit charged, by payment type), the cut of the selected one ("GENERAR ..."), its print,
// and the petty cash of this workstation ("GASTOS").
class TFCOR_CAJA : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFCOR_CAJA(QWidget* parent = nullptr);
    ~TFCOR_CAJA() override;

    void FIND_DATOS_PARA_CC(const QString& S_PV);
    void generar();
    void imprimir();
    void gastos();
    // The open payments of the selected point of sale, one by one: 1 cash sales, 2 credit
    // sales, 3 payments of credit sales.
    void detalle(int selection);

    QLabel* LIMPORTE;
    QLineEdit* EDFOLIO;
    QGroupBox* PANCONTADO;
    QGroupBox* PANCREDITO;
    QLineEdit* EDCONTADO;
    QLineEdit* EDCREDITO;
    QPushButton* LVENTAS;
    QPushButton* LPAGOS;
    QPushButton* LCREDITO;
    QTableView* DBCONTADO;
    QTableView* DBPAGOS;
    QTableView* DBCREDITO;
    QTableView* DBUSUARIOS;
    QPushButton* BBGENERAR;
    QComboBox* CBPRINT;
    QPushButton* BBPRINT;
    QPushButton* BBGASTOS;
    TGridModel* pointsOfSale() const { return usuarios_; }
    TGridModel* breakdown(int selection) const;
    bool HIDE_IMPORTES = false;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QString selectedPointOfSale() const;
    void showBreakdowns(int cut, const QString& pv);
    void showAmounts(double contado, double credito);
    void closeConnections();

    std::unique_ptr<TCON_DB> work_;
    std::unique_ptr<TCON_DB> list_;
    std::unique_ptr<CashCutGeneration> cuts_;
    db::Query IBQUSUARIOS;
    db::Query IBQDETALLE;
    TGridModel* usuarios_;
    TGridModel* contado_;
    TGridModel* credito_;
    TGridModel* pagos_;
};
