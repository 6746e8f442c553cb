// The download of physical counts prepared at the central service, stored as packing lists.
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "inventory/rules/TROM_BUSS.h"
#include "platform/base/AppError.h"
#include "platform/base/Cp1252.h"
#include "sync/rules/TWEB_PROCCES.h"

namespace {

constexpr int kWsCentral = 1000;

int loggedUser()
{
    const TDMod* run = TDMod::instance();
    return run ? run->ID_USER : 0;
}

}  // namespace

QStringList TWEB_PROCCES::LOAD_PROCESS_OBTENER_INVENTARIOS(bool DUPLICAR, TCON_DB& VCONN, int VCIA,
                                                           const QString& VPASSCIA, const QString& VID_ALMACEN)
{
    const Client client = EXEC_WS_INVENTARIOS(VCONN, VCIA, VPASSCIA,
                                              QDateTime::currentDateTime().toString("dd/MM/yyyy HH:mm:ss"),
                                              VID_ALMACEN);
    const TRESULT_WS& outcome = client->RESULTADO;
    if (!outcome.CORRECTO)
        return {outcome.LIST_ERRORS.value_or(QStringList{}).join('\n')};
    const QStringList reply = outcome.result_tresolan;
    sync_trace::write("LOG_XML.XML", reply);
    if (reply.size() <= 2)
        return {"OK", "SIN DATOS"};

    sync_trace::write("test.xml", {reply[2]});
    QStringList work = cp1252::readLines(sync_trace::path("test.xml"));
    try {
        if (reply.size() < 4)
            throw AppError("SIN DETALLE INVENTARIO ...");
        TROM_BUSS rom;
        const QList<TROMANEOBEAN> lists =
            rom.GET_LIST_BEAN_ROMANEO_FROM_LISTA(DUPLICAR, VCONN, GET_LIST_DICTIONARY_FROM_XML(VCONN, work.join('\n')));
        const QList<TROMANEOCAJA> boxes = rom.GET_LIST_BEAN_ROMANEO_DET_FROM_LISTA(
            VCONN, GET_LIST_DICTIONARY_FROM_XML(VCONN, reply[3]), VID_ALMACEN);
        VCONN.commitRetaining();
        const QString saved = rom.SAVE_INVENTARIOS_FROM_DATADICTIONARY(lists, boxes, VCONN);
        if (!saved.isEmpty()) {
            try {
                TWS_TRESOLAN(VCONN, kWsCentral)
                    .EXEC_WS_UPDATE_STATUS_PROC_WS(VCIA, VPASSCIA, VID_ALMACEN, 0, QString(), saved, 8, "UPDATESTATUS",
                                                   "OK LOAD SUCURSAL", 8, loggedUser());
            } catch (const std::exception&) {
                // The report is advisory: the service asks again for what it was not told.
            }
        }
        return {"OK", "PROCESS SUCCES COMPRAS:" + QString::number(saved.count(','))};
    } catch (const std::exception& e) {
        // Nothing half done is left for the caller to commit; the lists saved before stay.
        TCON_DB::ROLLBACK(&VCONN);
        const QString sofar = work.join('\n');
        return work << "ERROR EN I" + QString::number(reply.size()) << sofar << "ERROR SCRIPT:" + reply.join('\n')
                    << errorText(e);
    }
}
