// The download of transfers other warehouses sent to this one.
#include "core/base/TCON_DB.h"
#include "inventory/rules/TTRASPASOSBUS.h"
#include "platform/base/AppError.h"
#include "platform/base/Cp1252.h"
#include "sync/data/TPROC_WEB_DAO.h"
#include "sync/rules/TWEB_PROCCES.h"

namespace {

const QString kFechaFormat = "dd/MM/yyyy HH:mm:ss";

void writeStatus(TCON_DB& conn, int status, const QString& description, const std::optional<QString>& fechaLast)
{
    TPROC_WEB_DAO::WRITE_EXEC_STATUS(proc_ws::kTraspasosDestino, status, description, fechaLast, conn);
}

}  // namespace

QStringList TWEB_PROCCES::LOAD_PROCESS_TRASPASO_DESTINO(TCON_DB& VCONN, int VCIA, const QString& VPASSCIA,
                                                        const QDateTime& VFECHA, const QString& VID_ALMACEN, int VIDPV,
                                                        const QString& VPASS, int TRX_LAST)
{
    QStringList trail{"BEFORE GET TRAS"};
    const Client client = EXEC_WS_GET_TRASPASO_DETS_WITH_LOG(VCONN, VCIA, VPASSCIA, VFECHA.toString(kFechaFormat),
                                                             VID_ALMACEN, VIDPV, VPASS, TRX_LAST);
    trail << "BEFORE RES CORREC";
    const TRESULT_WS& outcome = client->RESULTADO;
    if (!outcome.CORRECTO)
        return {outcome.LIST_ERRORS.value_or(QStringList{}).join('\n')};
    const QStringList reply = outcome.result_tresolan;

    trail << "tam I:" + QString::number(reply.size());
    QStringList log;
    for (int i = 0; i < reply.size(); ++i) {
        trail << "before SAVE LOG:" + QString::number(i);
        log << reply[i];
        sync_trace::write("TEST4.XML", log);
        trail << "AFTER SAVE LOG:" + QString::number(i);
    }

    QStringList work;
    int received = 0;
    const bool withData = reply.size() > 2;
    if (withData) {
        trail << "IN IF HIGH:"
              << "BEFORE SAVE TEST.XML";
        sync_trace::write("test.xml", {reply[2]});
        trail << "AFTER SAVE TEST.XML";
        work = cp1252::readLines(sync_trace::path("test.xml"));
    }
    int position = reply.size();
    try {
        // Element 1 dates the movements and is where the next run starts: without a valid one
        // nothing is stored.
        const QDateTime fechaMov = QDateTime::fromString(reply.value(1), kFechaFormat);
        if (!fechaMov.isValid())
            throw AppError("Error: RESPUESTA NO VALIDA DEL SERVICIO CENTRAL: " + reply.value(1));
        if (withData) {
            trail << "BEFORE GET ALM[3]";
            if (reply.size() < 4)
                throw AppError("SIN DETALLE TRASPASO ...");
            const TListMapString heads = rowsOf(VCONN, work.join('\n'), "DOCTOSITEMS");
            const TListMapString lines = rowsOf(VCONN, reply[3], "DOCTOITEMS");
            trail << "AFTER GET ALM[3]"
                  << "BEFORE GET LIST TRASP";
            QList<TTRASPASOBEAN> beans = TTRASPASOSBUS::GET_LIST_TRASPASOBEAN_FROM_DICTIONARY_TO_LISTBEAN(heads);
            trail << "AFTER GET LIST TRASP"
                  << "BEFORE LIST_RES";
            for (int j = 0; j < beans.size(); ++j) {
                position = j;
                TTRASPASOBEAN& bean = beans[j];
                const QString web = QString::number(bean.FOLIO_WEB);
                trail << "IN FOR LIST_RES:" + QString::number(j) << "FOLIO WEB:" + web
                      << "BEFORE ITEM_TRASPASO:" + web;
                const int found = TTRASPASOSBUS::GET_TRASPASO_HEAD_BY_TRXWEB(bean.FOLIO_WEB, VCONN).size();
                trail << "AFTER ITEM_TRASPASO COUNT:" + QString::number(found);
                if (found > 0)
                    continue;
                trail << "AFTER IF IN FOR";
                TTRASPASOSBUS::PendingPeps pending;
                try {
                    trail << "BEFORE GET_ITEMS_TRASPASO_FROM_LIST:" + QString::number(j);
                    QList<TMATERIA> items = TTRASPASOSBUS::GET_ITEMS_TRASPASO_FROM_LIST(VCONN, bean.FOLIO_WEB, lines);
                    trail << "AFTER GET_ITEMS_TRASPASO_FROM_LIST"
                          << "BEFORE INS_TRASPSO:" + QString::number(j);
                    // The counter is advanced first, so no other workstation is given this folio.
                    const int folio = TTRASPASOSBUS::GET_LAST_FOLIO(1, VCONN);
                    pending = TTRASPASOSBUS::INS_TRASPSO(folio, fechaMov, bean, 1, items, VCONN);
                    trail << "AFTER INS_TRASPSO";
                    VCONN.commitRetaining();
                } catch (const std::exception& e) {
                    TCON_DB::ROLLBACK(&VCONN);
                    // Another workstation receiving the same transfer meanwhile makes this one
                    // collide with it: then it is a transfer already received.
                    if (!TTRASPASOSBUS::GET_TRASPASO_HEAD_BY_TRXWEB(bean.FOLIO_WEB, VCONN).isEmpty())
                        continue;
                    trail << "EXECPTION:" + errorText(e);
                    throw AppError("ERROR AL INSERTAR TRASPSO FOLWEB:" + web + " :" + errorText(e));
                }
                TTRASPASOSBUS::POST_PEPS(VCONN, pending);
                ++received;
            }
        }
    } catch (const std::exception& e) {
        TCON_DB::ROLLBACK(&VCONN);
        writeStatus(VCONN, 6, "ERROR AL GENERAR SCRIPT" + errorText(e), QString());
        const QString sofar = work.join('\n');
        return sync_trace::shown(work) << "ERROR EN I" + QString::number(position) << sync_trace::shown(sofar)
                                       << "ERROR SCRIPT:" + sync_trace::shown(log.join('\n')) << errorText(e) << trail;
    }

    try {
        trail << "IN SAVE_SUCCES_PROC"
              << "BEFORE MOD STATUS";
        writeStatus(VCONN, proc_ws::kSucceeded, withData ? "OK SUCCES " : "OK SUCCES SIN DATOS", reply.value(1));
        trail << "AFTER MOD STATUS";
        return {"OK", "PROCESS SUCCES OBTENER TRASPASOS:" + QString::number(received)};
    } catch (const std::exception&) {
        TCON_DB::ROLLBACK(&VCONN);
        return (withData ? sync_trace::shown(work) : QStringList{"OK", "SIN DATOS"}) << trail;
    }
}
