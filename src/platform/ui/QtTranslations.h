#pragma once

class QTranslator;

namespace ui {

// Qt's own texts (buttons of message boxes, file and print dialogs) in Spanish, from Qt's
// translations installed on the system. Returns the installed translator, owned by the
// application, or null when the translations are missing.
QTranslator* installQtTranslations();

}  // namespace ui
