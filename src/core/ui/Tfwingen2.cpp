#include "core/ui/Tfwingen2.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFMAIN.h"
#include "platform/ui/UiMessages.h"
#include <QCloseEvent>

Tfwingen2::Tfwingen2(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("fwingen2");
    TFMAIN* main = TFMAIN::instance();
    if (TDMod::instance() && (!main || main->openChildCount() == 0))
        ui::guarded(this, [] { TDMod::instance()->udpate_db(); });
}

void Tfwingen2::closeEvent(QCloseEvent* event)
{
    TFMAIN* main = TFMAIN::instance();
    if (TDMod::instance() && main && main->openChildCount() <= 1)
        ui::guarded(this, [] { TDMod::instance()->udpate_db(); });
    QWidget::closeEvent(event);
}
