#pragma once
#include <QString>
#include <stdexcept>

// Base of every failure the system raises: a Spanish text for the user, kept as UTF-8.
class AppError : public std::runtime_error {
public:
    explicit AppError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// The text of any exception, as the screens show it.
inline QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }
