#include "platform/db/Conflicts.h"
#include "platform/db/DbError.h"
#include <QStringList>

namespace db {
namespace {

// Where the engine's own words of a conflict begin in its text, after whatever wrapped them;
// -1 when they are not found.
qsizetype engineStart(const QString& text)
{
    // How the engine's text of each conflict begins.
    static const QStringList engineWords = {"deadlock",
                                            "lock conflict on no wait transaction",
                                            "lock time-out on wait transaction",
                                            "update conflicts with concurrent update",
                                            "no current record for fetch operation",
                                            "cannot update erased record"};
    qsizetype start = -1;
    for (const QString& words : engineWords) {
        const qsizetype at = text.indexOf(words);
        if (at >= 0 && (start < 0 || at < start))
            start = at;
    }
    return start;
}

}  // namespace

QString conflictText(const std::exception& e)
{
    const QString text = errorText(e);
    if (!isConflict(e))
        return text;
    const qsizetype start = engineStart(text);
    return start < 0 ? text : text.left(start) + kRowInUse;
}

void raiseInSpanish(const QString& routine, const std::exception& e)
{
    const auto* dbError = dynamic_cast<const DbError*>(&e);
    if (!dbError || !dbError->isConflict())
        rethrowWithin(routine);
    const QString text = errorText(e);
    const qsizetype start = engineStart(text);
    DbError spanish(conflictText(e), dbError->sqlCode(), dbError->engineCodes(),
                    start < 0 ? dbError->detail() : text.mid(start));
    spanish.within(dbError->trail());
    spanish.within(routine);
    throw spanish;
}

}  // namespace db
