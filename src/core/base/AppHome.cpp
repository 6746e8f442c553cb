/*
 * Picks the home folder and makes sure it ends in a separator, so callers can append file names
 * directly.
 */
#include "core/base/AppHome.h"
#include <QCoreApplication>
#include <QDir>

QString appHomeFolder()
{
    const QString home = qEnvironmentVariable("TRESOLAN_HOME");
    const QString folder = home.isEmpty() ? QCoreApplication::applicationDirPath() : home;
    // The converted copy serves only the test; the folder keeps its own separators.
    return QDir::fromNativeSeparators(folder).endsWith(u'/') ? folder : folder + u'/';
}
