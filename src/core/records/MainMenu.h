#pragma once
#include <QList>
#include <QString>

// One item of the main menu: its component name (the permission key in PERMISOS.FORMA and,
// for a screen, the class the dispatcher opens), caption, and sub-items.
struct TMenuItemDef {
    QString name;
    QString caption;
    bool hidden = false;
    QList<TMenuItemDef> items;
};

// The main menu, top items first, in display order.
const QList<TMenuItemDef>& MAIN_MENU();

// One tool button of the main window: component name and caption.
struct TToolButtonDef {
    QString name;
    QString caption;
};
const QList<TToolButtonDef>& MAIN_TOOLBAR();

// The menu item named so (letter case ignored), or null.
const TMenuItemDef* findMenuItem(const QString& name);
