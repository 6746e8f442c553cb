/*
 * Lays out two payment windows and the state each one owns. The batch window holds a database
 * connection, a BatchPaymentReception and a detail query as members, and hands the batch out by
 * reference. The line dialog keeps its own PaymentLineEditor; its creator passes in the
 * connection, the line, the two catalogs and the starting payment values.
 */
#pragma once
#include "core/ui/Tfwingen2.h"
#include "finance/rules/BatchPaymentReception.h"
#include "finance/rules/PaymentLineEditor.h"
#include "platform/db/Query.h"
#include <QDialog>
#include <memory>

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTextEdit;
class TCON_DB;
class TGridModel;

// "RECEPCION PAGO CLIENTES": one payment batch (BatchPaymentReception) filled from a route, from
// documents picked in the receivables query or from a payment file, checked against the amount
// received and processed into payments.
class TFRECEP_PAGOS_ALL : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFRECEP_PAGOS_ALL(QWidget* parent = nullptr);
    // Must be defined where TCON_DB is a complete type, because the unique_ptr member deletes it
    // and this header only forward-declares the class.
    ~TFRECEP_PAGOS_ALL() override;
    QSize sizeHint() const override { return {1000, 600}; }

    // Dereferences batch_ without a check, so batch_ must be set first; the reference is valid
    // only while the window keeps that object.
    BatchPaymentReception& batch() { return *batch_; }

    void SBTRASPASOADDClick();
    void SB_ADD_RUTAClick();
    // Loads the payment file named (the open dialog's choice).
    void loadFile(const QString& path);
    void updateDetalle();
    QString validartotalXPagar();
    void BitBtn1Click();
    void SB_BBELIMINARClick();
    void BitBtn2Click();
    void DBGrid1TitleClick(int column);

    QDateTimeEdit* DTPAGO;
    QComboBox* CBFP;
    QLineEdit* EDPago;
    QComboBox* CBMONEDA;
    QLineEdit* edTipoCambio;
    QLabel* LXPAGAR;
    QPushButton* SBTRASPASOADD;
    QPushButton* SBEXPORT;
    QPushButton* SB_ADD_RUTA;
    QPushButton* BitBtn1;
    QPushButton* SB_BBELIMINAR;
    QPushButton* BitBtn2;
    QTextEdit* REMSG;
    QTableView* DBGrid1;
    TGridModel* GRID;
    QComboBox* CB_CLI2;
    QLabel* LCARGOS;
    QLabel* LABONOS;
    QLabel* LSALDO;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TMapString datoPago() const;
    void showCheck(bool ok);

    // Declared before batch_ and ibqDetalle on purpose of lifetime: members are destroyed in
    // reverse order, so the connection outlives both.
    std::unique_ptr<TCON_DB> CONN;
    std::unique_ptr<BatchPaymentReception> batch_;
    db::Query ibqDetalle;
    double totalXpagar = 0;
    QString orderBy = "CTRL";
};

// "DETALLE PAGO": the editor of one batch line (PaymentLineEditor).
class TFDETALLEPAGO : public QDialog {
    Q_OBJECT
public:
    TFDETALLEPAGO(TCON_DB& conn, const PaymentLineEditor::Line& line, const TLIST_DATOS_CVE& paymentTypes,
                  const TLIST_DATOS_CVE& currencies, int paymentType, const QString& currency,
                  const QDateTime& paymentDate, QWidget* parent = nullptr);

    void updateImportes();
    void SpeedButton1Click();

    QLabel* LCLIENTE;
    QLabel* LFOLIO;
    QLabel* LSERIE;
    QLabel* LDOC;
    QLabel* LIMPORTE;
    QDateTimeEdit* DTPAGO;
    QComboBox* CBFP;
    QLineEdit* EDPago;
    QComboBox* CBMONEDA;
    QLineEdit* edTipoCambio;
    QLabel* LABONOS;
    QLabel* LSALDO;
    QPushButton* SpeedButton1;

private:
    PaymentLineEditor editor_;
    // Held by value, so the list does not depend on how long the constructor's argument lives.
    TLIST_DATOS_CVE paymentTypes_;
    bool bupdate = true;
};
