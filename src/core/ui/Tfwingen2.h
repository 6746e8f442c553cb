#pragma once
#include <QWidget>

// Base of the screens the main window opens: the data module's transaction is committed when
// the first screen opens and when the last one closes, and a closed screen is freed.
// (Idle reset and Ctrl+Enter are watched by the main window for every screen.)
class Tfwingen2 : public QWidget {
    Q_OBJECT
public:
    explicit Tfwingen2(QWidget* parent = nullptr);
    // The number of screens open in the main window, which keeps it current; -1 when there
    // is no main window.
    static void setOpenScreens(int count);

protected:
    void closeEvent(QCloseEvent* event) override;
};
