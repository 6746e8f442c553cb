#pragma once
#include "core/ui/Tfwingen2.h"
#include "finance/rules/PayablesQuery.h"
#include "platform/db/Query.h"
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableView;
class TCON_DB;
class TGridModel;

// "CONSULTA ESTADO DE CUENTAS POR PAGAR": the supplier summary, the invoices by supplier and
// due state with their balances per currency and movements and the payables printouts, and the
// invoices of a period with their reception state and exports. It reads through a connection of
// its own (PayablesQuery), committed and closed when the screen closes.
class TFCcuentasxpag : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFCcuentasxpag(QWidget* parent = nullptr);
    ~TFCcuentasxpag() override;
    QSize sizeHint() const override { return {1010, 660}; }

    void buscar_facturas(const QString& order_by);
    int STATUS_FACTURAS() const;
    void FIND_ABO(const QString& VDOC, const QString& VID_PROV);
    void BitBtn1Click() { buscar_facturas(query_->orderLetter()); }
    void DBGrid3TitleClick(int column);
    void BBPRINTClick();
    void SBFINDFACClick();
    void BitBtn2Click();
    // The purchase detail window of the current invoice of the second or third tab.
    void DBGrid3DblClick();
    void DBGrid5DblClick();
    PayablesQuery& query() { return *query_; }

    QTabWidget* PAGES;
    // First tab.
    QTableView* DBGrid1;
    TGridModel* GRID1;
    QLabel* LCRED;
    QLabel* LPAG;
    QLabel* LDIF;
    // Second tab.
    QComboBox* CBPROV;
    QPushButton* BitBtn1;
    QRadioButton* RB1;
    QRadioButton* rb2;
    QRadioButton* RB3;
    QSpinBox* EDDIAS;
    QCheckBox* CB;
    QCheckBox* CHBOXFECHA;
    QDateEdit* DTP1;
    QDateEdit* DTP2;
    QCheckBox* CBCANCEL;
    QTableView* DBGrid3;
    TGridModel* GRID3;
    QLabel* LSALMX;
    QLabel* LSALDL;
    QTableView* DBGrid4;
    TGridModel* GRID4;
    QRadioButton* RBPRINT1;
    QRadioButton* RBPRINT2;
    QRadioButton* RBPRINT3;
    QPushButton* BBPRINT;
    // Third tab.
    QDateEdit* DTPINI;
    QDateEdit* DTPFIN;
    QRadioButton* RBCAN;
    QRadioButton* RBACT;
    QRadioButton* RBALL;
    QLineEdit* EDFAC;
    QPushButton* SBFINDFAC;
    QTableView* DBGrid5;
    TGridModel* GRID5;
    QRadioButton* RGGENERAL;
    QRadioButton* RGINDIVIDUALES;
    QCheckBox* CHBEXPORT;
    QPushButton* BitBtn2;

protected:
    void closeEvent(QCloseEvent* event) override;
    // The screen's own connection, for a screen built on this one.
    TCON_DB& connection() { return *CON; }
    // A screen built on this one may refuse a change of tab.
    virtual bool pageChangeAllowed(int /*from*/, int /*to*/) { return true; }

private:
    void FormCreate();
    QWidget* summaryPage();
    QWidget* invoicesPage();
    QWidget* periodPage();
    void dueChoiceChanged();
    void currentInvoiceChanged();
    PayablesQuery::Search search() const;
    QList<std::pair<QString, QString>> listedPurchases();

    std::unique_ptr<TCON_DB> CON;
    std::unique_ptr<PayablesQuery> query_;
    TListMapString suppliers_;
    db::Query IBQSUMMARY, IBQFACS, IBQMOV, IBQPERIOD;
    int page_ = 0;
};
