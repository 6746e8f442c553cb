#include "platform/ui/UiMessages.h"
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

void show(Kind kind, const QString& text, QWidget* parent)
{
    if (handler()) {
        handler()(kind, text);
        return;
    }
    const QString title = QApplication::applicationName();
    switch (kind) {
    case Kind::Error:
        QMessageBox::critical(parent, title, text);
        break;
    case Kind::Warning:
        QMessageBox::warning(parent, title, text);
        break;
    default:
        QMessageBox::information(parent, title, text);
        break;
    }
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
