/*
 * Lets tests work screens without a person. Messages and the program's end go to handlers set for
 * the whole process, a timer closes modal dialogs, and the reachability check opens tabs and
 * scrolls before it measures. The measuring needs processEvents after each change, because Qt lays
 * widgets out when it handles posted events.
 */
#include "support/TestUi.h"
#include "platform/base/ProgramEnd.h"
#include "platform/ui/UiMessages.h"
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

// The handlers refer to the caller's list and int, so both must outlive this object; with a null
// ended the status is dropped.
CapturedUi::CapturedUi(QStringList& messages, int* ended)
{
    ui::setMessageHandler([&messages](ui::Kind, const QString& text) {
        messages << text;
        return true;
    });
    program::setEndHandler([ended](int status) {
        if (ended)
            *ended = status;
    });
}

// Clears the handlers instead of putting earlier ones back, so captures cannot nest: the end of an
// inner one also ends the outer.
CapturedUi::~CapturedUi()
{
    ui::setMessageHandler(nullptr);
    program::setEndHandler(nullptr);
}

bool closingModals(const std::function<void()>& work)
{
    bool closed = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            dialog->close();
            closed = true;
        }
    });
    // The timer fires inside the event loop a modal dialog runs, so it reaches dialogs opened
    // while work() is still on the stack, one per tick.
    timer.start(50);
    work();
    return closed;
}

namespace {

bool inside(QWidget* control, QWidget* viewport)
{
    const QRect rect(control->mapTo(viewport, QPoint(0, 0)), control->size());
    return viewport->rect().contains(rect) && !rect.isEmpty();
}

// Scrolls as a user would until the whole control shows, when the area can show it whole.
// (QScrollArea::ensureWidgetVisible only brings an edit's cursor into view.)
void scrollTo(QScrollArea* scroll, QWidget* control)
{
    const QRect rect(control->mapTo(scroll->widget(), QPoint(0, 0)), control->size());
    const QSize view = scroll->viewport()->size();
    // The far edge goes first and the near edge last, so a control longer than the view ends with
    // its start showing. From 0, with 100 visible, a control at 150 of length 30 moves the bar to
    // 80.
    const auto bring = [](QScrollBar* bar, int start, int length, int visible) {
        if (start + length > bar->value() + visible)
            bar->setValue(start + length - visible);
        if (start < bar->value())
            bar->setValue(start);
    };
    bring(scroll->verticalScrollBar(), rect.top(), rect.height(), view.height());
    bring(scroll->horizontalScrollBar(), rect.left(), rect.width(), view.width());
}

// The ancestors of a control up to the window, nearest first.
QList<QWidget*> ancestors(QWidget* control, QWidget* window)
{
    QList<QWidget*> list;
    for (QWidget* w = control->parentWidget(); w && w != window; w = w->parentWidget())
        list << w;
    return list;
}

}  // namespace

QStringList unreachableControls(QMdiSubWindow* window)
{
    QStringList out;
    QWidget* area = window->mdiArea()->viewport();
    if (!inside(window, area))
        out << "window";
    QList<QWidget*> controls;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractButton*>(w)
            || qobject_cast<QAbstractItemView*>(w))
            controls << w;
    for (QWidget* control : controls) {
        if (qobject_cast<QLineEdit*>(control) && qobject_cast<QComboBox*>(control->parentWidget()))
            continue;  // the edit inside a combo box
        // A page's parent is the tab widget's inner stack, so pages are sought along the whole
        // chain with indexOf, which gives -1 for the others.
        const QList<QWidget*> chain = ancestors(control, window);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)  // outer tabs first
            if (auto* tabs = qobject_cast<QTabWidget*>(*it))
                for (QWidget* page : chain)
                    if (tabs->indexOf(page) >= 0)
                        tabs->setCurrentWidget(page);
        QApplication::processEvents();
        if (!control->isVisibleTo(window))
            continue;  // hidden on purpose
        for (QWidget* w : chain)
            if (auto* scroll = qobject_cast<QScrollArea*>(w))
                scrollTo(scroll, control);
        QApplication::processEvents();
        // A control scrolled out of its scroll area can still map to a point within the MDI area,
        // so each viewport is checked too.
        bool reachable = inside(control, area);
        for (QWidget* w : chain)
            if (auto* scroll = qobject_cast<QScrollArea*>(w))
                reachable = reachable && inside(control, scroll->viewport());
        if (!reachable) {
            const auto* button = qobject_cast<QAbstractButton*>(control);
            out << QString(control->metaObject()->className()) + ":" + control->objectName()
                       + (button ? ":" + button->text() : QString());
        }
    }
    return out;
}
