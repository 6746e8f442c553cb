#pragma once
#include "core/base/RowTypes.h"
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

// The INE complement of one document (by its exit folio), left in the run's complements map for
// the next stamp of that document.
class TFCOMPLEMENTOS : public QDialog {
    Q_OBJECT
public:
    explicit TFCOMPLEMENTOS(QWidget* parent = nullptr);

    void SETFOLSAL(int folSal) { FOL_SAL = folSal; }
    // Shows the complement kept for the exit folio; another folio's, or none, leaves the initial values.
    void INI_SET_DATA(int folSal);
    // "GUARDAR": builds the complement from the controls and keeps it in the run.
    void Button2Click();

    QLineEdit* LE_INE_VERSION;
    QComboBox* CB_INE_TIPOPROCESO;
    QComboBox* CB_INE_TIPOCOMITE;
    QLineEdit* LE_INE_IDCONTA;
    QLineEdit* LE_ENTIDAD_CVEENTIDAD;
    QComboBox* CBAMBITO;
    QLineEdit* LE_ENTI_ID_CONTA;
    QPushButton* Button2;

private:
    TMapString values() const;

    int FOL_SAL = 0;
};
