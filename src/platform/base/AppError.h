#pragma once
#include <QString>
#include <stdexcept>

// Base of every failure the system raises: a Spanish text for the user, kept as UTF-8, and
// optionally a detail shown apart from it (an outside component's own words).
class AppError : public std::runtime_error {
public:
    explicit AppError(const QString& message, const QString& detail = QString())
            : std::runtime_error(message.toStdString()), detail_(detail)
    {
    }
    QString message() const { return QString::fromUtf8(what()); }
    const QString& detail() const { return detail_; }

private:
    QString detail_;
};

// The text of any exception, as the screens show it.
inline QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }
