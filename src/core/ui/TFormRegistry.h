#pragma once
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// Screen classes by name, so the main window opens the screen named like a menu item.
// Names are matched without regard to letter case.
class TFormRegistry {
public:
    using Factory = std::function<QWidget*(QWidget* owner)>;

    static void registerForm(const QString& className, Factory factory);
    // The registered spelling of a name, or empty when no class has it.
    static QString registeredName(const QString& name);
    // Every registered class name, in its registered spelling, sorted.
    static QStringList names();
    // Creates the screen; raises "Clase <name> no encontrada" for an unknown name.
    static QWidget* create(const QString& name, QWidget* owner);
};
