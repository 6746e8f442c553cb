#pragma once
#include "core/base/TIBQ_CONV.h"
#include "sales/records/CollectionResult.h"
#include "sales/rules/PaymentCollection.h"
#include <QDialog>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

// The payment-lines dialog ("COBRO VENTA"): one line per payment type against the debt, the
// change, and, with setting "ALLOW_ADD_PORC_COBRO_BY_TP", the commission of the payment type
// (setting "COMISION_COBRO_TP_" + its id). Accepting fills the run's collection record and
// result(); Escape closes without the go-ahead.
class TFCOBROVENTA : public QDialog {
    Q_OBJECT
public:
    explicit TFCOBROVENTA(QWidget* parent = nullptr);

    // Set by the caller before SET_TIPOVENTA: the sale screen's payment types, whose texts
    // are CBTIPO_PAGO's items.
    TLIST_DATOS_CVE LIST_D_TP;
    void SET_TIPOVENTA(int VTIPOVENTA);
    void setDeudaOr(double importeor);
    void SET_DEUDA(double VIMPORTE);
    // Selects the payment type with that id and readies the dialog for the sale kind.
    void ACTION_INI_dATA(const QString& ID_PAGO);

    const CollectionResult& result() const { return result_; }
    const PaymentCollection& payments() const { return pay_; }

    double GET_VALUES_PROCENTAJE_COBRO();
    void VALIDAR_COMISIONXCOBRO();
    void ACTION_ADD();
    void ACTION_DEL();
    void ACTION_ACEPTAR();
    void HAB_BTN_ACEPTAR();
    void UPDATE_TEXT();

    QComboBox* CBTIPO_PAGO;
    QLineEdit* EDIMPORTE;
    QCheckBox* CHBANTICIPO;
    QPushButton* BTNAGREGAR;
    QPushButton* BTNELIMINAR;
    QPushButton* BTNACEPTAR;
    QTableView* SGPAGOS;
    QLabel* LTOTAL;
    QLabel* LRECIBE;
    QLabel* LADEUDO;
    QLabel* LCAMBIO;
    QFrame* FRAME_COMISION;
    QLabel* LCOMISION;
    QLabel* ST_COMISION;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FILL_GRID_FROM_LIST();
    QString selectedTypeId() const;

    bool ALLOW_ADD_COMISION = false;
    PaymentCollection pay_;
    CollectionResult result_;
    QStandardItemModel* rows_;
};
