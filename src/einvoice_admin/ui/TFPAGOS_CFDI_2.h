#pragma once
#include "platform/db/Query.h"
#include "sales/ui/TFVENTADIR_MOD_PRE.h"
#include <QHash>

class QLineEdit;
class QListWidget;
class QPushButton;

// The payment document (kind 10, folio "X"): one "CFDIPAGO" line, currency "XXX" and the payment
// use ("CP01", "P01" under CFDI 3.3), both locked; its payments, edited in the payment complement
// editor, are listed here read only.
class TFPAGOS_CFDI_2 : public TFVENTADIR_MOD_PRE {
    Q_OBJECT
public:
    explicit TFPAGOS_CFDI_2(QWidget* parent = nullptr);
    ~TFPAGOS_CFDI_2() override;
    void FormCreate() override;
    void GENERAR_VENTAYFOCUSONCB() override;
    // Refuses, before anything is stored, a complement the SAT would refuse.
    void BBSAVEClick() override;

    // The payment numbers of the exit folio; the first one shown, or the empty view.
    void LOAD_PAGOS();
    void SHOW_PAGO(int ctrl);
    // "ADMINISTRAR COMPLEMENTOS PAGOS": the complement editor on this screen's connection.
    void SpeedButton1Click();
    QLineEdit* field(const QString& name) const { return fields_.value(name); }

    QListWidget* LisTctrl;
    QPushButton* SpeedButton1;

private:
    QWidget* buildPaymentsPage();

    db::Query IBQPAGOGEN;
    QHash<QString, QLineEdit*> fields_;
};
