/*
 * Stores a pre-sale row, and its extra data when given, in one transaction on a connection opened
 * for this call. A failure at any point, opening the connection included, reaches one handler that
 * logs it and raises it again.
 */
#include "sales/rules/PreSaleSave.h"
#include "core/base/TCON_DB.h"
#include "core/base/TERRORSDAO.h"
#include "core/base/TUTILS_DB.h"
#include "platform/base/AppError.h"
#include "sales/data/TPREVENTADAO.h"
#include "sales/rules/TVENTAEXTRADATAIMP.h"

void PreSaleSave::save(const Request& request, const DirectSaleSave::Database& database)
{
    const QString user = database.params.value(0), password = database.params.value(1);
    // The local time serves until the server's is read, so the error row has a date even when the
    // connection cannot be opened.
    QDateTime now = QDateTime::currentDateTime();
    try {
        TCON_DB own(database.name, user, password);
        inTransaction(own, true, [&] {
            now = TUTILS_DB::SERVER_DATETIME(own);
            if (request.extra)
                TVENTAEXTRADATAIMP::insertUpdate(*request.extra, own);
            TPREVENTABEAN pre;
            pre.ID_PREVENTA = request.folio;
            pre.TIPO_MOV = TPREVENTABEAN::PRESALE;
            pre.FECHA_MOV = pre.FECHA_MOD = now;
            pre.ID_CLIENTE = request.customer;
            pre.ID_CLI_DESCU = request.profile;
            pre.USUARIO = request.login;
            pre.SERIE = "0";
            TPREVENTADAO::INSERTPREV(true, pre, own);
        });
    } catch (const std::exception& e) {
        TERROR_BEAN bean;
        bean.FECHA = now;
        bean.PVENTA = request.computerName;
        bean.MODULO = "PREVENTA";
        bean.ERROR = TERRORSDAO::textOf(e) + "|FOL SAL:" + QString::number(request.folio) + "|";
        // Takes the database name and credentials because own has already been destroyed when the
        // handler runs.
        TERRORSDAO::INSERT_ERROR(bean, database.name, user, password);
        rethrowWithin(kFailure);
    }
}
