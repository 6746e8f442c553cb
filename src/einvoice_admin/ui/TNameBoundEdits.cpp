/*
 * Reaches line edits by object name, so that forms can be read, filled and cleared by CFDI key,
 * with the name made of a prefix and the key. Each call searches from root_ again, and a name
 * without an edit is passed over, so a form may lack some of the keys.
 */
#include "einvoice_admin/ui/TNameBoundEdits.h"
#include "cfdi/rules/TEditField.h"
#include "core/ui/TFPARAM_SAT.h"
#include "platform/ui/UiMessages.h"
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace {

// Lets copyEditToMap work on a line edit. It keeps only a reference, so it must not outlive the
// edit; tag() is 0 unless markMandatory has set the property.
class LineField : public TEditField {
public:
    explicit LineField(QLineEdit& edit) : edit_(edit) {}
    QString text() const override { return edit_.text(); }
    int tag() const override { return edit_.property("Tag").toInt(); }
    void setFocus() override { edit_.setFocus(); }

private:
    QLineEdit& edit_;
};

// Calls work on Return or Enter in the watched control.
class EnterFilter : public QObject {
public:
    EnterFilter(QObject* parent, std::function<void()> work) : QObject(parent), work_(std::move(work)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                ui::guarded(qobject_cast<QWidget*>(watched), work_);
                // Consumes the key, so Enter does not also press a dialog's default button.
                return true;
            }
        }
        return false;
    }

private:
    std::function<void()> work_;
};

}  // namespace

// Case is ignored, the first match wins, and null means there is none.
QLineEdit* TNameBoundEdits::edit(const QString& name) const
{
    for (QLineEdit* candidate : root_.findChildren<QLineEdit*>())
        if (candidate->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return candidate;
    return nullptr;
}

QString TNameBoundEdits::text(const QString& name) const
{
    const QLineEdit* found = edit(name);
    return found ? found->text() : QString();
}

void TNameBoundEdits::setText(const QString& name, const QString& value) const
{
    if (QLineEdit* found = edit(name))
        found->setText(value);
}

void TNameBoundEdits::markMandatory(QLineEdit* edit) { edit->setProperty("Tag", 1); }

QLineEdit* TNameBoundEdits::addField(QGridLayout& grid, int row, int col, const QString& caption,
                                     const QString& name)
{
    auto* control = new QLineEdit;
    control->setObjectName(name);
    // Each field takes two grid columns: col 1 puts the caption in column 2 and the edit in column
    // 3.
    grid.addWidget(new QLabel(caption), row, col * 2);
    grid.addWidget(control, row, col * 2 + 1);
    return control;
}

void TNameBoundEdits::readInto(TCP_ATRIBUTOS& map, const QString& prefix, const TCP_CLAVES& keys,
                               const TMapString& equivalent) const
{
    for (const QString& key : keys) {
        // equivalent can give a key another edit name; the value is still stored under the key
        // itself.
        QLineEdit* control = edit(prefix + equivalent.value(key, key));
        if (!control)
            continue;
        LineField field(*control);
        copyEditToMap(map, field, key);
    }
}

// Empty values are skipped, so an edit keeps its old text unless clear was called before.
void TNameBoundEdits::show(const TCP_ATRIBUTOS& map, const QString& prefix, const TCP_CLAVES& keys) const
{
    for (const QString& key : keys)
        if (!map.value(key).isEmpty())
            setText(prefix + key, map.value(key));
}

void TNameBoundEdits::clear(const QString& prefix, const TCP_CLAVES& keys) const
{
    for (const QString& key : keys) {
        setText(prefix + key, {});
        // Description names carry no prefix.
        setText("ED_DESC_" + key, {});
    }
}

void TNameBoundEdits::showDescription(const QString& descName, const std::optional<TPROD_SATBEAN>& found) const
{
    QLineEdit* desc = edit(descName);
    if (!desc)
        return;
    // Starts from the not-found state, which stays when the entry is missing or has an empty
    // description.
    desc->setText("VALOR NO ENCONTRADO");
    desc->setStyleSheet("color: red;");
    if (found && !found->DESC_CAT_SAT.isEmpty()) {
        desc->setText(found->DESC_CAT_SAT);
        desc->setStyleSheet("color: navy;");
    }
}

void TNameBoundEdits::onEnter(QLineEdit* control, std::function<void()> onText, const QString& catalog,
                              std::function<QString()> filter, const QString& descName) const
{
    // With text present Enter runs onText; when empty it opens the picker. filter is called at
    // that moment, so it can depend on other fields. The filter object is a child of the control,
    // but it captures this, which must therefore live as long as the control takes keys.
    control->installEventFilter(new EnterFilter(control, [this, control, onText, catalog, filter, descName] {
        if (!control->text().isEmpty()) {
            if (onText)
                onText();
            return;
        }
        const auto choice = TFPARAM_SAT::pick(control->window(), catalog, filter ? filter() : QString());
        if (!choice || choice->id.isEmpty())
            return;
        control->setText(choice->id);
        if (!descName.isEmpty())
            showDescription(descName, TPROD_SATBEAN{choice->id, choice->desc, choice->desc2, {}});
    }));
}
