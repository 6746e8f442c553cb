#pragma once
#include <QString>
#include <QStringList>

namespace program {

// Starts an outside program (the calculator, a viewer) on its own: in a session of its own,
// holding no descriptor of this program (its standard ones read and write /dev/null), with
// no signal blocked, and with nobody waiting for it. So it never holds a database open after
// this program ends. False when it could not be started; the program is looked up in PATH.
bool startDetached(const QString& program, const QStringList& arguments = {});

}  // namespace program
