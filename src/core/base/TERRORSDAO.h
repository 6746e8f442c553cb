#pragma once
#include <QDateTime>
#include <QString>
#include <exception>

// One error row for LOGS_ERRORS.
class TERROR_BEAN {
public:
    QDateTime FECHA;
    QString PVENTA;
    QString MODULO;
    QString ERROR;
};

// Writes error rows on a connection of its own, so they survive the caller's rollback.
class TERRORSDAO {
public:
    // Never raises: a failed write is rolled back and dropped.
    static void INSERT_ERROR(const TERROR_BEAN& ERROR_BEAN, const QString& VPARAM1, const QString& VPARAM2,
                             const QString& VPARAM3);
    // A failure as a row keeps it: its trail (the routines it came through, AppError::trail), its
    // text and, in brackets, its detail when it has one (the engine's own words of a failure its
    // text says in Spanish).
    static QString textOf(const std::exception& e);
};
