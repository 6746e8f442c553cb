#include "support/TestUi.h"
#include "platform/base/ProgramEnd.h"
#include "platform/ui/UiMessages.h"
#include <QApplication>
#include <QTimer>
#include <QWidget>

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
    timer.start(50);
    work();
    return closed;
}
