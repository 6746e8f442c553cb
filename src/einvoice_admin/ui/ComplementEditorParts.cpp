/*
 * Small steps shared around a save: making buttons, refusing a missing id, reporting the outcome,
 * and committing and releasing connections.
 */
#include "einvoice_admin/ui/ComplementEditorParts.h"
#include "core/base/TCON_DB.h"
#include "platform/base/AppError.h"
#include "platform/ui/UiMessages.h"
#include <QLineEdit>
#include <QPushButton>

namespace complementparts {

QPushButton* namedButton(const QString& name, const QString& caption)
{
    auto* b = new QPushButton(caption);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

// An id of 1 passes; 0 or -7 disables saving before the throw, so the button stays off once the
// error is caught.
void requireId(int id, QLineEdit* idEdit, QPushButton* save)
{
    if (id > 0)
        return;
    idEdit->setText("0");
    save->setEnabled(false);
    throw AppError("Error NO SE PUDO OBTENER UN ID DE CARTAPORTE");
}

void saveAndTell(QWidget* screen, const std::function<void()>& save)
{
    try {
        save();
        ui::info("DATOS GUARDADOS ...", screen);
    } catch (const std::exception& e) {
        ui::error(e, screen, "ERROR AL GUARDAR LOS DATOS: ");
    }
}

void closeConnections(std::initializer_list<std::unique_ptr<TCON_DB>*> connections)
{
    for (std::unique_ptr<TCON_DB>* conn : connections)
        if (*conn) {
            // Commit must precede reset, which destroys the connection and leaves a null pointer
            // that a second call skips.
            TCON_DB::COMMIT(conn->get(), true);
            conn->reset();
        }
}

}  // namespace complementparts
