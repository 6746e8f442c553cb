#pragma once
#include "core/base/RowTypes.h"
#include "core/base/TIBQ_CONV.h"
#include "core/ui/Tfwingen2.h"
#include "finance/records/TPAGOS.h"
#include "sales/rules/ServiceSale.h"
#include <memory>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class TCON_DB;
class TGridModel;

// The sale of services: free-form lines typed under a service-order folio ("GENERAR"), saved
// as a ticket or an invoice with its charge, payment and receivable rows; no stock moves.
class TFVentaServicios : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFVentaServicios(QWidget* parent = nullptr);
    ~TFVentaServicios() override;
    const QString& className() const { return className_; }

    void LOAD_FOLIO();
    void SET_DATOS_CLI();
    void UPDATE_CONDICIONES_PAGO();
    // The payment method field from the SAT key of the chosen payment type ("CAT - SAT").
    void GET_VAL_CAT_SAT();
    void AGREGARClick();
    void GENERARClick();
    // A new line: a product by barcode, the product search on an empty field.
    void ED_COD_BARKeyEnter();
    void ADD_LINE();
    void GUARDARClick();
    void IMPRIMIRClick();
    void refreshLines();

    QComboBox* CBCLI;
    QLabel* LRFC;
    QLabel* LDIR;
    QLineEdit* EDCONTACTO;
    QLineEdit* EDCONTACTO_CLIENTE;
    QLabel* LCOND_CRED;
    QGroupBox* RGventa;
    QRadioButton* RB_CONTADO;
    QRadioButton* RB_CREDITO;
    QGroupBox* RGTIPO_IMP;
    QRadioButton* RB_FACTURA;
    QRadioButton* RB_TICKET;
    QLabel* L_TIT_FOLIO;
    QLabel* LSERIE;
    QLabel* LFOLIO;
    QComboBox* CBTIPO_PAGO;
    QComboBox* CBBANCO;
    QComboBox* CB_MONEDA;
    QLineEdit* EDREFERENCIA;
    QLineEdit* EDMETODO_PAGO;
    QLabel* ST_DESC_SAT;
    QCheckBox* CHB_CAT_SAT;
    QPushButton* BBAGREGAR;
    QComboBox* CBFORMA_PAGO;
    QLineEdit* edDesc_cond_pag;
    QLineEdit* EDNUM_ORDEN;
    QLineEdit* ED_OBSERV;
    QPushButton* BBGENERAR;
    QLabel* LORDEN;
    QLineEdit* ED_COD_BAR;
    QPushButton* BBADD;
    QTableView* DBG;
    QLabel* LTOT;
    QPushButton* BBSAVE;
    QPushButton* BBPRINT;
    TGridModel* lines() const { return model_; }
    TCON_DB* connection() const { return conn_.get(); }
    int order() const { return order_; }
    const ServiceSale::Stored& stored() const { return stored_; }
    TPAGOS PAGOS;  // a credit note's: the invoice it credits

protected:
    TFVentaServicios(const QString& className, QWidget* parent);
    void FormCreate();
    // A row of the customer's box, under its own rows.
    void addCustomerRow(const QString& label, QWidget* field);
    // A row as wide as the screen under the customer's and the payment's boxes.
    void addDocumentRow(const QString& label, QWidget* field);
    // The key of the customer chosen; 0 when none is.
    int chosenCustomer() const;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildLayout();
    ServiceSale::Document document() const;
    bool postLine(TMapString& row, const QString& field, const QString& text);
    ServiceSale::Request request() const;

    QString className_;
    QFormLayout* customerRows_ = nullptr;
    std::unique_ptr<TCON_DB> conn_;
    TGridModel* model_ = nullptr;
    TLIST_DATOS_CVE customers_, banks_, currencies_, units_;
    TListMapString paymentTypes_;
    int seriesId_ = 1;
    int order_ = 0;
    ServiceSale::Stored stored_;
};
