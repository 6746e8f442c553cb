// The download of physical counts prepared at the central service, stored as packing lists.
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/rules/TDMod.h"
#include "inventory/rules/TROM_BUSS.h"
#include "platform/base/AppError.h"
#include "platform/base/Cp1252.h"
#include "sync/rules/TWEB_PROCCES.h"
#include <QMap>
#include <QSet>

namespace {

constexpr int kWsCentral = 1000;

int loggedUser()
{
    const TDMod* run = TDMod::instance();
    return run ? run->ID_USER : 0;
}

int countNumber(const TMapString& row)
{
    return sysfmt::toIntOrRaise(TMANAGER_LIST::FIND_IN_LIST(row, "noTrx", true).trimmed());
}

// Why each count with a line that cannot be stored is left out: a quantity that is not a number
// or is negative, a line number that is not whole or comes twice in its count.
QMap<int, QString> refusedCounts(const TListMapString& lines)
{
    QMap<int, QString> refused;
    QSet<QPair<int, QString>> seen;
    for (const TMapString& row : lines) {
        const int count = countNumber(row);
        const QString line = TMANAGER_LIST::FIND_IN_LIST(row, "ctrl", true).trimmed();
        const QString quantity = TMANAGER_LIST::FIND_IN_LIST(row, "cantidadFisica", true).trimmed();
        const std::optional<double> value = sysfmt::toFloat(quantity);
        QString fault;
        if (!sysfmt::toInt(line))
            fault = "TIENE UN NUMERO DE LINEA QUE NO ES ENTERO";
        else if (seen.contains({count, line}))
            fault = "ESTA REPETIDA";
        else if (!value)
            fault = "TIENE CANTIDAD '" + quantity + "', QUE NO ES UN NUMERO";
        else if (*value < 0)
            fault = "TIENE CANTIDAD " + quantity + ": NO PUEDE SER NEGATIVA";
        seen.insert({count, line});
        if (!fault.isEmpty() && !refused.contains(count))
            refused.insert(count,
                           "INVENTARIO WEB " + QString::number(count) + " NO CARGADO: LA LINEA " + line + " " + fault);
    }
    return refused;
}

TListMapString without(const TListMapString& rows, const QMap<int, QString>& refused)
{
    TListMapString kept;
    for (const TMapString& row : rows)
        if (!refused.contains(countNumber(row)))
            kept << row;
    return kept;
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
        const TListMapString heads = rowsOf(VCONN, work.join('\n'), "INVENTARIOS");
        const TListMapString lines = rowsOf(VCONN, reply[3], "INVENTARIODETITEM");
        // Each count is stored on its own: one with a bad line is left out, the others go on.
        const QMap<int, QString> refused = refusedCounts(lines);
        TROM_BUSS rom;
        const QList<TROMANEOBEAN> lists =
            rom.GET_LIST_BEAN_ROMANEO_FROM_LISTA(DUPLICAR, VCONN, without(heads, refused));
        const QList<TROMANEOCAJA> boxes =
            rom.GET_LIST_BEAN_ROMANEO_DET_FROM_LISTA(VCONN, without(lines, refused), VID_ALMACEN);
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
        return QStringList{"OK", "PROCESS SUCCES COMPRAS:" + QString::number(saved.count(','))} + refused.values();
    } catch (const std::exception& e) {
        // Nothing half done is left for the caller to commit; the lists saved before stay.
        TCON_DB::ROLLBACK(&VCONN);
        const QString sofar = work.join('\n');
        return sync_trace::shown(work) << "ERROR EN I" + QString::number(reply.size()) << sync_trace::shown(sofar)
                                       << "ERROR SCRIPT:" + sync_trace::shown(reply.join('\n')) << errorText(e);
    }
}
