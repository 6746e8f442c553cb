/*
 * Calls the data module's udpate_db when a screen is built while the open count is 0 or less, and
 * again when one closes with a count of 0 or 1.
 */
#include "core/ui/Tfwingen2.h"
#include "core/rules/TDMod.h"
#include "platform/ui/UiMessages.h"
#include <QCloseEvent>

namespace {
int openScreens = -1;
}

void Tfwingen2::setOpenScreens(int count) { openScreens = count; }

Tfwingen2::Tfwingen2(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("fwingen2");
    if (TDMod::instance() && openScreens <= 0)
        ui::guarded(this, [] { TDMod::instance()->udpate_db(); });
}

void Tfwingen2::closeEvent(QCloseEvent* event)
{
    // At -1 closing skips the call, although the constructor's test lets that count through.
    if (TDMod::instance() && openScreens >= 0 && openScreens <= 1)
        ui::guarded(this, [] { TDMod::instance()->udpate_db(); });
    QWidget::closeEvent(event);
}
