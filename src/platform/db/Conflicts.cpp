#include "platform/db/Conflicts.h"
#include "platform/db/DbError.h"
#include <QStringList>

namespace db {

QString conflictText(const std::exception& e)
{
    const QString text = errorText(e);
    if (!isConflict(e))
        return text;
    // How the engine's text of each conflict begins.
    static const QStringList engineWords = {"deadlock",
                                            "lock conflict on no wait transaction",
                                            "lock time-out on wait transaction",
                                            "update conflicts with concurrent update",
                                            "no current record for fetch operation",
                                            "cannot update erased record"};
    qsizetype engineStart = -1;
    for (const QString& words : engineWords) {
        const qsizetype at = text.indexOf(words);
        if (at >= 0 && (engineStart < 0 || at < engineStart))
            engineStart = at;
    }
    return engineStart < 0 ? text : text.left(engineStart) + kRowInUse;
}

}  // namespace db
