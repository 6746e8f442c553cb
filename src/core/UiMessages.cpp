/*
 * Sends user messages to the installed sink or, without one, to a message box, and turns
 * exceptions from screen actions into such messages.
 */
#include "core/UiMessages.h"
#include "platform/AppError.h"
#include <QMessageBox>

namespace {
ui::MessageSink& sink()
{
    // One sink for the whole program, built on first use.
    static ui::MessageSink current;
    return current;
}
}  // namespace

void ui::showMessage(QWidget* parent, const QString& text)
{
    if (sink())
        sink()(text);
    else
        QMessageBox::information(parent, "Informacion", text);
}

void ui::setMessageSink(MessageSink s)
{
    sink() = std::move(s);
}

void ui::guarded(QWidget* parent, const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        showMessage(parent, errorText(e));
    }
}
