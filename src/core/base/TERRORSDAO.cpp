/*
 * Stores an error as a table row over a connection opened for that one insert, and builds the text
 * that describes an exception.
 */
#include "core/base/TERRORSDAO.h"
#include "core/base/TCON_DB.h"
#include "platform/base/AppError.h"
#include <memory>

void TERRORSDAO::INSERT_ERROR(const TERROR_BEAN& ERROR_BEAN, const QString& VPARAM1, const QString& VPARAM2,
                              const QString& VPARAM3)
{
    // Declared outside the try so that the handler can reach it; it is still null there when
    // connecting failed.
    std::unique_ptr<TCON_DB> conn;
    try {
        conn = std::make_unique<TCON_DB>(VPARAM1, VPARAM2, VPARAM3);
        db::Query q;
        conn->SET_PROPERTIES(q);
        q.setSQL("INSERT INTO LOGS_ERRORS (FECHA_ERROR,PVENTA,MODULO,ERROR_DESC) "
                 "VALUES (:VFECHA,:VPVENTA,:VMOD,:VERROR)");
        q.bind("VFECHA", ERROR_BEAN.FECHA)
            .bind("VPVENTA", ERROR_BEAN.PVENTA)
            .bind("VMOD", ERROR_BEAN.MODULO)
            .bind("VERROR", ERROR_BEAN.ERROR);
        q.exec();
        TCON_DB::COMMIT(conn.get(), true);
    } catch (...) {
        // A rollback can fail too, for example on a lost server, and that failure must not leave
        // either.
        try {
            TCON_DB::ROLLBACK(conn.get());
        } catch (...) {
        }
    }
}

QString TERRORSDAO::textOf(const std::exception& e)
{
    // Only an AppError carries a trail and a detail; other exceptions give their text alone.
    const auto* failure = dynamic_cast<const AppError*>(&e);
    if (!failure)
        return errorText(e);
    const QString text = failure->trail() + errorText(e);
    return failure->detail().isEmpty() ? text : text + " [" + failure->detail() + "]";
}
