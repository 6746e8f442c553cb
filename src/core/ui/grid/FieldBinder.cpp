#include "core/ui/grid/FieldBinder.h"
#include "core/ui/grid/EditGridModel.h"
#include "platform/ui/UiMessages.h"
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

FieldBinder::FieldBinder(EditGridModel* model, QObject* parent) : QObject(parent), model_(model)
{
    connect(model_, &EditGridModel::currentRowChanged, this, &FieldBinder::reload);
    connect(model_, &EditGridModel::stateChanged, this, &FieldBinder::reload);
    connect(model_, &EditGridModel::dataChanged, this, &FieldBinder::reload);
    connect(model_, &EditGridModel::fieldChanged, this, &FieldBinder::reload);
}

void FieldBinder::bind(QLineEdit* edit, const QString& field)
{
    bindings_.append({edit, field});
    connect(edit, &QLineEdit::textEdited, this, [this, edit, field](const QString& text) {
        write(edit, field, text.isEmpty() ? QVariant() : QVariant(text));
    });
    reload();
}

void FieldBinder::bind(QComboBox* combo, const QString& field)
{
    bindings_.append({combo, field});
    connect(combo, &QComboBox::activated, this,
            [this, combo, field](int index) { write(combo, field, combo->itemData(index)); });
    reload();
}

void FieldBinder::bind(QDateEdit* date, const QString& field)
{
    bindings_.append({date, field});
    connect(date, &QDateEdit::dateChanged, this, [this, date, field](const QDate& value) {
        write(date, field, value == date->minimumDate() ? QVariant() : QVariant(value));
    });
    reload();
}

void FieldBinder::write(QWidget* widget, const QString& field, const QVariant& value)
{
    if (loading_)
        return;
    bool ok = true;
    ui::guarded(widget, [&] {
        try {
            model_->setValue(field, value);
        } catch (...) {
            ok = false;
            throw;
        }
    });
    if (!ok)
        reload();
}

void FieldBinder::reload()
{
    loading_ = true;
    for (const Binding& b : bindings_) {
        const QVariant v = model_->value(b.field);
        if (auto* edit = qobject_cast<QLineEdit*>(b.widget)) {
            const QString text = v.toString().trimmed();
            if (edit->text().trimmed() != text)
                edit->setText(text);
        } else if (auto* combo = qobject_cast<QComboBox*>(b.widget)) {
            int found = -1;
            for (int i = 0; i < combo->count() && found < 0; ++i)
                if (combo->itemData(i).toString().trimmed() == v.toString().trimmed())
                    found = i;
            combo->setCurrentIndex(found);
        } else if (auto* date = qobject_cast<QDateEdit*>(b.widget)) {
            date->setDate(v.isNull() ? date->minimumDate() : v.toDate());
        }
    }
    loading_ = false;
}
