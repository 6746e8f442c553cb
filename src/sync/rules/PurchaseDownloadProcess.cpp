// The download of purchases the central service registered for this branch.
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "finance/data/TCOMPRA_DAO.h"
#include "finance/data/TCTAXPAG.h"
#include "finance/rules/TCOMPRABUSSISNES.h"
#include "inventory/rules/PendingLayers.h"
#include "inventory/rules/TTRASPASOSBUS.h"
#include "platform/base/AppError.h"
#include "platform/base/Cp1252.h"
#include "sync/data/TPROC_WEB_DAO.h"
#include "sync/rules/TWEB_PROCCES.h"
#include <algorithm>

namespace {

constexpr int kWsCentral = 1000;
constexpr int kWebUser = 99;
const QString kFechaFormat = "dd/MM/yyyy HH:mm:ss";

int loggedUser()
{
    // Gives 0 when there is no TDMod instance.
    const TDMod* run = TDMod::instance();
    return run ? run->ID_USER : 0;
}

// Looks the purchase up by supplier and invoice through the query that payables owns, and closes
// it before returning because the same query serves the next lookup.
bool hasPayable(TCTAXPAG& payables, const TCUENTABEAN& compra)
{
    payables.FIND_FAC(payables.IBQ, compra.VCVE_PROV, compra.VFACTURA);
    const bool found = !payables.IBQ.eof();
    payables.IBQ.close();
    return found;
}

// Same number of lines, and each downloaded line has a stored one with its control number,
// product and quantity.
bool sameLines(const TListMapString& stored, const QList<TMATERIA>& downloaded)
{
    // The loop below only looks for a partner for each downloaded line, so without this check
    // three stored lines could pass against two downloaded ones.
    if (stored.size() != downloaded.size())
        return false;
    for (const TMATERIA& item : downloaded) {
        const bool found = std::any_of(stored.begin(), stored.end(), [&](const TMapString& line) {
            // Quantities are compared as numbers without tolerance: "2.500" equals 2.5, while
            // "2.501" does not.
            return line.value("CTRL").toInt() == item.CTRL
                   && line.value("PRODUCTO").trimmed() == item.MATERIAL.trimmed()
                   && line.value("CANTIDAD").toDouble() == item.CANTIDAD;
        });
        if (!found)
            return false;
    }
    return true;
}

}  // namespace

// Stores the purchases missing here, each in its own transaction, then reports the web
// transactions of those stored or already held with equal lines. In the reply, element 1 is the
// date, element 2 the headers and element 3 the lines of all purchases. Success returns "OK" and
// the number newly stored; a failure inside the try returns diagnostic lines instead of throwing.
QStringList TWEB_PROCCES::LOAD_PROCESS_UPDATE_COMPRAS(TCON_DB& VCONN, int VCIA, const QString& VPASSCIA,
                                                      const QDateTime& VFECHA, const QString& VID_ALMACEN, int VIDPV,
                                                      const QString& VPASS, int TRX_LAST)
{
    const Client client = EXEC_WS_UPDATE_COMPRAS_WITH_LOG(VCONN, VCIA, VPASSCIA, VFECHA.toString(kFechaFormat),
                                                          VID_ALMACEN, VIDPV, VPASS, TRX_LAST);
    const TRESULT_WS& outcome = client->RESULTADO;
    if (!outcome.CORRECTO)
        return {outcome.LIST_ERRORS.value_or(QStringList{}).join('\n')};
    const QStringList reply = outcome.result_tresolan;
    sync_trace::write("LOG_XML.XML", reply);

    int loaded = 0;
    QStringList work;
    QStringList script;
    // Shown in the error lines. Before the loop it is the size of the reply, so a four-element
    // reply gives "ERROR EN I4"; in the loop it is the zero-based index of the purchase being
    // handled.
    int position = reply.size();
    try {
        // Element 1 dates the purchases and is where the next run starts: without a valid one
        // nothing is stored.
        const QDateTime fechaWeb = QDateTime::fromString(reply.value(1), kFechaFormat);
        if (!fechaWeb.isValid())
            throw AppError("Error: RESPUESTA NO VALIDA DEL SERVICIO CENTRAL: " + reply.value(1));
        // A reply with just a valid date is a success without data: it skips to the final status.
        if (reply.size() > 2) {
            sync_trace::write("test.xml", {reply[2]});
            work = cp1252::readLines(sync_trace::path("test.xml"));
            const TListMapString heads = rowsOf(VCONN, work.join('\n'), "COMPRAS");
            if (reply.size() < 4)
                throw AppError("SIN DETALLE COMPRA ...");
            const TListMapString lines = rowsOf(VCONN, reply[3], "COMPRAITEMS");
            // The script is only traced and shown on failure; the purchases are stored through the
            // beans below.
            script = get_script_updateinser(heads, "COMPRAS", "DEUDAS", "CIA, ID_PROV, FACTURA");
            sync_trace::write("SCRIPT.SQL", script);

            QList<TCUENTABEAN> compras = TCOMPRABUSSISNES::GET_LIST_COMPRASBEAN_FROM_DICTIONARY(heads);
            TCTAXPAG payables(VCONN);
            QStringList folios;
            for (int k = 0; k < compras.size(); ++k) {
                position = k;
                // heads[k] and compras[k] must describe the same purchase, so the bean list has to
                // keep the order and number of the header rows.
                TCOMPRABUSSISNES::checkHeaderValues(heads[k]);
                TCUENTABEAN& p = compras[k];
                // Collects this purchase's lines when called, either to store them or to compare
                // them with the stored ones. It holds p by reference and is used only within this
                // iteration.
                const auto items = [&] {
                    return TCOMPRABUSSISNES::GET_ITEMS_COMPRA(VCONN, p.VCVE_PROV, p.VFACTURA, VID_ALMACEN,
                                                              p.VTRX_WEB, lines);
                };
                bool known = hasPayable(payables, p);
                if (!known) {
                    // Declared outside the try because the rows and their lote are still needed
                    // after the commit.
                    TTRASPASOSBUS::PendingPeps pending;
                    try {
                        const QList<TMATERIA> purchaseLines = items();
                        TCOMPRABUSSISNES::GET_TOTALES_FROM_ITEMSCOMPRABEAN(p.VIMPORTE, p.VIVA, p.VIEPS, purchaseLines);
                        p.VTIPOCAMBIO = 1;
                        p.VSTATUSFISICO = 1;
                        // The lines first: a purchase refused for one, or stored meanwhile by
                        // another workstation (whose lines it meets), takes no entry folio. The
                        // folio is the series' counter's next, as a capture's is.
                        pending.rows = TCOMPRA_DAO::INS_ITEMS_COMPRA(purchaseLines, p.VFECHA_RECEP, VCONN);
                        p.VFOLIO_IN = 0;
                        TCTAXPAG::STORE_UNDER_ENTRY_FOLIO(p, VCONN, [&](const TCUENTABEAN& compra) {
                            TCOMPRA_DAO::INS_COMPRA_FROM_BEAN(compra, fechaWeb, kWebUser, VCONN);
                        });
                        // Recorded on the same connection before the commit, so that the pending
                        // rows are kept or dropped together with the purchase.
                        if (!pending.rows.isEmpty())
                            pending.lote = PendingLayers().record(VCONN, pending.rows);
                        // Committing per purchase keeps the ones already stored when a later one
                        // fails and the outer handler rolls back.
                        VCONN.commitRetaining();
                    } catch (const std::exception&) {
                        // The rollback has to come before the lookup, which could otherwise find
                        // this purchase's own uncommitted header and take it for one stored
                        // elsewhere.
                        TCON_DB::ROLLBACK(&VCONN);
                        // Another workstation storing the same purchase meanwhile makes this one
                        // collide with it: then it is a purchase already received. Any other
                        // failure stops the run, and the next run takes the purchase again.
                        if (!hasPayable(payables, p))
                            throw;
                        known = true;
                    }
                    // Tested again, not joined to the block above, because the handler may have
                    // turned known to true. Posting follows the commit, so an error in it ends the
                    // run without undoing the stored purchase.
                    if (!known) {
                        TTRASPASOSBUS::POST_PEPS(VCONN, pending);
                        folios << QString::number(p.VTRX_WEB);
                        ++loaded;
                    }
                }
                // A purchase already held is reported only when its lines agree, and is never
                // counted as loaded. With two new purchases and one held with equal lines, three
                // folios are reported and loaded is 2; if the held lines differ, only two are
                // reported.
                if (known && sameLines(TCTAXPAG::GET_DETAIL_COMPRA(p.VFACTURA, p.VCVE_PROV, VCONN), items()))
                    folios << QString::number(p.VTRX_WEB);
            }
            if (!folios.isEmpty()) {
                try {
                    TWS_TRESOLAN(VCONN, kWsCentral)
                        .EXEC_WS_UPDATE_STATUS_PROC_WS(VCIA, VPASSCIA, VID_ALMACEN, VIDPV, VPASS, folios.join(','),
                                                       proc_ws::kCompras, "UPDATESTATUS", "OK LOAD SUCURSAL", 2,
                                                       loggedUser());
                } catch (const std::exception&) {
                    // The report is advisory: the service sends again what it was not told of.
                }
            }
        }
    } catch (const std::exception& e) {
        TCON_DB::ROLLBACK(&VCONN);
        // Written after the rollback, which would otherwise discard this status as well.
        TPROC_WEB_DAO::WRITE_EXEC_STATUS(proc_ws::kCompras, 6, "ERROR AL GENERAR SCRIPT" + errorText(e), QString(),
                                         VCONN);
        const QString sofar = work.join('\n');
        // Until the script has been built, the raw reply is shown in its place.
        return sync_trace::shown(work) << "ERROR EN I" + QString::number(position) << sync_trace::shown(sofar)
                                       << "ERROR SCRIPT:"
                                              + sync_trace::shown((script.isEmpty() ? reply : script).join('\n'))
                                       << errorText(e);
    }
    // Element 1 exists here: a reply without it fails the date check and has already returned from
    // the handler.
    TPROC_WEB_DAO::WRITE_EXEC_STATUS(proc_ws::kCompras, proc_ws::kSucceeded,
                                     reply.size() > 2 ? "OK SUCCES " : "OK SUCCES SIN DATOS", reply[1], VCONN);
    return {"OK", "PROCESS SUCCES COMPRAS:" + QString::number(loaded)};
}
