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

// The text a screen shows for a failure (db::toldAndLogged under the class name of screen).
QString failureText(const std::exception& failure, const QObject* screen);
// A failure as the screens show it (failureText); prefix goes before the text.
void error(const std::exception& failure, QWidget* parent = nullptr, const QString& prefix = QString());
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
