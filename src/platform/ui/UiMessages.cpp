#include "platform/ui/UiMessages.h"
#include "platform/db/LostTransactions.h"
#include "platform/ui/EngineErrors.h"
#include <QApplication>
#include <QMessageBox>

namespace ui {
namespace {
std::function<bool(Kind, const QString&)>& handler()
{
    static std::function<bool(Kind, const QString&)> h;
    return h;
}
}  // namespace

void setMessageHandler(std::function<bool(Kind, const QString&)> h) { handler() = std::move(h); }

void show(Kind kind, const QString& text, QWidget* parent, const QString& detail)
{
    if (handler()) {
        handler()(kind, text);
        return;
    }
    const QMessageBox::Icon icon = kind == Kind::Error     ? QMessageBox::Critical
                                   : kind == Kind::Warning ? QMessageBox::Warning
                                                           : QMessageBox::Information;
    QMessageBox box(icon, QApplication::applicationName(), text, QMessageBox::Ok, parent);
    box.setDetailedText(detail);
    box.exec();
}

void error(const std::exception& failure, QWidget* parent, const QString& prefix)
{
    db::endLostTransactions();
    const ErrorMessage message = describeError(failure);
    show(Kind::Error, prefix + message.text, parent, message.detail);
}

bool confirm(const QString& question, QWidget* parent)
{
    if (handler())
        return handler()(Kind::Question, question);
    return QMessageBox::question(parent, QApplication::applicationName(), question,
                                 QMessageBox::Yes | QMessageBox::Cancel)
           == QMessageBox::Yes;
}

}  // namespace ui
