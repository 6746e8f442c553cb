#pragma once
#include "core/ui/Tfwingen2.h"
#include "finance/rules/ReceivedPayments.h"
#include "platform/db/Query.h"
#include <memory>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class TCON_DB;
class TGridModel;

// The payments received on customer documents of the local warehouse (ReceivedPayments), by
// dates or one document, with their total, a document's lines and the text export. It also
// serves as the viewer of one invoice's payments and as the picker of the payments a payment
// complement covers (the shared TDMod::PAGOS and TDMod::LISTA_PAGOS).
class TFCRECEP_PAGO : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFCRECEP_PAGO(QWidget* parent = nullptr);
    ~TFCRECEP_PAGO() override;
    QSize sizeHint() const override { return {1010, 600}; }

    // Viewer of an invoice's payments: the customer's payments of that invoice, shown modally.
    static void showInvoicePayments(QWidget* owner, int cliente, const QString& nombre, int folio,
                                    const QString& serie);
    // Picker of the payment-complement editor: empties the shared selection, lists the customer's
    // invoice payments a payment CFDI states (ReceivedPayments::forComplement; every customer's
    // when allCustomers) with several rows selectable, shown modally. Afterwards
    // TDMod::LISTA_PAGOS holds a multiple pick, else TDMod::PAGOS a single one (VFOLIO_OR 0:
    // nothing picked).
    static void pickForComplement(QWidget* owner, const QList<tcomplemento_pago>& pagos, bool allCustomers, int cliente,
                                  const QString& nombre);

    void set_idcliente(int vcli, const QString& vnombre);
    void set_off_idcliente();
    void FILL_LISTDETPAGOS(const QList<tcomplemento_pago>& LIST_PAG_GEN);
    void setMultiSelect(bool on);
    void BBCONSULTARClick();
    // Picks the current row, or the selected rows when two or more are selected.
    void SELECCIONAR_MULTI();
    void BitBtn2Click();
    // Exports the rows of the last query.
    void Button1Click();
    void DBGPAGOSTitleClick(int column);
    TCON_DB& GET_CON();
    void SET_CON(std::unique_ptr<TCON_DB> VCON);
    ReceivedPayments& query() { return *query_; }

    QDateEdit* DTP1;
    QDateEdit* DTP2;
    QRadioButton* RGDOC[3];  // "TODOS", "FACTURAS", "TICKET"
    QRadioButton* RGTV[2];   // "CREDITO", "CONTADO"
    QTabWidget* PAGES;
    QLineEdit* EDFOL;
    QLineEdit* EDSERIE;
    QLabel* stidcli;
    QLabel* stnombre_cli;
    QPushButton* BBCONSULTAR;
    QPushButton* BitBtn2;
    QPushButton* Button1;
    QPushButton* Button2;
    QLabel* LIMPORTE;
    QTableView* DBGPAGOS;
    TGridModel* GRID;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void showRows(double total);

    std::unique_ptr<TCON_DB> CON;
    std::unique_ptr<ReceivedPayments> query_;
    db::Query IBQPAGOS;
};
