#include "platform/ui/UiMessages.h"
#include "platform/db/LostTransactions.h"
#include "platform/ui/EngineErrors.h"
#include <QApplication>
#include <QMessageBox>
#include <QStringList>

namespace ui {
namespace {
std::function<bool(Kind, const QString&)>& handler()
{
    static std::function<bool(Kind, const QString&)> h;
    return h;
}

ErrorLog& errorLog()
{
    static ErrorLog log;
    return log;
}

// Whether the user reads less of the failure than it says: a detail, or the engine's words
// told otherwise.
bool leavesWordsOut(const std::exception& failure, const QString& shown)
{
    const auto* app = dynamic_cast<const AppError*>(&failure);
    return (app && !app->detail().isEmpty()) || errorText(failure) != shown;
}
}  // namespace

void setMessageHandler(std::function<bool(Kind, const QString&)> h) { handler() = std::move(h); }

void setErrorLog(ErrorLog log) { errorLog() = std::move(log); }

QString failureText(const std::exception& failure, const QObject* screen)
{
    const QString text = describeError(failure);
    if (errorLog() && leavesWordsOut(failure, text))
        errorLog()(failure, screen ? QString::fromLatin1(screen->metaObject()->className()) : QString());
    return text;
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

AppError retold(const std::exception& failure, const std::function<QString(const QString& shown)>& say)
{
    const QString shown = describeError(failure);
    const auto* app = dynamic_cast<const AppError*>(&failure);
    QStringList apart;
    if (errorText(failure) != shown)
        apart << errorText(failure);
    if (app && !app->detail().isEmpty())
        apart << app->detail();
    AppError told(say(shown), apart.join(" | "));
    if (app)
        told.within(app->trail());
    return told;
}

AppError retold(const std::exception& failure, const QString& prefix)
{
    return retold(failure, [&](const QString& shown) { return prefix + shown; });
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
