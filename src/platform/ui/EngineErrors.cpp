/*
 * Turns an exception into a message for the user. describeError() passes database errors to
 * translated(), which sorts them with faultOf() and adds the column, value or key that the helpers
 * pick out of the engine's text. Errors of other types, and faults with no wording here, fall back
 * to errorText(). The sorting rests on the Firebird error code and, where one code covers several
 * causes, on phrases of the engine's English message.
 */
#include "platform/ui/EngineErrors.h"
#include "platform/db/Conflicts.h"
#include "platform/db/DbError.h"
#include <QRegularExpression>
#include <ibase.h>

namespace ui {
namespace {

// The column an engine validation error names: `column "TABLE"."COLUMN"` or `column COLUMN`.
QString columnNamed(const QString& engineText)
{
    // The table part is optional and not captured, so column "PAGOS"."FECHA" gives FECHA. Without
    // a match the result is empty, and translated() words its message without a column.
    static const QRegularExpression column(R"re(column\s+(?:"[^"]*"\.)?"?([A-Za-z0-9_$]+)"?)re");
    return column.match(engineText).captured(1);
}

// The text between double quotes after "from string" in a conversion error.
QString convertedText(const QString& engineText)
{
    // Matches up to the last quote on the line, so a value that itself contains quotes comes out
    // whole.
    static const QRegularExpression value(R"re(from string "(.*)")re");
    return value.match(engineText).captured(1);
}

// "("CIA" = 1, "CLAVE" = 5)" of the engine's key violation, without the quotes.
QString repeatedKey(const QString& engineText)
{
    static const QRegularExpression key(R"re(Problematic key value is (\(.*\)))re");
    QString found = key.match(engineText).captured(1);
    return found.remove('"');
}

enum class Fault {
    Other,
    Missing,
    Invalid,
    TooLong,
    OutOfRange,
    Conversion,
    RepeatedKey,
    NoTarget,
    InUse,
    Broken,
    Locked
};

// The engine uses one arithmetic code both for texts that are too long and for numbers out of
// range; only the text tells them apart.
Fault arithmeticFault(const QString& engineText)
{
    return engineText.contains("string right truncation") ? Fault::TooLong : Fault::OutOfRange;
}

// The kind of failure, from the engine's first error code. A value bound to a parameter that
// does not convert is reported as a general statement error; its cause follows in the text.
Fault faultOf(const db::DbError& e)
{
    const QString engine = e.message();
    switch (e.engineCode()) {
    case isc_not_valid:
        // The engine writes a null value as *** null *** in its validation message, which
        // separates a missing value from a wrong one.
        return engine.contains("*** null ***") ? Fault::Missing : Fault::Invalid;
    case isc_arith_except:
        return arithmeticFault(engine);
    case isc_exception_integer_overflow:
        return Fault::OutOfRange;
    case isc_convert_error:
        return Fault::Conversion;
    case isc_unique_key_violation:
    case isc_no_dup:
        return Fault::RepeatedKey;
    case isc_foreign_key:
        // One code covers both directions of a foreign key: a row that others still point to, and
        // a value whose target row is absent. If neither phrase appears, the message stays
        // general.
        return engine.contains("references are present")  ? Fault::InUse
               : engine.contains("target does not exist") ? Fault::NoTarget
                                                          : Fault::Broken;
    case isc_lock_conflict:
    case isc_deadlock:
    case isc_update_conflict:
    case isc_lock_timeout:
        return Fault::Locked;
    case isc_dsql_error:
        if (engine.contains("conversion error from string"))
            return Fault::Conversion;
        if (engine.contains("arithmetic exception, numeric overflow, or string truncation"))
            return arithmeticFault(engine);
        return Fault::Other;
    default:
        return Fault::Other;
    }
}

QString translated(const db::DbError& e)
{
    const QString engine = e.message();
    // Tested before the codes, since a lost connection has its own text whatever statement was
    // running.
    if (e.isConnectionLost())
        return e.lostText();
    const QString column = columnNamed(engine);
    switch (faultOf(e)) {
    case Fault::Missing:
        return column.isEmpty() ? "FALTA UN DATO OBLIGATORIO" : "EL CAMPO " + column + " ES OBLIGATORIO";
    case Fault::Invalid:
        return column.isEmpty() ? "UN DATO NO ES VALIDO" : "EL VALOR DEL CAMPO " + column + " NO ES VALIDO";
    case Fault::TooLong:
        return "UN TEXTO ES MAS LARGO DE LO QUE ADMITE SU CAMPO";
    case Fault::OutOfRange:
        return "UN NUMERO ESTA FUERA DEL RANGO QUE ADMITE SU CAMPO";
    case Fault::Conversion:
        return "EL VALOR \"" + convertedText(engine)
               + "\" NO ES VALIDO PARA SU CAMPO (SE ESPERA UN NUMERO O UNA FECHA)";
    case Fault::RepeatedKey: {
        const QString key = repeatedKey(engine);
        // The key is added only when the engine's text carries it, for example (CIA = 1, CLAVE =
        // 5).
        return "YA EXISTE UN REGISTRO CON ESA CLAVE" + (key.isEmpty() ? QString() : " " + key);
    }
    case Fault::NoTarget:
        return "EL VALOR NO EXISTE EN EL CATALOGO AL QUE HACE REFERENCIA";
    case Fault::InUse:
        return "EL REGISTRO ESTA EN USO EN OTROS DATOS: NO SE PUEDE ELIMINAR NI CAMBIAR SU CLAVE";
    case Fault::Broken:
        return "LA OPERACION ROMPE LA RELACION CON OTROS DATOS";
    case Fault::Locked:
        return db::kRowInUse;
    case Fault::Other:
        break;
    }
    // Empty means no translation, and describeError() then shows the error's own text.
    return QString();
}

}  // namespace

QString describeError(const std::exception& e)
{
    if (const auto* engine = dynamic_cast<const db::DbError*>(&e)) {
        const QString text = translated(*engine);
        if (!text.isEmpty())
            return text;
    }
    return errorText(e);
}

}  // namespace ui
