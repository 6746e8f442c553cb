#include "sales/ui/TFVENTADIRECTA.h"
#include "core/base/TCON_DB.h"
#include "core/base/TPARAMS_DAO.h"
#include "core/rules/TDMod.h"
#include <QPushButton>

TFVENTADIRECTA::TFVENTADIRECTA(QWidget* parent) : TFVENTADIRECTA("TFVENTADIRECTA", parent)
{
    setWindowTitle("VENTA  DIRECTA");
    FormCreate();
}

TFVENTADIRECTA::TFVENTADIRECTA(const QString& className, QWidget* parent) : TFVENTASGRAL(className, parent) {}

void TFVENTADIRECTA::FormCreate()
{
    TFVENTASGRAL::FormCreate();
    VMOV_ALM = 1;
    // The cashier may change a line's quantity in the detail grid only when allowed.
    if (TPARAMS_DAO::GET_PARAM_TO_BOOLEAN_MAYOR_A_MENOR_JERARQUIA(*connection(), "EDIT_CANTIDAD_", "TFVENTADIRECTA",
                                                                  TDMod::instance()->LOGIN))
        setDetailEditable({"KGS"});
    TCON_DB::COMMIT(connection(), false);
}

bool TFVENTADIRECTA::FormShortCut(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_F12 && !(modifiers & Qt::ControlModifier)) {
        // Saving the sale arrives with the direct sale's save flow.
        if (BBSAVE->isEnabled())
            notYet(BBSAVE->text());
        return true;
    }
    return TFVENTASGRAL::FormShortCut(key, modifiers);
}
