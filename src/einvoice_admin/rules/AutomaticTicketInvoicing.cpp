/*
 * Takes tickets through marking, invoicing and stamping. validarlistaTicketsParaFacturar passes
 * each line to pasarTicketParaFacturar, which sets BAN_FACTURA to "1"; generarFacturas invoices
 * the rows carrying that flag and returns the invoice folios; timbrarfac loads invoices by folio
 * and runs the stamping monitor on each. Marking uses the caller's connection and does not commit,
 * while the other two steps open connections of their own. A bad line or a failed invoice is
 * logged and the loop goes on, but repeated stamping failures end the run.
 */
#include "einvoice_admin/rules/AutomaticTicketInvoicing.h"
#include "cfdi/rules/CfdiProcessRun.h"
#include "core/base/TCON_DB.h"
#include "core/base/TPARAMS_DAO.h"
#include "einvoice_admin/data/TFAC_TICKETS.h"
#include "einvoice_admin/rules/TFAC_TICKETS_SERVICES.h"
#include "platform/base/AppError.h"
#include "platform/db/EngineErrors.h"
#include "sales/data/SaleLoader.h"
#include "sales/records/TVENTAGRAL.h"
#include "sales/rules/SaleFollowUps.h"
#include "sales/rules/TVENTAEXTRADATAIMP.h"

namespace {

constexpr int kMaxFailuresInARow = 3;

}  // namespace

QString AutomaticTicketInvoicing::pasarTicketParaFacturar(int folio, TCON_DB& conn) const
{
    if (!limit_.passes(cia_, folio, conn))
        return "EXCEDES EL NUMERO DE DÍAS PERMITIDOS PARA FACTURAR :" + QString::number(folio)
               + ":DIAS:" + QString::number(limit_.maxDays());
    const TVENTAGRAL ticket = SaleLoader::LOAD_VENTA_GRAL("0", folio, 2, cia_, conn);
    if (ticket.VSTATUS != 0 || !ticket.VFACTURA.trimmed().isEmpty())
        return "TICKET CANCELADO O CON FACTURA ASIGNADA :" + QString::number(folio);
    // A ticket is marked in the extra data of its exit folio, which a service ticket has not (its
    // FOLIO_SAL is its order's, which another sale's exit folio may share).
    if (ticket.relationsExitFolio() == exitfolio::kNone)
        return "TICKET DE SERVICIO, NO SE MARCA PARA FACTURAR :" + QString::number(folio);
    std::optional<TVENTAEXTRADATABEAN> extra = TVENTAEXTRADATAIMP::getDataBean(1, ticket.VFOL_SAL, conn);
    // The new row starts with folio 0 and flag "0", so that the two steps below complete it just
    // as they would an older row.
    if (!extra) {
        extra = TVENTAEXTRADATABEAN();
        extra->cia = 1;
        extra->fol_sal = ticket.VFOL_SAL;
        extra->folio = 0;
        extra->BAN_FACTURA = "0";
        TVENTAEXTRADATAIMP::insertUpdate(*extra, conn);
    }
    // Folio 0 means the row is not yet tied to a document. LOCATE_TIKETS joins on these keys, so
    // they are filled in before the ticket is marked.
    if (extra->folio == 0) {
        extra->cia = 1;
        extra->tipoDoc = ticket.vtipo_doc;
        extra->folio = ticket.vfolio;
        extra->serie = ticket.VSERIE;
        TVENTAEXTRADATAIMP::insertUpdate(*extra, conn);
    }
    // Only an unmarked ticket is changed. Marking it again keeps the invoice customer already
    // stored and still answers "OK".
    if (extra->BAN_FACTURA == "0") {
        extra->BAN_FACTURA = "1";
        extra->ID_CLIENTE_FACTURA = 1;
        TVENTAEXTRADATAIMP::insertUpdateOnlyFac(conn, *extra);
    }
    return "OK";
}

QList<int> AutomaticTicketInvoicing::validarlistaTicketsParaFacturar(const QStringList& lines, TCON_DB& conn,
                                                                     const Log& log) const
{
    QList<int> processed;
    for (const QString& line : lines) {
        try {
            bool number = false;
            const int folio = line.trimmed().toInt(&number);
            if (!number)
                throw AppError("'" + line.trimmed() + "' NO ES UN NUMERO DE TICKET VALIDO");
            const QString result = pasarTicketParaFacturar(folio, conn);
            if (result != "OK")
                log(result);
            // A refused ticket is logged and still counts as processed; only a line that throws,
            // such as "12a", is left out.
            processed << folio;
        } catch (const std::exception& e) {
            log(db::toldAndLogged(e, "AutomaticTicketInvoicing") + ":" + line.trimmed());
        }
    }
    return processed;
}

QList<int> AutomaticTicketInvoicing::generarFacturas(const TListMapString& rows, int serieId,
                                                     const TListMapString& tiposPagoSat, const TMapString& settings,
                                                     const GlobalInvoiceValues& global, int cia,
                                                     const NewConnection& newConnection, const Log& log,
                                                     const std::function<void(int)>& progress)
{
    // A connection of its own lets each ticket be committed or rolled back without touching other
    // work.
    std::unique_ptr<TCON_DB> conn = newConnection();
    const TFAC_TICKETS_SERVICES services(settings, global);
    QList<int> made;
    QStringList excluded;
    int walked = 0;
    for (const TMapString& row : rows) {
        const int folio = row.value("FOLIO").trimmed().toInt();
        TTIPO_SELECCION one;
        one.typeSelec = selec_list;
        one.LISTA_S = {QString::number(folio)};
        // Asks about this single folio: a ticket of payment kind 1 that still owes more than 0.1
        // comes back as its own folio and is not invoiced, even when flagged. An empty answer lets
        // it go on to the flag test.
        const QString owing = TFAC_TICKETS::VALIDARTICKETS_A_CRED_SALDO(*conn, 1, "0", one, cia, selec_list);
        if (!owing.isEmpty()) {
            excluded << kCreditExcluded + owing;
        } else if (row.value("BAN_FACTURA").trimmed() == "1") {
            try {
                made << services
                            .facturarTicket(1, row.value("TIPO_DOC").toInt(), *conn, serieId, tiposPagoSat,
                                            row.value("SERIE").trimmed(), folio)
                            .toInt();
                // Committed ticket by ticket, so a later failure undoes only its own invoice.
                TCON_DB::COMMIT(conn.get(), false);
            } catch (const std::exception& e) {
                TCON_DB::ROLLBACK(conn.get());
                log(refusalText(db::toldAndLogged(e, "AutomaticTicketInvoicing")));
            }
        }
        // Counts every row, including those excluded, unflagged or failed, so the progress reaches
        // the number of rows.
        if (progress)
            progress(++walked);
    }
    // The exclusions are reported together, after the failures logged during the loop.
    for (const QString& message : excluded)
        log(message);
    return made;
}

int AutomaticTicketInvoicing::timbrarfac(const QList<int>& folios, const QString& serie, TCON_DB& conn, int cia,
                                         const NewConnection& newConnection)
{
    // Read once and copied into every job; if there are none, the jobs carry no switches.
    const std::optional<TMapString> switches = TPARAMS_DAO::GET_PARAMS_OF_ALL_MODULE(conn, "FAC_ELEC_PROC");
    std::unique_ptr<TCON_DB> monitorConn = newConnection();
    int failures = 0, runs = 0;
    for (int folio : folios) {
        // Three failures in a row still allow a fourth try; a fourth failure ends the run.
        if (failures > kMaxFailuresInARow)
            break;
        TVENTAGRAL invoice;
        try {
            invoice = SaleLoader::LOAD_VENTA_GRAL(serie, folio, 1, 1, conn);
        } catch (const std::exception&) {
            continue;  // not found in the series: skipped, not counted
        }
        // Skipped like an invoice that cannot be loaded: the failure count neither grows nor
        // resets.
        if (invoice.vcia != 1 || invoice.vfolio != folio)
            continue;
        CfdiMonitorJob job;
        job.cia = cia;
        job.tipoDoc = invoice.vtipo_doc;
        job.folio = folio;
        job.cliente = invoice.VCLIENTE;
        job.folSal = invoice.VFOL_SAL;
        job.serie = invoice.VSERIE;
        if (switches)
            for (auto it = switches->cbegin(); it != switches->cend(); ++it)
                job.switches.append({it.key(), it.value()});
        job.autoClose = true;
        // This flag is shared by all runs, so it is cleared first; otherwise an earlier success
        // would count for this invoice.
        CfdiProcessRun::TIMBRADO_OK = false;
        ++runs;
        try {
            SaleFollowUps::runMonitor(*monitorConn, job);
        } catch (const std::exception&) {
            // The run may have set the flag before throwing; a run that throws counts as failed.
            CfdiProcessRun::TIMBRADO_OK = false;
        }
        // A success starts the count again: two failures, a success and a failure leave it at 1.
        failures = CfdiProcessRun::TIMBRADO_OK ? 0 : failures + 1;
    }
    TCON_DB::COMMIT(monitorConn.get(), true);
    // The number of monitor runs started, whether or not they stamped the invoice.
    return runs;
}
