#pragma once
#include "platform/base/AppError.h"
#include <QString>
#include <functional>

class QObject;
class QWidget;

// Message boxes of the screens. Tests put a handler in place of the boxes.
namespace ui {

enum class Kind { Error, Information, Warning, Question };

// A box with the text alone: nothing apart from it for the user to open.
void show(Kind kind, const QString& text, QWidget* parent = nullptr);
inline void error(const QString& text, QWidget* parent = nullptr) { show(Kind::Error, text, parent); }
inline void info(const QString& text, QWidget* parent = nullptr) { show(Kind::Information, text, parent); }

// Where the screens leave the words of a failure they do not show (the database engine's, an
// outside component's), with the class name of the screen that showed it. The program installs
// the writer of its error log; with none installed those words are dropped.
using ErrorLog = std::function<void(const std::exception& failure, const QString& screen)>;
void setErrorLog(ErrorLog log);
// The text a screen shows for a failure (describeError, EngineErrors.h); a failure whose words
// the text leaves out goes to the error log under the class name of screen.
QString failureText(const std::exception& failure, const QObject* screen);
// A failure as the screens show it (failureText); prefix goes before the text.
void error(const std::exception& failure, QWidget* parent = nullptr, const QString& prefix = QString());
// A failure raised again in a screen's own words: say turns the text the screens show for it
// (describeError) into the message; the words that text leaves out go with it as its detail, so
// the error log still gets them once the failure is shown.
AppError retold(const std::exception& failure, const std::function<QString(const QString& shown)>& say);
// The same with the screen's prefix before the text.
AppError retold(const std::exception& failure, const QString& prefix);
// A question answered Yes (true) or Cancel (false).
bool confirm(const QString& question, QWidget* parent = nullptr);

// The handler answers questions (its result) and records the rest; empty: real boxes.
void setMessageHandler(std::function<bool(Kind, const QString&)> handler);

// Runs the work of a slot or event: an exception becomes its message in an error box.
template <typename Work>
void guarded(QWidget* parent, Work&& work)
{
    try {
        work();
    } catch (const std::exception& e) {
        error(e, parent);
    }
}

}  // namespace ui
