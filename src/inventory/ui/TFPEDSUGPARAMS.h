#pragma once
#include "core/base/TIBQ_CONV.h"
#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;
class TCON_DB;

// "FPEDSUGPARAMS": the product lines a suggested order is limited to. Accepting hands back
// the ticked lines' ids joined by "," (empty: all lines).
class TFPEDSUGPARAMS : public QDialog {
    Q_OBJECT
public:
    TFPEDSUGPARAMS(TCON_DB& CONDB, QWidget* parent = nullptr);

    // Shows the lines and ticks those whose id is in the selection text.
    void cargar(const TLIST_DATOS_CVE& lineas, const QString& seleccion);
    void buscar();
    void aceptar();
    QString seleccion() const { return seleccion_; }

    QListWidget* CLBLINEA;
    QLineEdit* EdDescripcion;
    QPushButton* SpeedButton2;
    QPushButton* SpeedButton1;

private:
    TCON_DB& CONDB_;
    TLIST_DATOS_CVE LIST_D_LINEA;
    QString seleccion_;
};
