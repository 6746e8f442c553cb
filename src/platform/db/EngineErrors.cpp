#include "platform/db/EngineErrors.h"
#include "platform/db/Conflicts.h"
#include "platform/db/DbError.h"
#include <QRegularExpression>
#include <QStringList>
#include <ibase.h>

namespace db {
namespace {

// The column an engine validation error names: `column "TABLE"."COLUMN"` or `column COLUMN`.
QString columnNamed(const QString& engineText)
{
    static const QRegularExpression column(R"re(column\s+(?:"[^"]*"\.)?"?([A-Za-z0-9_$]+)"?)re");
    return column.match(engineText).captured(1);
}

// The text between double quotes after "from string" in a conversion error.
QString convertedText(const QString& engineText)
{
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

// The text an exception of the company database carries, as its procedure or trigger raised it:
// the engine writes "exception N", the exception's name, the text and where it was raised, one
// per line after a "-".
QString raisedText(const QString& engineText)
{
    const QStringList lines = engineText.split('\n');
    QStringList text;
    for (qsizetype i = 2; i < lines.size() && !lines[i].startsWith("-At "); ++i)
        text << (lines[i].startsWith('-') ? lines[i].mid(1) : lines[i]);
    return text.join('\n').trimmed();
}

// The name the engine gives after a line such as "-Table unknown": the next line, without its "-".
QString unknownName(const QString& engineText, const QString& what)
{
    const QStringList lines = engineText.split('\n');
    const qsizetype at = lines.indexOf("-" + what);
    return at < 0 || at + 1 >= lines.size() ? QString() : lines[at + 1].mid(1).trimmed();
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
    NoFile,
    NotADatabase,
    Login,
    Raised,
    NoTable,
    NoColumn
};

Fault arithmeticFault(const QString& engineText)
{
    return engineText.contains("string right truncation") ? Fault::TooLong : Fault::OutOfRange;
}

// The kind of failure, from the engine's first error code. A value bound to a parameter that
// does not convert is reported as a general statement error; its cause follows in the text.
Fault faultOf(const DbError& e)
{
    const QString engine = e.message();
    switch (e.engineCode()) {
    case isc_not_valid:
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
        return engine.contains("references are present")  ? Fault::InUse
               : engine.contains("target does not exist") ? Fault::NoTarget
                                                          : Fault::Broken;
    case isc_io_error:
        return Fault::NoFile;
    case isc_bad_db_format:
        return Fault::NotADatabase;
    case isc_login:
        return Fault::Login;
    case isc_except:
        return raisedText(engine).isEmpty() ? Fault::Other : Fault::Raised;
    case isc_dsql_error:
        if (engine.contains("conversion error from string"))
            return Fault::Conversion;
        if (engine.contains("arithmetic exception, numeric overflow, or string truncation"))
            return arithmeticFault(engine);
        // A database of another kind or of an older version than the program's.
        if (e.has(isc_dsql_relation_err) && !unknownName(engine, "Table unknown").isEmpty())
            return Fault::NoTable;
        if (e.has(isc_dsql_field_err) && !unknownName(engine, "Column unknown").isEmpty())
            return Fault::NoColumn;
        return Fault::Other;
    default:
        return Fault::Other;
    }
}

QString translated(const DbError& e)
{
    const QString engine = e.message();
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
        return "YA EXISTE UN REGISTRO CON ESA CLAVE" + (key.isEmpty() ? QString() : " " + key);
    }
    case Fault::NoTarget:
        return "EL VALOR NO EXISTE EN EL CATALOGO AL QUE HACE REFERENCIA";
    case Fault::InUse:
        return "EL REGISTRO ESTA EN USO EN OTROS DATOS: NO SE PUEDE ELIMINAR NI CAMBIAR SU CLAVE";
    case Fault::Broken:
        return "LA OPERACION ROMPE LA RELACION CON OTROS DATOS";
    case Fault::NoFile:
        return "NO EXISTE O NO SE PUEDE ABRIR EL ARCHIVO DE LA BASE DE DATOS";
    case Fault::NotADatabase:
        return "EL ARCHIVO NO ES UNA BASE DE DATOS";
    case Fault::Login:
        return "EL USUARIO O LA CLAVE DE LA BASE DE DATOS NO SON VALIDOS";
    case Fault::Raised:
        return raisedText(engine);
    case Fault::NoTable:
        return "LA BASE DE DATOS NO TIENE LA TABLA " + unknownName(engine, "Table unknown");
    case Fault::NoColumn:
        return "LA BASE DE DATOS NO TIENE LA COLUMNA " + unknownName(engine, "Column unknown");
    case Fault::Other:
        break;
    }
    return kEngineFault;
}

}  // namespace

QString describeError(const std::exception& e)
{
    const auto* engine = dynamic_cast<const DbError*>(&e);
    if (!engine)
        return errorText(e);
    if (engine->isConnectionLost())
        return engine->lostText();
    if (engine->isConflict())
        return kRowInUse;
    // The database layer's own refusals carry no engine code; a failure told already keeps the
    // engine's words as its detail.
    if (engine->engineCodes().empty() || !engine->detail().isEmpty())
        return errorText(e);
    return translated(*engine);
}

QString wordsLeftOut(const std::exception& failure)
{
    QStringList apart;
    if (errorText(failure) != describeError(failure))
        apart << errorText(failure);
    const auto* app = dynamic_cast<const AppError*>(&failure);
    if (app && !app->detail().isEmpty())
        apart << app->detail();
    return apart.join(" | ");
}

namespace {
FailureLog& failureLog()
{
    static FailureLog log;
    return log;
}
}  // namespace

void setFailureLog(FailureLog log) { failureLog() = std::move(log); }

QString toldAndLogged(const std::exception& failure, const QString& teller)
{
    thread_local bool logging = false;
    if (failureLog() && !logging && !wordsLeftOut(failure).isEmpty()) {
        logging = true;
        try {
            failureLog()(failure, teller);
        } catch (...) {
        }
        logging = false;
    }
    return describeError(failure);
}

AppError retold(const std::exception& failure, const std::function<QString(const QString& shown)>& say)
{
    AppError told(say(describeError(failure)), wordsLeftOut(failure));
    if (const auto* app = dynamic_cast<const AppError*>(&failure))
        told.within(app->trail());
    return told;
}

AppError retold(const std::exception& failure, const QString& prefix)
{
    return retold(failure, [&](const QString& shown) { return prefix + shown; });
}

void raiseAs(const QString& prefix, const std::exception& cause)
{
    const AppError told = retold(cause, prefix);
    const auto* dbError = dynamic_cast<const DbError*>(&cause);
    if (!dbError)
        throw told;
    DbError kept(told.message(), dbError->sqlCode(), dbError->engineCodes(), told.detail());
    kept.within(told.trail());
    throw kept;
}

}  // namespace db
