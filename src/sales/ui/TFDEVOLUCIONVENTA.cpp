/*
 * Adapts the direct sale form to returns by adding a "DEVOLUCION" print kind, checking it and
 * locking its group.
 */
#include "sales/ui/TFDEVOLUCIONVENTA.h"
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QRadioButton>

TFDEVOLUCIONVENTA::TFDEVOLUCIONVENTA(QWidget* parent) : TFVENTADIRECTA("TFDEVOLUCIONVENTA", parent)
{
    setWindowTitle("DEVOLUCIONES");
    FormCreate();
}

void TFDEVOLUCIONVENTA::FormCreate()
{
    TFVENTADIRECTA::FormCreate();
    RB_DEVOLUCION = new QRadioButton("DEVOLUCION");
    RGTIPO_IMP->layout()->addWidget(RB_DEVOLUCION);
    RB_DEVOLUCION->installEventFilter(this);
    RB_DEVOLUCION->setChecked(true);
    RGTIPO_IMP->setEnabled(false);
    EDFOLSAL->setEnabled(typesExitFolio());
    CHBCOPIA->hide();
    VMOV_ALM = 2;
    LOAD_FOLIO();
}

void TFDEVOLUCIONVENTA::inicilializar_conf_venta()
{
    TFVENTADIRECTA::inicilializar_conf_venta();
    // The base reset runs first, so the return kind is checked again after it and a folio is
    // loaded for the next return.
    RB_DEVOLUCION->setChecked(true);
    LOAD_FOLIO();
}
