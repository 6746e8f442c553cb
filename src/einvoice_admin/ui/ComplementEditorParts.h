#pragma once
#include <QString>
#include <functional>
#include <initializer_list>
#include <memory>

class QLineEdit;
class QPushButton;
class QWidget;
class TCON_DB;

// What the complement editors share beyond their name-bound edits.
namespace complementparts {

// A button under its object name, one Enter in the dialog does not press.
QPushButton* namedButton(const QString& name, const QString& caption);
// A complement row without an id (0 or less) shows "0" as the id, turns saving off and raises
// "Error NO SE PUDO OBTENER UN ID DE CARTAPORTE".
void requireId(int id, QLineEdit* idEdit, QPushButton* save);
// Runs the save and says "DATOS GUARDADOS ..."; a failure shows as "ERROR AL GUARDAR LOS DATOS: "
// with its text.
void saveAndTell(QWidget* screen, const std::function<void()>& save);
// Commits and closes each of the connections still open.
void closeConnections(std::initializer_list<std::unique_ptr<TCON_DB>*> connections);

}  // namespace complementparts
