// The structure changes the central service queues for this database.
#include "core/base/TCON_DB.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "core/rules/TDMod.h"
#include "platform/base/AppError.h"
#include "sync/data/StructureScript.h"
#include "sync/rules/TWEB_PROCCES.h"

namespace {

constexpr int kWsCentral = 1000;
constexpr int kProcess = 99;

int loggedUser()
{
    const TDMod* run = TDMod::instance();
    return run ? run->ID_USER : 0;
}

}  // namespace

QStringList TWEB_PROCCES::LOAD_PROCESS_SYS(int CIA, int PV, const QString& VID_ALMACEN, const QString& VPASSCIA,
                                           const QString&, const QString& VPASSPV, TCON_DB& VCONN)
{
    const Client client = EXEC_WS_SYS(CIA, PV, VID_ALMACEN, VPASSCIA, QString(), VPASSPV, VCONN);
    if (!client->RESULTADO.CORRECTO)
        return {client->RESULTADO.LIST_ERRORS.value_or(QStringList{}).join('\n')};
    const QStringList reply = client->RESULTADO.result_tresolan;
    sync_trace::write("LOG_XML.XML", reply);

    auto report = [&](const QString& trx, const QString& description, int status) {
        TWS_TRESOLAN ws(VCONN, kWsCentral);
        ws.EXEC_WS_UPDATE_STATUS_PROC_WS(CIA, VPASSCIA, VID_ALMACEN, PV, VPASSPV, trx, kProcess, "UPDATESTATUS",
                                         description, status, loggedUser());
        return ws.RESULTADO;
    };

    QStringList lines;
    QList<int> executed;  // in the order they ran, each once
    int lastRead = 0;
    bool failed = false;
    for (int i = 1; i < reply.size() && !failed; ++i) {
        const QString& element = reply[i];
        if (element.isEmpty()) {
            lines << "EMPTY DATA ...";
            continue;
        }
        sync_trace::write("test.xml", {element});
        lines << element.split('\n');
        try {
            const TListMapString rows = rowsOf(VCONN, element, "DDLS");
            for (const TMapString& row : rows) {
                if (row.value("TRXDLL").isEmpty())
                    throw AppError("NO SE ENCONTRO PARAMETRO DEL SISTEMA:TRXDLL");
                lastRead = row.value("TRXDLL").toInt();
                if (executed.contains(lastRead))
                    continue;
                const QString script = TENCRYP_DECRYPT::Descifrar(row.value("DATADDL"), CLAVE_CIFRADO);
                try {
                    StructureScript::apply(lastRead, script, VCONN);
                } catch (const std::exception& e) {
                    lines = QStringList{errorText(e)};
                    throw AppError("Error EXEC SCRIPT:" + errorText(e).section('\n', 0, 0));
                }
                executed << lastRead;
                lines.clear();
            }
        } catch (const std::exception& e) {
            failed = true;
            TCON_DB::ROLLBACK(&VCONN);
            const QString sofar = lines.join("\r\n");
            lines = sync_trace::shown(lines);
            lines << "ERROR EN I" + QString::number(i) << sync_trace::shown(sofar)
                  << "ERROR SCRIPT:" + sync_trace::shown(reply.join("\r\n")) << errorText(e);
            const TRESULT_WS sent = report(QString::number(lastRead), "ERROR EXEC TRX DDL:" + errorText(e), 6);
            if (!sent.CORRECTO)
                lines << "ERROR EN WS STATUS:" + sent.LIST_ERRORS.value_or(QStringList{}).join('\n');
        }
    }
    if (!executed.isEmpty()) {
        QStringList numbers;
        for (int trx : executed)
            numbers << QString::number(trx);
        report(numbers.join(','), "OK EXEC TRX DDL", 10);
    }
    if (!failed)
        lines << "PROCCESS SUCCESS...";
    return lines;
}
