/*
 * Turns the lines of a settings file into a dictionary, cutting each at its first two bars:
 * "a|b|c" stores "b" under "a".
 */
#include "core/TFFunctions.h"
#include "core/TMANAGER_LIST.h"

TMapString TFFunctions::load_params(const QStringList& LIST)
{
    TMapString params;
    for (const QString& line : LIST) {
        const qsizetype bar = line.indexOf(u'|');
        if (bar < 0)
            continue;
        const QString rest = line.mid(bar + 1);
        const qsizetype end = rest.indexOf(u'|');
        // Skips "a|b", which has no closing bar, and "a||", where only that bar remains.
        if (end < 0 || rest.size() <= 1)
            continue;
        TMANAGER_LIST::SET_VALUE_STRING(params, line.left(bar), rest.left(end), false);
    }
    return params;
}
