/*
 * Maps an upper-cased class name to its registered spelling and the factory that builds the
 * screen. Registering a name again replaces the former entry, and a lookup finds just what was
 * registered before it.
 */
#include "core/ui/TFormRegistry.h"
#include "platform/base/AppError.h"
#include <QHash>
#include <QWidget>

namespace {
struct Entry {
    QString name;
    TFormRegistry::Factory factory;
};
QHash<QString, Entry>& registry()
{
    // Built on first use, so registrations made by static initialisers work in whatever order they
    // run.
    static QHash<QString, Entry> forms;
    return forms;
}
}  // namespace

void TFormRegistry::registerForm(const QString& className, Factory factory)
{
    registry().insert(className.toUpper(), Entry{className, std::move(factory)});
}

QString TFormRegistry::registeredName(const QString& name)
{
    auto it = registry().constFind(name.trimmed().toUpper());
    return it == registry().constEnd() ? QString() : it->name;
}

QStringList TFormRegistry::names()
{
    QStringList all;
    for (const Entry& entry : std::as_const(registry()))
        all << entry.name;
    all.sort();
    return all;
}

QWidget* TFormRegistry::create(const QString& name, QWidget* owner)
{
    auto it = registry().constFind(name.trimmed().toUpper());
    if (it == registry().constEnd())
        throw AppError("Clase " + name + " no encontrada");
    QWidget* screen = it->factory(owner);
    // Carries the registered spelling, whatever letter case the caller used.
    screen->setProperty("formClass", it->name);
    return screen;
}
