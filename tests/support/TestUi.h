#pragma once
#include <QString>
#include <QStringList>
#include <functional>

class QMdiSubWindow;

// While it lives, the messages the screens show are collected instead of boxed (questions
// are answered yes) and ending the program is only recorded.
class CapturedUi {
public:
    explicit CapturedUi(QStringList& messages, int* ended = nullptr);
    ~CapturedUi();
    CapturedUi(const CapturedUi&) = delete;
    CapturedUi& operator=(const CapturedUi&) = delete;
};

// Runs work and closes every modal window it opens; true when one was closed.
bool closingModals(const std::function<void()>& work);

// The controls of a child window that a user cannot bring into view inside its area: each tab
// page holding one is shown and each scroll area around one is scrolled to it first. The
// window itself is listed as "window" when it lies outside the area.
QStringList unreachableControls(QMdiSubWindow* window);
