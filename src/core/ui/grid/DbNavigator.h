#pragma once
#include <QHash>
#include <QWidget>
#include <functional>

class EditGridModel;
class QToolButton;

// The row of buttons over an editable grid. Each screen shows its own subset; a button is
// enabled only when its action makes sense in the model's state, a delete is asked first
// ("¿ELIMINAR EL REGISTRO?"), and a failure is shown as a message.
class DbNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button {
        First = 0x1,
        Prior = 0x2,
        Next = 0x4,
        Last = 0x8,
        Insert = 0x10,
        Delete = 0x20,
        Edit = 0x40,
        Post = 0x80,
        Cancel = 0x100,
        Refresh = 0x200,
        All = 0x3FF
    };

    explicit DbNavigator(EditGridModel* model, int buttons = All, QWidget* parent = nullptr);
    QToolButton* button(Button which) const { return buttons_.value(which); }
    // Runs after the action of a button succeeded (screens reload what depends on the row).
    void setAfterAction(std::function<void(Button)> hook) { afterAction_ = std::move(hook); }

private:
    void run(Button which);
    void updateButtons();

    EditGridModel* model_;
    QHash<int, QToolButton*> buttons_;
    std::function<void(Button)> afterAction_;
};
