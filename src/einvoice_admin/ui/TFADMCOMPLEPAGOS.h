#pragma once
#include "cfdi/records/tcomplemento_pago.h"
#include <QDialog>
#include <QHash>
#include <functional>
#include <memory>

class DbNavigator;
class EditGridModel;
class FieldBinder;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class TCON_DB;
class TPAGOS;

// The payment complement of one payment document: its payments (FAC_ELEC_PAGO, numbered by
// CTRL within the exit folio) and the documents each one pays (FAC_ELEC_PAGO_DET, by CTRL_DET).
// Every post and delete joins the caller's transaction, which the caller commits: the complement
// is one unit with its document. Opened as: SET_CONN, FIND_PAGOS, set_cliente, then modally.
class TFADMCOMPLEPAGOS : public QDialog {
    Q_OBJECT
public:
    explicit TFADMCOMPLEPAGOS(QWidget* parent = nullptr);
    ~TFADMCOMPLEPAGOS() override;
    QSize sizeHint() const override { return {1000, 640}; }

    void SET_CONN(TCON_DB& conn);
    void FIND_PAGOS(int folSal);
    void set_cliente(int idCliente);
    // Nothing can be written: no navigators, search, pickers or typing.
    void setReadOnly();
    // Adds the paid documents of the received payments the picker returns.
    void BBFINDClick();

    int get_idcli() const { return idCliente_; }
    int GET_CTRL() const { return ctrl_; }
    int GET_FOL_SALP() const { return folSal_; }

    // The received-payments picker: fills the run's LISTA_PAGOS (several) or PAGOS (one).
    using PaymentPicker = std::function<void(QWidget* owner, const QList<tcomplemento_pago>& inComplement,
                                             bool allCustomers, int cliente, const QString& nombre)>;
    static void setPaymentPicker(PaymentPicker picker);

    // A field's edit box on either page; null when there is none.
    QLineEdit* edit(const QString& field) const { return edits_.value(field); }
    // The payment's currency box.
    QLineEdit* EDc_Moneda() const;

    EditGridModel* IBQCTRL;
    EditGridModel* IBQPAGOGEN;
    EditGridModel* IBQNUMDOCTO;
    EditGridModel* IBQDOCTOREL;
    DbNavigator* NAVPAGO;
    DbNavigator* NAVDOCTO;
    QTabWidget* PC;
    QTableView* GRIDCTRL;
    QTableView* GRIDDOCTOS;
    QLabel* stidcli;
    QLabel* stnombre_cli;
    QLabel* LNUM_PAGO;
    QLabel* LDIF;
    QLabel* LTOTPAGOS;
    QLabel* LDESC_FORMAPAGO;
    QLabel* LDESC_MONEDAP;
    QLabel* LDESC_MONEDADR;
    QLabel* LDESC_METODO;
    QDateEdit* DTPAGO;
    QCheckBox* CHBALL_CLIENTES;
    QPushButton* BBFIND;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildPaymentPage();
    QWidget* buildDocumentsPage();
    QLineEdit* addEdit(const QString& field, FieldBinder* binder);
    void wirePayments();
    void wireDocuments();
    void GET_PAGO(int ctrl);
    void loadDocuments();
    void selectDocument();
    void UPDATETOTAL_PAGOS();
    void showPaymentData();
    void fillFromPayment(const TPAGOS& pago);
    void pickFormaPago();
    void pickMonedaPago();
    void pickMetodoDocto();
    void pickMonedaDocto();
    // The payment list's current payment number; 0 when there is none.
    int listedCtrl() const;

    TCON_DB* CONN_P = nullptr;
    std::unique_ptr<TCON_DB> CON_SAT;
    int folSal_ = 0;
    int ctrl_ = 0;
    int idCliente_ = 0;
    bool readOnly_ = false;
    bool loadingDate_ = false;
    QHash<QString, QLineEdit*> edits_;
};
