#pragma once
#include "cfdi/records/TCARTA_PORTE.h"
#include "cfdi/rules/TCP_PLANTILLA.h"
#include "core/records/TPROD_SATBEAN.h"
#include <QString>
#include <functional>
#include <optional>

class QGridLayout;
class QLineEdit;
class QWidget;

// The complement editors' controls bound to attributes by object name: "ED_" + attribute for
// the value, "ED_DESC_" + attribute for its catalog description (other prefixes where a screen
// has two controls for one attribute). Names are matched without regard to case; a control
// whose "Tag" property is 1 must not be empty when its section is saved.
class TNameBoundEdits {
public:
    explicit TNameBoundEdits(QWidget& root) : root_(root) {}

    // The line edit of that name under the root; none when there is none.
    QLineEdit* edit(const QString& name) const;
    QString text(const QString& name) const;
    void setText(const QString& name, const QString& value) const;

    static void markMandatory(QLineEdit* edit);
    // A captioned line edit named name in cell (row, column pair col) of the grid.
    static QLineEdit* addField(QGridLayout& grid, int row, int col, const QString& caption, const QString& name);

    // Each key's control (prefix + key, or prefix + the key's equivalent) copied into the map:
    // a text is stored, an empty mandatory control takes the focus and raises "Error NO PUEDE
    // ESTAR VACIO EL DATO " + key, another empty one removes the key. Keys without a control stay.
    void readInto(TCP_ATRIBUTOS& map, const QString& prefix, const TCP_CLAVES& keys,
                  const TMapString& equivalent = {}) const;
    // The map's non-empty values of the keys into their controls.
    void show(const TCP_ATRIBUTOS& map, const QString& prefix, const TCP_CLAVES& keys) const;
    // Empties prefix + key and "ED_DESC_" + key of every key.
    void clear(const QString& prefix, const TCP_CLAVES& keys) const;

    // The description control shows "VALOR NO ENCONTRADO" in red, then the found description in navy.
    void showDescription(const QString& descName, const std::optional<TPROD_SATBEAN>& found) const;

    // Enter in the control: with text, onText; empty, the SAT picker on the catalog (filter
    // asked at the time), the pick into the control and its description into descName (none: the code only).
    void onEnter(QLineEdit* edit, std::function<void()> onText, const QString& catalog,
                 std::function<QString()> filter = {}, const QString& descName = {}) const;

private:
    QWidget& root_;
};
