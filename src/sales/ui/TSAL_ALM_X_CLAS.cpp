/*
 * Prints a document's exit sheets by walking the classifications found in its sale lines and
 * sending each to its own printer. The loop hands the current classification to the single-sheet
 * method through DATOS, which then also carries the printer to the report. A failure comes back as
 * an exception, is logged with the document's data, and ends up in the returned message.
 */
#include "sales/ui/TSAL_ALM_X_CLAS.h"
#include "core/base/TCON_DB.h"
#include "core/base/TERRORSDAO.h"
#include "core/base/TPARAMS_DAO.h"
#include "core/records/TDATA_GEN.h"
#include "platform/base/AppError.h"
#include "platform/base/HostName.h"
#include "reports/print/TLOAD_REPORT.h"
#include "sales/data/SaleLinesLoader.h"
#include <QStringList>

QString TSAL_ALM_X_CLAS::IMPRIMIR_ALL_SALIDAXCLAS(TDATA_GEN& DATOS)
{
    const QList<TVENTADETAILBEAN> groups = SaleLinesLoader::LOAD_GROUP_DETAIL_VENTA_BY_CLAS(
        DATOS.FOL, DATOS.TIPO_DOC, DATOS.VCIA, 0, DATOS.ALM, DATOS.SERIE, *DATOS.CONN);
    QStringList failed;
    for (const TVENTADETAILBEAN& group : groups) {
        DATOS.INDICE_CLAS = group.VID_CLAS;
        try {
            IMPRIMIR_SALIDAXCLAS(DATOS);
        } catch (const std::exception& e) {
            failed << QString::number(group.VID_CLAS);
            TERROR_BEAN bean;
            bean.FECHA = QDateTime::currentDateTime();
            bean.PVENTA = hostname::computerName();
            bean.MODULO = "VENTASD";
            bean.ERROR = QString("SALIDA X CLASIFICACION %1 |DOC:%2 %3 %4: %5")
                             .arg(group.VID_CLAS)
                             .arg(DATOS.TIPO_DOC)
                             .arg(DATOS.SERIE)
                             .arg(DATOS.FOL)
                             .arg(QString::fromUtf8(e.what()));
            const db::Database& database = *DATOS.CONN->DB_;
            TERRORSDAO::INSERT_ERROR(bean, database.databaseName, database.params.value(0), database.params.value(1));
        }
    }
    return failed.isEmpty() ? QString() : "NO SE IMPRIMIO LA SALIDA DE LA CLASIFICACION: " + failed.join(", ");
}

void TSAL_ALM_X_CLAS::IMPRIMIR_SALIDAXCLAS(TDATA_GEN& DATOS)
{
    const auto printers = TPARAMS_DAO::GET_PARAMS_OF_ALL_MODULE(*DATOS.CONN, kModule);
    if (!printers)
        return;
    // The parameters are keyed by the classification number as text: INDICE_CLAS 7 looks up "7". A
    // missing or blank printer returns before PRINT2 changes and does not count as a failure.
    const QString printer = printers->value(QString::number(DATOS.INDICE_CLAS)).trimmed();
    if (printer.isEmpty())
        return;
    DATOS.PRINT2 = printer;
    const QString answer = TLOAD_REPORT().CHOOSE_SIMPLE_REPORT("TfQRSAL_ALMXCLAS", 1, DATOS);
    // The report gives its outcome as text; raising on anything but "OK" lets the loop above
    // record the classification as failed.
    if (answer != "OK")
        throw AppError(answer);
}
