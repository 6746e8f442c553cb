#pragma once
#include "core/ui/Tfwingen2.h"
#include "core/base/RowTypes.h"
#include "platform/db/Query.h"
#include <memory>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TCON_DB;
class TGridModel;
struct TDATA_GEN;

// "CONSULTA CORTE DE CAJA": the cuts of a date range with their total; for the selected cut,
// its breakdown computed again from the payments that carry its number, its payments one by
// one, its petty cash, and its six printouts.
class TFCCOR_CAJA : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFCCOR_CAJA(QWidget* parent = nullptr);
    ~TFCCOR_CAJA() override;

    void buscar();
    void FIND_CORTE(int NFOL);
    // The selected cut's payments: 1 cash sales, 2 credit sales, 3 payments of credit sales.
    void detalle(int selection);
    void gastos();
    void imprimir();

    QDateEdit* DTFECINI;
    QDateEdit* DTFECFIN;
    QPushButton* BBUSCAR;
    QTableView* DBCORTES;
    QLabel* LTOTAL;
    QComboBox* CBPRINT;
    QPushButton* BBPRINT;
    QLineEdit* EDPUNTOVENTA;
    QLineEdit* EDCONTADO;
    QLineEdit* EDCREDITO;
    QLineEdit* EDIMPORTE;
    QPushButton* LVENTAS;
    QPushButton* LPAGOS;
    QPushButton* LCREDITO;
    QPushButton* BBGASTOS;
    TGridModel* cuts() const { return cortes_; }
    TGridModel* breakdown(int selection) const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    int selectedCut() const;
    QString selectedValue(const QString& field) const;
    // The record of the printouts read by cut: the cut, its point of sale and date, the run's
    // settings, "PRINTER2" and "NOM_SYS".
    void cutRecord(TDATA_GEN& datos, TMapString& report) const;
    void closeConnection();

    std::unique_ptr<TCON_DB> conn_;
    db::Query IBQCORTES;
    db::Query IBQDETALLE;
    TGridModel* cortes_;
    TGridModel* contado_;
    TGridModel* credito_;
    TGridModel* pagos_;
};
