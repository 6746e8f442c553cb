#include "einvoice_admin/ui/CfdiSaleScreen.h"
#include "sales/ui/TFVENTASGRAL.h"
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

void hideSaleChoices(TFVENTASGRAL& screen)
{
    for (QWidget* w : {static_cast<QWidget*>(screen.RGventa), static_cast<QWidget*>(screen.RGTIPO_IMP),
                       static_cast<QWidget*>(screen.RGPRECIOS)})
        w->hide();
    screen.LSERIE->show();
    screen.RB_FACTURA->setChecked(true);
}
