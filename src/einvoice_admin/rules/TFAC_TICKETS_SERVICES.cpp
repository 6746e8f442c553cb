/*
 * Makes an invoice out of one paid ticket, writes the general-product lines of an invoice of
 * tickets, and takes tickets out of automatic invoicing. facturarTicket checks the ticket, picks
 * customer and payment, copies the ticket's header into an invoice and has keepTicketsMoney rework
 * the lines and taxes. It then runs one store step twice, first as a trial and then under a folio
 * of the series, so header and lines must be final before the first run. Refusals travel as
 * exceptions: its handler rolls the connection back and raises them again, while success ends
 * without a commit of its own.
 */
#include "einvoice_admin/rules/TFAC_TICKETS_SERVICES.h"
#include "cfdi/records/TEXTRADATABEAN.h"
#include "cfdi/rules/CfdiSatRefusals.h"
#include "core/base/Rounding.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TUTILS_DB.h"
#include "core/data/TCATALOGOSDAO.h"
#include "core/data/tclientes.h"
#include "einvoice_admin/data/TFAC_TICKETS.h"
#include "einvoice_admin/rules/TicketIepsRates.h"
#include "einvoice_admin/rules/TicketInvoiceLines.h"
#include "einvoice_admin/rules/TicketInvoiceSave.h"
#include "finance/rules/TCTAXCOB.h"
#include "platform/base/AppError.h"
#include "platform/db/EngineErrors.h"
#include "sales/data/TVENTAEXTRADATADAO.h"
#include "sales/data/TicketConcept.h"
#include "sales/rules/SaleCfdiGate.h"
#include "sales/rules/TVENTAD.h"
#include "sales/rules/TVENTAEXTRADATAIMP.h"

namespace {

constexpr int kLockSeconds = 1;  // a row another workstation holds is waited for as a sale's save waits

// Each line of the invoice the money of its ticket's line (TicketConcept), split again where a tax
// of the line or of the invoice would leave the SAT's bounds, and a line worth nothing at cents
// left out; the header's taxes are its lines', its subtotal moving by what the VAT moved and its
// total staying the ticket's.
void keepTicketsMoney(const TVENTAGRAL& ticket, TVENTAGRAL& invoice, QList<TVENTADETAILBEAN>& lines, TCON_DB& conn)
{
    QList<CopiedTicketLine> money;
    TicketIepsRates rates(1, invoice.VDESGLOSAR_IEPS, conn);
    for (TVENTADETAILBEAN& line : lines) {
        CopiedTicketLine m;
        m.rates = {line.vban_iva, line.vban_ieps, QString::number(line.VPORC_IVA), QString::number(line.VPORC_IEPS)};
        m.cantidad = line.vcantidad;
        m.precio = line.VPRECIOSINIVA;
        m.iva = line.VIVA;
        m.ieps = line.VPRECIOIEPS;
        // The IEPS flag and rate are read back from m after this call, so that the line that gets
        // stored and the concept computed from m state the same tax.
        rates.correct(m, line.VCB, ticket.VSERIE, ticket.vfolio);
        line.vban_ieps = m.rates.bIeps;
        line.VPORC_IEPS = m.rates.porcIeps.toDouble();
        money << m;
    }
    rates.refuseUnlisted();
    // Concepts are matched to lines by index, one per line in the same order. A line without money
    // is therefore left out by building a second list; removing it from lines inside the loop
    // would shift the pairing.
    const QList<TicketConcept> concepts = copiedLineConcepts(money, invoice.VDESGLOSAR_IEPS);
    double iva = 0, ieps = 0;
    QList<TVENTADETAILBEAN> kept;
    for (int i = 0; i < lines.size(); ++i) {
        if (!concepts[i].carriesMoney())
            continue;
        TVENTADETAILBEAN line = lines[i];
        // The line keeps amounts per unit, so the concept is asked for them at the line's
        // quantity. The header's taxes add up the concepts' own amounts instead, which keeps unit
        // rounding out of the totals.
        const TicketConcept::Unit unit = concepts[i].unit(line.vcantidad);
        line.VPRECIOSINIVA = unit.precio;
        line.VIVA = unit.iva;
        line.VPRECIOIEPS = unit.ieps;
        line.vPRECIOMIVA = unit.totalMiva;
        kept << line;
        iva += concepts[i].iva();
        ieps += concepts[i].ieps();
    }
    lines = kept;
    iva = roundHalfAwayFromZero(iva, 2);
    // Must run before VTOT_IVA is overwritten, since it needs the ticket's VAT. With a subtotal of
    // 100.00 and VAT of 16.00, lines that add up to 15.99 give a subtotal of 100.01 and VAT of
    // 15.99: the sum stays 116.00, matching the untouched vtotal.
    invoice.vSUBTOTAL = roundHalfAwayFromZero(invoice.vSUBTOTAL + invoice.VTOT_IVA - iva, 3);
    invoice.VTOT_IVA = iva;
    invoice.VTOT_IEPS = roundHalfAwayFromZero(ieps, 2);
}

}  // namespace

TFAC_TICKETS_SERVICES::TFAC_TICKETS_SERVICES(const TMapString& settings, const GlobalInvoiceValues& global)
        : settings_(settings), global_(global)
{
}

QString TFAC_TICKETS_SERVICES::ticketWithoutMoney(int folio, double total)
{
    // The test is made at cents: a total of 0.004 rounds to 0.00 and is refused, 0.01 passes, and
    // a negative total is refused too.
    if (roundHalfAwayFromZero(total, 2) > 0)
        return {};
    return "EL TICKET " + QString::number(folio) + " ES DE " + QString::number(total, 'f', 2)
           + ": NO TIENE VENTA QUE FACTURAR";
}

int TFAC_TICKETS_SERVICES::INS_FAC_DET_GLOBAL_x_ITEM_TICKET(int VCIA, TCON_DB& VCONN, const QString& VALM,
                                                            const QString& CB_PROD_GRAL, const QString& VSERIE,
                                                            int VFOLIO, bool VDESGLOSAR_IEPS)
{
    // The first callback returns the folio text as it came, ignoring the amount, and the second
    // answers true to whatever number it is given, so neither alters nor filters anything here.
    return TicketInvoiceLines::write(
            {VCIA, VALM, CB_PROD_GRAL, VSERIE, VFOLIO, VDESGLOSAR_IEPS}, VCONN,
            [](const QString& folio, double) { return folio; }, [](int) { return true; });
}

QString TFAC_TICKETS_SERVICES::facturarTicket(int VCIA, int VTD, TCON_DB& VCONN, int VIDSERIE,
                                              const TListMapString& LIST_TP, const QString& VSERIE_TICKET,
                                              int VFOLIO) const
{
    Q_UNUSED(VCIA);  // company 1 throughout, as every ticket invoice
    try {
        // The type is only checked: the calls below pass a literal 2 for the ticket, so letting
        // another type through would still load and settle type 2.
        if (VTD != 2)
            throw AppError("Error no es un ticket");
        const TVENTAGRAL ticket = TVENTAD::LOAD_VENTA_GRAL(VSERIE_TICKET, VFOLIO, 2, 1, VCONN);
        if (!ticket.VFACTURA.trimmed().isEmpty())
            throw AppError("Error ticket con factura asignada:" + QString::number(VFOLIO) + ":" + ticket.VFACTURA);
        const QString withoutMoney = ticketWithoutMoney(VFOLIO, ticket.vtotal);
        if (!withoutMoney.isEmpty())
            throw AppError(withoutMoney);
        TicketInvoiceSave::refuseCashInvoiceOfCreditedTickets(1, {{ticket.VSERIE, ticket.vfolio}}, VCONN);

        // A service ticket has no extra data: its FOLIO_SAL is its order's.
        const auto extra = TVENTAEXTRADATADAO::getDataBean(1, ticket.relationsExitFolio(), VCONN);
        // The invoice customer kept in the extra data counts only while BAN_FACTURA is "1".
        // Without extra data, or after deshabilitarTicketsToFac has written "0", the invoice goes
        // to the ticket's own customer.
        const int customer = (extra && extra->BAN_FACTURA == "1") ? extra->ID_CLIENTE_FACTURA : ticket.VCLIENTE;
        TEXTRADATABEAN global;
        QString usoCfdi = cfdirefusal::generalPublicUse(TMANAGER_LIST::FIND_IN_LIST(settings_, "VERSION_CFDI"));
        if (customer == 1) {
            global.periodicidad = global_.periodicidad;
            global.meses = global_.meses;
            global.anio = global_.anio;
        } else {
            tclientes clientes(VCONN, QString());
            const TListMapString rows = clientes.GET_DATOS_CLI(1, customer);
            if (rows.isEmpty())
                throw AppError("Error: No existe uso de CFDI para cliente a facturar");
            // A customer other than 1 is invoiced under the default use of its own record, which
            // replaces the general public use set above.
            usoCfdi = rows.first().value("USO_CFDI_DEFAULT").trimmed();
        }

        TCTAXCOB cobranza(VCONN, 1);
        double cargos = 0, abonos = 0, saldo = 0;
        cobranza.GET_SALDO_VTA(1, 2, VFOLIO, VSERIE_TICKET, cargos, abonos, saldo);
        // The margin absorbs small remainders: a ticket still owing 0.05 goes on, one owing 0.15
        // is refused.
        if (saldo > 0.1)
            throw AppError("Error: Venta:" + QString::number(VFOLIO) + " con saldo pendiente:" +
                           QString::number(saldo));

        const auto pago = cobranza.GET_1_PAGO(2, VFOLIO, 2, ticket.VALM_MOV, VSERIE_TICKET.trimmed());
        if (!pago)
            throw AppError("Error: TICKET SIN PAGO REGISTRADO:" + QString::number(VFOLIO));
        const int tipoPago = pago->value("TIPO_PAGO").toInt();
        QString satCode, satDesc;
        TCATALOGOSDAO::GET_VAT_CAT_SAT_FROM_LIST_AND_ID_SYS(qint16(tipoPago), satCode, satDesc, LIST_TP);

        // An invoice to the general public is made only with the global information it must
        // carry; refused before it takes a folio.
        const QDateTime now = TUTILS_DB::SERVER_DATETIME(VCONN);
        // The period is checked against the same server time that becomes the invoice's date
        // below, so the two cannot fall on different days around midnight.
        if (customer == 1 && TMANAGER_LIST::FIND_IN_LIST(settings_, "VERSION_CFDI") == "4.0") {
            const QString refused =
                    cfdirefusal::globalInformation(global.periodicidad, global.meses, global.anio, now.date());
            if (!refused.isEmpty())
                throw AppError(refused);
        }

        // Starts as a copy, so whatever is not overwritten below, such as the total, the warehouse
        // and the point of sale, stays the ticket's. A field that must differ on an invoice has to
        // be set here explicitly.
        TVENTAGRAL invoice = ticket;
        invoice.vtipo_doc = 1;
        invoice.VSERIE = TCATALOGOSDAO(VCONN).GET_SERIES_BY_ID(VIDSERIE);
        invoice.vorigen = "T";
        invoice.VFOL_SAL = -1;
        invoice.VFEHAMOV = now;
        invoice.VID_CRED_O_CONTADO = 0;
        invoice.VFORMA_PAGO = "PUE";
        invoice.VCLIENTE = customer;
        invoice.VVERSION = TMANAGER_LIST::FIND_IN_LIST(settings_, "VERSION_CFDI");
        invoice.VTIPO_FAC = 0;
        invoice.VFACTURA.clear();
        // One payment form covers the ticket's whole total, with the type of the payment found
        // above.
        invoice.VLIST_FORMASPAGO = {TPAGOS_MONTO{tipoPago, ticket.vtotal, 1}};
        invoice.VTIPO_PAGO = tipoPago;
        invoice.VDESC_TIPO_PAGO = satCode;
        invoice.VUSOCFDI = usoCfdi;
        // This points at the local variable and does not own it. Copies of the header share the
        // pointer, so none may be used after this block ends; the code below takes just the folio
        // out of the stored copy.
        invoice.EXTRADATABEAN = customer == 1 ? &global : nullptr;

        QList<TVENTADETAILBEAN> lines =
                TVENTAD::LOAD_DETAIL_VENTA(VFOLIO, 2, 1, ticket.VTIPO_FAC, ticket.VALM_MOV, "0", VCONN);
        // Changes both the header's taxes and the list of lines, so it has to come before store,
        // which captures the two by reference.
        keepTicketsMoney(ticket, invoice, lines, VCONN);
        const auto store = [&](int folio) {
            // The folio goes into a copy, leaving the shared header without the trial's number
            // when the second run starts.
            TVENTAGRAL numbered = invoice;
            numbered.vfolio = folio;
            TVENTAD::INSERT_GRAL_FAC(numbered, VCONN);
            for (const TVENTADETAILBEAN& line : lines)
                TVENTAD::INSERT_DET_VENTA(numbered, line, VCONN);

            TTIPO_SELECCION sel;
            sel.typeSelec = selec_list;
            sel.LISTA_S = {QString::number(VFOLIO)};
            sel.VNEWFAC = folio;
            sel.VALM = ticket.VALM_MOV;
            sel.VSERIE = numbered.VSERIE;
            // A marking that fails would leave the ticket invoiceable beside its invoice.
            const QString marked = TFAC_TICKETS::UPDATE_CARTERAYVENTAS(VCONN, selec_list, QString(), QDate(), false,
                                                                       VSERIE_TICKET, sel, 1);
            // The update reports a failure as returned text and not as an exception, so it has to
            // be raised here to reach the handler that rolls back.
            if (!marked.isEmpty())
                throw AppError(marked);
            TCTAXCOB::settleTicketsOfCashInvoice(1, folio, numbered.VSERIE, tipoPago, numbered.VPUNTO_VENTA,
                                                 ticket.VALM_MOV, now, VCONN);
            return numbered;
        };
        // Whatever the CFDI's build would refuse of the invoice is refused before it takes a
        // folio, under a trial one no invoice and no other workstation's trial has.
        salecfdigate::trial(1, VCONN, kLockSeconds,
                            [&] { return store(salecfdigate::trialFolio(VCONN)); });
        return QString::number(store(TUTILS_DB::GET_FOLIO_FAC(VIDSERIE, 1, VCONN)).vfolio);
    } catch (const std::exception& e) {
        TCON_DB::ROLLBACK(&VCONN);
        throw db::retold(e, [](const QString& shown) { return refusalText(shown); });
    }
}

void TFAC_TICKETS_SERVICES::deshabilitarTicketsToFac(const QList<TVENTAGRAL>& tickets, TCON_DB& VCONN)
{
    for (const TVENTAGRAL& t : tickets) {
        // A service ticket keeps no extra data: its FOLIO_SAL is its order's.
        if (t.VFOL_SAL == exitfolio::kNone)
            continue;
        TVENTAEXTRADATABEAN bean;
        bean.cia = 1;
        bean.tipoDoc = t.vtipo_doc;
        bean.folio = t.vfolio;
        bean.serie = t.VSERIE;
        bean.fol_sal = t.VFOL_SAL;
        // facturarTicket honours the customer below only when this flag is "1".
        bean.BAN_FACTURA = "0";
        bean.ID_CLIENTE_FACTURA = t.VCLIENTE;
        TVENTAEXTRADATAIMP::insertUpdateOnlyFac(VCONN, bean);
    }
}
