/*
 * Turns the base sale screen into one for advances: it hides the sale choices, disables the
 * related-CFDI box, and adds the advance product once the base has started the sale.
 */
#include "einvoice_admin/ui/TFANTICIPOS_CFDI.h"
#include "einvoice_admin/ui/CfdiSaleScreen.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

TFANTICIPOS_CFDI::TFANTICIPOS_CFDI(QWidget* parent) : TFVENTADIR_MOD_PRE("TFANTICIPOS_CFDI", parent)
{
    setWindowTitle("ANTICIPOS");
    FormCreate();
}

void TFANTICIPOS_CFDI::FormCreate()
{
    TFVENTADIR_MOD_PRE::FormCreate();
    hideSaleChoices(*this);
    cbformaPago->show();
    cbformaPago->setCurrentIndex(0);
    EDRELCFDI->setEnabled(false);
    StaticText13->setEnabled(false);
}

void TFANTICIPOS_CFDI::GENERAR_VENTAYFOCUSONCB()
{
    TFVENTADIR_MOD_PRE::GENERAR_VENTAYFOCUSONCB();
    // A disabled code box means no line can be entered.
    if (ED_COD_BAR->isEnabled())
        addProductByCode("CFDIANTICIPO");
}
