#pragma once
#include <QList>
#include <QObject>
#include <functional>

class EditGridModel;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QWidget;

// Keeps edit boxes showing fields of the model's current row and writes what the user
// types back into it (which puts the row into edit). Empty text is written as null.
class FieldBinder : public QObject {
    Q_OBJECT
public:
    explicit FieldBinder(EditGridModel* model, QObject* parent = nullptr);

    void bind(QLineEdit* edit, const QString& field);
    // A combo box whose item data are the keys stored in the field.
    void bind(QComboBox* combo, const QString& field);
    // A date box: the field receives the date chosen (an empty field shows the box's minimum).
    void bind(QDateEdit* date, const QString& field);
    // Shows every bound box again from the current row.
    void reload();

private:
    struct Binding {
        QWidget* widget;
        QString field;
    };
    void write(QWidget* widget, const QString& field, const QVariant& value);

    EditGridModel* model_;
    QList<Binding> bindings_;
    bool loading_ = false;
};
