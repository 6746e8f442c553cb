#pragma once
#include "platform/base/AppError.h"
#include <QString>
#include <functional>

class QWidget;

// Message boxes of the screens. Tests put a handler in place of the boxes.
namespace ui {

enum class Kind { Error, Information, Warning, Question };

// A detail, when given, is shown apart from the text (the box's details).
void show(Kind kind, const QString& text, QWidget* parent = nullptr, const QString& detail = QString());
inline void error(const QString& text, QWidget* parent = nullptr) { show(Kind::Error, text, parent); }
inline void info(const QString& text, QWidget* parent = nullptr) { show(Kind::Information, text, parent); }
// A failure as the screens show it: the common engine errors in Spanish, the engine's words
// as detail (EngineErrors.h); prefix goes before the text.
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
