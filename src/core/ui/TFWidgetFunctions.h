#pragma once
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class TLIST_DATOS_CVE;
namespace db {
class Field;
}

// The utilities that work on widgets.
class TFWidgetFunctions {
public:
    // The key of the combo box's current text (looked up in its items, ignoring case) in
    // LIST_DATOS; raises "No existe " + CAD + " seleccionado".
    static QString GET_IDVALUE_OF_STR_LIST_FROM_TCOMBOBOX(const QComboBox* CB, const QString& CAD,
                                                          const TLIST_DATOS_CVE& LIST_DATOS);
    // Shows a picture field (the company logo) in IMAGE; a null field clears it.
    static void FIELD_IMAGE_TO_Stream(const db::Field& FIELD, QLabel* IMAGE);
    // The edit turns what is typed into capitals.
    static void SET_UPPER_CASE(QLineEdit* EDIT);
};
