#pragma once
#include "core/base/RowTypes.h"
#include "core/ui/Tfwingen2.h"
#include "finance/rules/PaymentReception.h"
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class TCON_DB;
class TCTAXCOB;
class TGridModel;

// A customer's payment against one open credit document: the lists come from the screen's
// connection; PaymentReception checks, records and commits the payment and prints its ticket.
class TFRECEP_PAGO : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFRECEP_PAGO(QWidget* parent = nullptr);
    ~TFRECEP_PAGO() override;

    void buscar();           // BitBtn1
    void buscarCliente();    // BitBtn2
    void guardar();          // BBSAVE
    void imprimir();         // BBPRINT
    void imprimirPago();     // BBPRINT2
    void showPaymentPage();  // the payment page as a double click opens it

    TGridModel* documents() const { return documents_; }
    TGridModel* movements() const { return movements_; }
    PaymentReception& rules() { return *rules_; }

    QComboBox* CBCLIENTE;
    QPushButton* BitBtn2;
    QPushButton* BitBtn1;
    QCheckBox* CHBFACTICKETS;
    QTabWidget* PAGES;
    QTableView* DBGrid2;  // documents
    QLabel* LDIF;
    QTableView* DBGrid1;  // movements of the selected document
    QRadioButton* RBGENERAL;
    QRadioButton* RBDETALLE;
    QPushButton* BBPRINT;
    QTableView* DBGDET;
    QDateEdit* DTP;
    QComboBox* DBLookupComboBox3;  // payment form
    QLineEdit* EDREF;
    QComboBox* DBLookupComboBox1;  // bank
    QLineEdit* EDNO_CHEQUE;
    QLineEdit* EdIMP;
    QLabel* LSAL2;
    QLabel* LABONO;
    QLabel* LTOTAL;
    QLabel* DBText1;
    QPushButton* BBSAVE;
    QPushButton* BBPRINT2;

private:
    int currentDocument() const;
    void documentChanged();
    void refreshPaymentPage();
    void amountTyped();
    void printTicket(const PaymentReception::Document& document);

    std::unique_ptr<TCON_DB> conn_;
    std::unique_ptr<TCTAXCOB> cxc_;
    std::unique_ptr<PaymentReception> rules_;
    TGridModel* documents_;
    TGridModel* paying_;
    TGridModel* movements_;
    TListMapString rows_;
    QString origin_ = "N";
};
