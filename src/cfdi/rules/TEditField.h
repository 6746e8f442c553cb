#pragma once
#include "cfdi/records/TCARTA_PORTE.h"
#include "platform/base/AppError.h"
#include <QString>

// An editor's input control as the complement services see it: its text, its tag (1 marks a
// value that must not be empty) and the focus. Screens bind controls to attributes by name.
class TEditField {
public:
    virtual ~TEditField() = default;
    virtual QString text() const = 0;
    virtual int tag() const = 0;
    virtual void setFocus() = 0;
};

// Copies an editor control into a map under the attribute's name: a non-empty text is stored;
// an empty one is removed, unless the control's tag is 1, when it takes the focus and
// "Error NO PUEDE ESTAR VACIO EL DATO " + key is raised.
inline void copyEditToMap(TCP_ATRIBUTOS& map, TEditField& edit, const QString& key)
{
    const QString text = edit.text();
    if (!text.isEmpty()) {
        map.insert(key, text);
        return;
    }
    if (edit.tag() == 1) {
        edit.setFocus();
        throw AppError("Error NO PUEDE ESTAR VACIO EL DATO " + key);
    }
    map.remove(key);
}
