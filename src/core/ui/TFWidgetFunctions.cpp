/*
 * Finds the key behind a combo box's text, shows a picture field in a label and makes an edit
 * write capitals.
 */
#include "core/ui/TFWidgetFunctions.h"
#include "core/base/TFFunctions.h"
#include "core/base/TIBQ_CONV.h"
#include "platform/db/Field.h"
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QValidator>

namespace {

class UpperCase : public QValidator {
public:
    using QValidator::QValidator;
    // The text is changed through the reference and always accepted, so no typing is refused.
    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

}  // namespace

QString TFWidgetFunctions::GET_IDVALUE_OF_STR_LIST_FROM_TCOMBOBOX(const QComboBox* CB, const QString& CAD,
                                                                  const TLIST_DATOS_CVE& LIST_DATOS)
{
    QStringList items;
    if (CB)
        for (int i = 0; i < CB->count(); ++i)
            items << CB->itemText(i);
    // The chosen item stands for itself: two items may read alike (customers of the same name).
    const int chosen = CB ? CB->currentIndex() : -1;
    // An editable combo can hold typed text unlike the item at its index; then, or when the index
    // lies beyond the list, the search by text below decides.
    if (chosen >= 0 && chosen < LIST_DATOS.LISTA_S.size() && CB->itemText(chosen) == CB->currentText())
        return LIST_DATOS.LISTA_S.at(chosen).section(u'=', 0, 0);  // the key part of "key=text"
    return TFFunctions::GET_IDVALUE_OF_STR_LIST_FROM_ITEMS(items, CB ? CB->currentText() : QString(), CAD, LIST_DATOS);
}

void TFWidgetFunctions::FIELD_IMAGE_TO_Stream(const db::Field& FIELD, QLabel* IMAGE)
{
    if (FIELD.isNull()) {
        IMAGE->clear();
        return;
    }
    QImage picture;
    if (picture.loadFromData(FIELD.asBytes()))
        IMAGE->setPixmap(QPixmap::fromImage(picture));
    else
        IMAGE->clear();
}

// An edit does not take ownership of its validator, so making it the parent is what frees the
// validator.
void TFWidgetFunctions::SET_UPPER_CASE(QLineEdit* EDIT) { EDIT->setValidator(new UpperCase(EDIT)); }
