#pragma once
#include <QDateTime>
#include <QString>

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
};
