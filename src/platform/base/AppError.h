#pragma once
#include <QString>
#include <stdexcept>

// Base of every failure the system raises: a Spanish text for the user, kept as UTF-8, and
// optionally a detail kept apart from it (an outside component's own words), which only the error
// log keeps. The routines a failure passed through on its way up (their names and the step they
// were at) are its trail: the error log keeps them before the text, the user never reads them.
class AppError : public std::runtime_error {
public:
    explicit AppError(const QString& message, const QString& detail = QString())
            : std::runtime_error(message.toStdString()), detail_(detail)
    {
    }
    QString message() const { return QString::fromUtf8(what()); }
    const QString& detail() const { return detail_; }
    const QString& trail() const { return trail_; }
    // Puts the routine's words before the trail (the outermost routine first).
    void within(const QString& routine) { trail_.prepend(routine); }

private:
    QString detail_;
    QString trail_;
};

// The text of any exception, as the screens show it.
inline QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

// A refusal's text with one "Error" before it (prefix, "Error:" unless said): a text that
// already begins with "Error" keeps its own, so that a refusal passed up through several callers
// never reads "Error:Error:".
inline QString refusalText(const QString& text, const QString& prefix = QStringLiteral("Error:"))
{
    return text.startsWith(QLatin1String("Error"), Qt::CaseInsensitive) ? text : prefix + text;
}

// Inside a catch block: raises the failure being handled again as it is (its kind, text, detail
// and codes kept), the routine's words put before its trail. Any other exception goes on as an
// AppError of its text.
[[noreturn]] inline void rethrowWithin(const QString& routine)
{
    try {
        throw;
    } catch (AppError& e) {
        e.within(routine);
        throw;
    } catch (const std::exception& e) {
        AppError wrapped(errorText(e));
        wrapped.within(routine);
        throw wrapped;
    }
}
