#pragma once
#include "sales/records/CollectionResult.h"
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The cash dialog ("PAGO DE CUENTA"): cash received and vouchers against the sale's total, with
// the change. Accepting fills the run's collection record and result(); Escape closes without
// the go-ahead. Settings: "HABILITAR_PAGO_VALES" shows the vouchers, "COMPROBAR_CAMBIO"
// requires an amount received.
class TFCAMBIO : public QDialog {
    Q_OBJECT
public:
    explicit TFCAMBIO(QWidget* parent = nullptr);

    // The sale's total as the sale screen shows it (thousands separators allowed).
    void setImporte(const QString& text);
    // The values for the save; goAhead only once accepted.
    const CollectionResult& result() const { return result_; }

    void UPDATE_TOTAL();
    void ACEPTAR();

    QLabel* LIMPORTE;
    QLabel* LTOTAL;
    QLabel* LCOMISION;
    QLabel* LCAMBIO;
    QLabel* LVALES;
    QLabel* LVALES_COMISION;
    QLineEdit* EDRECIBO;
    QLineEdit* EDVALES;
    QPushButton* bbaceptar;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void EDVALESChange();
    double amount() const;

    bool checkReceived_ = false;
    bool acceptAllowed_ = true;
    CollectionResult result_;
};
