#pragma once
#include <QString>
#include <functional>

class QWidget;

// How screens tell the user something: a message box, or whatever a test installs instead.
namespace ui {
using MessageSink = std::function<void(const QString& text)>;
void showMessage(QWidget* parent, const QString& text);
// Replaces the message box (tests record the texts); an empty sink restores it.
void setMessageSink(MessageSink sink);

// Runs a screen action: an exception that leaves it is shown and goes no further.
void guarded(QWidget* parent, const std::function<void()>& action);
}  // namespace ui
