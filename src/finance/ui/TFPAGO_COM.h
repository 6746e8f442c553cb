#pragma once
#include "core/base/RowTypes.h"
#include "core/base/TIBQ_CONV.h"
#include "core/ui/Tfwingen2.h"
#include <memory>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class SupplierPayment;
class TCON_DB;
class TGridModel;

// "PAGOS A PROVEEDORES": a payment against one open invoice of the supplier of the last
// search. The lists come from the screen's connection; SupplierPayment checks, records and
// commits the payment.
class TFPAGO_COM : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFPAGO_COM(QWidget* parent = nullptr);
    ~TFPAGO_COM() override;

    void buscar();            // BitBtn1
    void guardar();           // BBSAVE
    void imprimir();          // BBPRINT2
    void showPaymentPage();   // as a double click on an invoice does
    void VALODACION_TC();     // the rate of the selected invoice and the conversion

    const QString& getIdProv() const { return prov_; }
    TGridModel* invoices() const { return invoices_; }
    TGridModel* movements() const { return movements_; }
    SupplierPayment& rules() { return *rules_; }

    QComboBox* CB_PROV;
    QPushButton* BitBtn1;
    QTabWidget* PageControl1;
    QTableView* DBGrid2;  // open invoices
    QLabel* LDIF;
    QTableView* DBGrid1;  // movements of the selected invoice
    QTableView* DBGrid3;  // the same invoices on the payment page
    QLabel* DBText1;      // the selected invoice's folio
    QComboBox* DBLookupComboBox3;  // payment type
    QLineEdit* EDREF;
    QComboBox* DBLookupComboBox1;  // bank
    QLineEdit* EDNO_CHEQUE;
    QDateEdit* DTP;
    QLineEdit* EdIMP;
    QLabel* LSAL2;
    QLabel* LABONO;
    QLabel* LTOTAL;
    QLineEdit* LTC;
    QLabel* LCONVERS;
    QPushButton* BBSAVE;
    QPushButton* BBPRINT2;

private:
    void FIND_FAC(const QString& prov);
    void FIND_TC();
    int currentInvoice() const;
    int currency() const;
    void invoiceChanged();
    void amountChanged();
    void selectInvoice(int row);

    std::unique_ptr<TCON_DB> conn_;
    std::unique_ptr<SupplierPayment> rules_;
    TLIST_DATOS_CVE suppliers_;
    QString prov_;  // the supplier of the last search
    TListMapString rows_;
    TGridModel* invoices_;
    TGridModel* paying_;
    TGridModel* movements_;
    bool rateUnstored_ = false;
};
