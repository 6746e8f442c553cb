#include "sales/ui/TFVENTADIRECTA.h"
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
