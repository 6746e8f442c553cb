#include "platform/ui/UiMessages.h"
#include "platform/db/EngineErrors.h"
#include "platform/db/LostTransactions.h"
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

QString failureText(const std::exception& failure, const QObject* screen)
{
    return db::toldAndLogged(failure, screen ? QString::fromLatin1(screen->metaObject()->className()) : QString());
}

void show(Kind kind, const QString& text, QWidget* parent)
{
    if (handler()) {
        handler()(kind, text);
        return;
    }
    const QMessageBox::Icon icon = kind == Kind::Error     ? QMessageBox::Critical
                                   : kind == Kind::Warning ? QMessageBox::Warning
                                                           : QMessageBox::Information;
    QMessageBox box(icon, QApplication::applicationName(), text, QMessageBox::Ok, parent);
    box.exec();
}

void error(const std::exception& failure, QWidget* parent, const QString& prefix)
{
    db::endLostTransactions();
    show(Kind::Error, prefix + failureText(failure, parent), parent);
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
