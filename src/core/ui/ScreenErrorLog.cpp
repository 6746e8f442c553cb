/*
 * Installs a handler that turns a failure into an error row and inserts it with the database
 * settings of the running TDMod.
 */
#include "core/ui/ScreenErrorLog.h"
#include "core/base/TERRORSDAO.h"
#include "core/rules/TDMod.h"
#include "platform/db/EngineErrors.h"

void installScreenErrorLog()
{
    db::setFailureLog([](const std::exception& failure, const QString& teller) {
        // Without a TDMod there are no settings to log with, so the failure is dropped.
        const TDMod* run = TDMod::instance();
        if (!run)
            return;
        TERROR_BEAN row;
        // The workstation's clock: the server may be the very thing that failed.
        row.FECHA = QDateTime::currentDateTime();
        row.PVENTA = run->PARAMS.value("CN");
        // A failure without a teller goes under PANTALLA.
        row.MODULO = teller.isEmpty() ? QStringLiteral("PANTALLA") : teller;
        row.ERROR = TERRORSDAO::textOf(failure);
        TERRORSDAO::INSERT_ERROR(row, run->DBZUVA.databaseName, run->DBZUVA.params.value(0),
                                 run->DBZUVA.params.value(1));
    });
}
