/*
 * Writes a document's money side: the VENTA header, its PAGOS movements and its CARTERA
 * receivable, plus the rows of retained taxes. INSERT_GRAL_FAC drives the sequence and picks the
 * cash or the credit path; the small insert methods each fill one row and pass it to
 * ReceivableRows. TOTALES_RETENIDOS and SAVE_IMPUESTOS_RETENIDOS work from the same line bases, so
 * header and rows agree. The static writers use the caller's connection and leave the commit to
 * it, while the report queries run on the object's own IBQ, which INIT_VENTA must have created.
 */
#include "sales/rules/TVENTAD.h"
#include "cfdi/data/TEXTRADATADAO.h"
#include "core/base/Rounding.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "finance/data/ReceivableRows.h"
#include "inventory/rules/PendingLayers.h"
#include "platform/base/AppError.h"
#include "platform/db/DbError.h"
#include "platform/db/EngineErrors.h"
#include "sales/data/LineRetentions.h"
#include "sales/data/TIMPUESTOS_X_VENTA_DAO.h"
#include <algorithm>
#include <cmath>

namespace {

// This kind takes a shorter path in INSERT_GRAL_FAC: its header, extra data and payments are
// written, but no charge or receivable.
constexpr int PAYMENT_DOCUMENT = 10;
constexpr int CASH = 0;
constexpr int OBSERV_SIZE = 120;
// A cash sale is refused when what was collected and its total differ by this much.
constexpr double COLLECTION_TOLERANCE = 0.1;

// A number as the run shows it by default.
QString floatText(double value) { return QString::number(value, 'g', 15); }

double round2(double value) { return roundHalfAwayFromZero(value, 2); }

// Every CFDI document: invoice, credit note, advance, transfer, charge note and payment document.
bool carriesExtraData(int kind)
{
    return kind == 1 || kind == 3 || kind == 4 || kind == 6 || kind == 7 || kind == PAYMENT_DOCUMENT;
}

// The key and version come from the header itself; the period fields are copied only when the
// document carries them, and otherwise keep the bean's defaults.
TEXTRADATABEAN extraDataOf(const TVENTAGRAL& v)
{
    TEXTRADATABEAN x;
    x.cia = v.vcia;
    x.tipoDoc = v.vtipo_doc;
    x.folio = v.vfolio;
    x.serie = v.VSERIE;
    x.exportacion = v.VIDEXPORTACION;
    x.version = v.VVERSION;
    if (v.EXTRADATABEAN) {
        x.periodicidad = v.EXTRADATABEAN->periodicidad;
        x.meses = v.EXTRADATABEAN->meses;
        x.anio = v.EXTRADATABEAN->anio;
    }
    return x;
}

// One collected amount as a payment of the document, collected at the document's date.
TPAGOS collectedPayment(const TVENTAGRAL& v, const TPAGOS_MONTO& amount)
{
    TPAGOS p;
    p.VCIA = v.vcia;
    p.VTD_OR = v.vtipo_doc;
    p.VFOLIO_OR = v.vfolio;
    p.VSERIE_OR = v.VSERIE;
    p.VALMACEN = v.VALM_MOV;
    p.VTIPO_PAGO = amount.ID_FORMAPAGO;
    p.VMONTO_ABONO = amount.MONTO;
    p.VTC = amount.TC;
    // Movement 2 is money received, against 1 for a charge; update_pago_folio_pagos looks for this
    // value when it links payments.
    p.VTIPO_MOV = 2;
    p.VFECHA_PAGO = v.VFEHAMOV;
    p.VREF = v.VREFERENCIA;
    p.VID_BANCO = v.VID_BANCO;
    p.VPV = v.VPUNTO_VENTA;
    return p;
}

// One collected amount's payment row. An invoice made from tickets collects nothing of its own:
// what it is saved with is what its tickets received.
void insertCollected(const TVENTAGRAL& v, const TPAGOS_MONTO& amount, TCON_DB& conn)
{
    PagoRow row = ReceivableRows::pagoOf(collectedPayment(v, amount));
    // Origin "T" marks the invoice made from tickets. The row has to be adjusted before the
    // insert, since nothing here touches it afterwards.
    if (v.vorigen.trimmed() == "T")
        ReceivedMoney::carriedOntoInvoice(row);
    db::Query q;
    conn.SET_PROPERTIES(q);
    ReceivableRows::insertPago(q, row);
}

// What a cash sale collected (vouchers included) must match its total within the tolerance.
void checkCollected(double total, double collected)
{
    const double vtot = round2(total);
    const double totpag = round2(collected);
    // The difference is rounded again because subtraction leaves binary noise: 100.00 less 99.90
    // comes out slightly under 0.1 and would slip past the limit. Rounded, it is 0.10 and is
    // refused, while 99.91 leaves 0.09 and passes. Too much collected is refused in the same way.
    const double diff = round2(vtot - totpag);
    if (diff >= COLLECTION_TOLERANCE || diff <= -COLLECTION_TOLERANCE)
        throw AppError("Error EN VENTA A CREDITO, ES MAYOR EL PAGO AL IMPORTEDIF:" + floatText(diff)
                       + " VTOT:" + floatText(vtot) + " TOTPAG:" + floatText(totpag));
}

// What the document's lines withhold a tax on (LineRetentions), each line's base.
QList<double> basesOf(const QList<TVENTADETAILBEAN>& lines, double TVENTADETAILBEAN::*base)
{
    QList<double> bases;
    for (const TVENTADETAILBEAN& line : lines)
        bases << line.*base;
    return bases;
}

// The rate is held as text; text that is no number counts as 0.
double isrRate(const TVENTAGRAL& v) { return sysfmt::toFloat(v.vporcISR).value_or(0); }

}  // namespace

QString TVENTAD::CANCELAR_TICKET(const TDATA_GEN& DATOS, TCON_DB& CONN)
{
    // Filled by the cancellation with the layers to give back, and of use only when the result is
    // "OK".
    TOBJ_INV_PEPS layers;
    const QString result = DocumentCancellation::CANCELAR_TICKET(DATOS, CONN, layers);
    if (result != "OK")
        return result;
    // A failure here comes back as text, not as an exception, although the cancellation's own
    // writes are already in the transaction. The caller must therefore commit only on "OK", or the
    // ticket would stay cancelled without its layer work.
    try {
        PendingLayers().record(CONN, {layers});
    } catch (const std::exception& e) {
        return DocumentCancellation::kTicketNotCancelled + db::toldAndLogged(e, "TVENTAD");
    }
    return result;
}

// Calling it again replaces the three queries, which ends any reference a report method returned
// earlier.
void TVENTAD::INIT_VENTA(db::Database* DB, db::Transaction* TR)
{
    IBQV = std::make_unique<db::Query>(DB, TR);
    IBQVG = std::make_unique<db::Query>(DB, TR);
    IBQ = std::make_unique<db::Query>(DB, TR);
}

// IBQ is kept because the report methods return references to it that callers may still be
// reading.
void TVENTAD::FREE_OBJ()
{
    IBQV.reset();
    IBQVG.reset();
}

QString TVENTAD::INSERT_GRAL_FAC(const TVENTAGRAL& VENTA, TCON_DB& CON_DB)
{
    // Names the step under way for the error trail. It is still empty while the header and extra
    // data are written, and it keeps the last payment's text during the collection check.
    QString label;
    try {
        INSERT_ONLY_DATA_VENTA_GRAL(VENTA, CON_DB);
        if (carriesExtraData(VENTA.vtipo_doc))
            INSERT_XDATAVENTA(extraDataOf(VENTA), CON_DB);

        const QString ident = "TD_" + QString::number(VENTA.vtipo_doc) + " FOL:" + QString::number(VENTA.vfolio);
        // Counts only the listed payments. Vouchers are added for the cash check and get a row of
        // their own further down.
        double collected = 0;
        for (int i = 0; i < VENTA.VLIST_FORMASPAGO.size(); ++i) {
            label = "INS PAGO:" + ident + " I:" + QString::number(i);
            insertCollected(VENTA, VENTA.VLIST_FORMASPAGO[i], CON_DB);
            collected += VENTA.VLIST_FORMASPAGO[i].MONTO;
        }
        const bool cash = VENTA.VID_CRED_O_CONTADO == CASH;
        // The check needs at least one listed payment: a cash sale with an empty list goes through
        // unchecked, and a credit sale may be collected in part.
        if (!VENTA.VLIST_FORMASPAGO.isEmpty() && cash)
            checkCollected(VENTA.vtotal, collected + VENTA.VPAGO_VALES);
        if (VENTA.vtipo_doc == PAYMENT_DOCUMENT)
            return QString();

        // Only the receivable gets "N" for an empty origin; the header row stores the origin as it
        // came.
        const QString origin = VENTA.vorigen.isEmpty() ? "N" : VENTA.vorigen;
        const QVariant alm(VENTA.VALM_MOV);
        // The charge is the document's full total as movement 1, whatever was collected. The
        // payment type tells the two paths apart: -3 for cash, -1 for credit.
        auto charge = [&](int tipoPago) {
            INS_PAGO(VENTA.vcia, VENTA.vtipo_doc, VENTA.vfolio, tipoPago, 0, VENTA.VFEHAMOV, QDate(), QString(),
                     VENTA.VDESC_TIPO_PAGO, VENTA.VSERIE, VENTA.VPUNTO_VENTA, VENTA.vtotal, 1, QVariant(), alm, CON_DB);
        };
        if (cash) {
            label = "INS INS_PAGO:" + ident;
            charge(-3);
            // Vouchers are not in the payment list, so without this row the movements would show
            // less received than the sale collected. Type 9 and movement 2 record them as money
            // in.
            if (VENTA.VPAGO_VALES > 0) {
                label = "INS ABONO:" + ident;
                INS_PAGO(VENTA.vcia, VENTA.vtipo_doc, VENTA.vfolio, 9, VENTA.VID_BANCO, VENTA.VFEHAMOV, QDate(),
                         QString(), VENTA.VREFERENCIA, VENTA.VSERIE, VENTA.VPUNTO_VENTA, VENTA.VPAGO_VALES, 2,
                         QVariant(), alm, CON_DB);
            }
            label = "INS CARTERA:" + ident;
            // A cash receivable is born settled: paid equals the total and it falls due on the
            // document's own date.
            INS_CARTERA(VENTA.vcia, VENTA.vtipo_doc, VENTA.vfolio, VENTA.VCLIENTE, 1, 0, 0, VENTA.VFEHAMOV,
                        VENTA.VFEHAMOV, origin, VENTA.VSERIE, VENTA.vtotal, VENTA.vtotal, alm, CON_DB);
        } else {
            label = "INS_PAGO CRED:" + ident;
            charge(-1);
            label = "INS_CARTERA CRED:" + ident;
            // On credit only what was collected counts as paid. A total of 1000 with 200 collected
            // and 30 days of credit is stored as 1000 and 200, due 30 days after the document's
            // date.
            INS_CARTERA(VENTA.vcia, VENTA.vtipo_doc, VENTA.vfolio, VENTA.VCLIENTE, 1, 1, 0, VENTA.VFEHAMOV,
                        VENTA.VFEHAMOV.addDays(VENTA.VDIAS_CRED), origin, VENTA.VSERIE, VENTA.vtotal, collected, alm,
                        CON_DB);
        }
    } catch (const std::exception&) {
        // Rows written before the failure stay in the transaction, so the caller has to roll back.
        rethrowWithin(label + "E1:TVENTAD.INSERT_GRAL_FAC=");
    }
    return QString();
}

void TVENTAD::INSERT_ONLY_DATA_VENTA_GRAL(const TVENTAGRAL& VENTA, TCON_DB& CON_DB)
{
    db::Query q;
    CON_DB.SET_PROPERTIES(q);
    // STATUS is the literal 0, the active state that the discount and return rules ask for; a new
    // header cannot be stored with another one.
    q.setSQL("INSERT INTO VENTA (CIA,TIPO_DOC,SERIE,FOLIO,SUBTOTAL,DESCUENTO,MOT_DESC,IVA,IEPS,TOTAL,FECHA,CLIENTE,"
             "STATUS,FOLIO_SAL,ORIGEN,FAC_ALM,USUARIO,PUNTO_VENTA,COMISION,PORC_COM,DESC_TIPO_PAGO,REFERENCIA,"
             "FORMA_PAGO,TIPO_VENTA,DIAS_CRED,OBSERV,FORMA_PAGO_CFDI,DESC_LIM_CRE,TIPO_IMPRESION,NUM_PAGOS,RECIBO,"
             "CAMBIO,TIPO_FAC,CONTACTO_CLIENTE,ORDEN_COMPRA,ID_MONEDA,USOCFDI,TIPO_RELACION,TIPO_DOC_REL,SERIE_REL,"
             "NO_DOC,TIPO_ENTREGA,DESC_DOC_TASA) VALUES "
             "(:VCIA,:VTIPO_DOC,:VSERIE,:VFOLIO,:VSUBTOTAL,:VDESCUENTO,:VMOT_DESC,:VIVA,"
             ":VIEPS,:VTOTAL,:VFECHA,:VCLIENTE,0,:VFOLIO_SAL,:VORIGEN,:VFAC_ALM,:VUSUARIO,:VPUNTO_VENTA,:VCOMISION,"
             ":VPORC_COM,:VDESC_TIPO_PAGO,:VREFERENCIA,:VFORMA_PAGO,:VTIPO_VENTA,:VDIAS_CRED,:VOBSERV,"
             ":VFORMA_PAGO_CFDI,:VDESC_LIM_CRE,:VTIPO_IMPRESION,:VNUM_PAGOS,:VRECIBO,:VCAMBIO,:VTIPO_FAC,"
             ":VCONTACTO,:VORDEN_COMPRA,:VID_MONEDA,:VUSOCFDI,:VTIPO_RELACION,:VTIPO_DOC_REL,:VSERIE_REL,:VNO_DOC,"
             ":VTIPO_ENTREGA,:VDESC_DOC_TASA)");
    q.bind("VDESC_DOC_TASA", VENTA.VDESC_DOC_TASA);
    q.bind("VCIA", VENTA.vcia).bind("VTIPO_DOC", VENTA.vtipo_doc).bind("VSERIE", VENTA.VSERIE);
    q.bind("VFOLIO", VENTA.vfolio).bind("VSUBTOTAL", VENTA.vSUBTOTAL).bind("VDESCUENTO", VENTA.vdescuento);
    q.bind("VMOT_DESC", VENTA.VMOT_DESC).bind("VIVA", VENTA.VTOT_IVA).bind("VIEPS", VENTA.VTOT_IEPS);
    q.bind("VTOTAL", VENTA.vtotal).bind("VFECHA", VENTA.VFEHAMOV).bind("VCLIENTE", VENTA.VCLIENTE);
    q.bind("VFOLIO_SAL", VENTA.VFOL_SAL).bind("VORIGEN", VENTA.vorigen).bind("VFAC_ALM", VENTA.VALM_MOV);
    q.bind("VUSUARIO", VENTA.VUSUARIO).bind("VPUNTO_VENTA", VENTA.VPUNTO_VENTA);
    // The commission is derived here and not read from the header: 5 percent of a total of 200
    // stores 10.
    q.bind("VCOMISION", VENTA.VPORC_COM / 100 * VENTA.vtotal).bind("VPORC_COM", VENTA.VPORC_COM);
    q.bind("VDESC_TIPO_PAGO", VENTA.VDESC_TIPO_PAGO).bind("VREFERENCIA", VENTA.VREFERENCIA);
    // FORMA_PAGO holds the cash or credit choice, while the header's VFORMA_PAGO goes to
    // FORMA_PAGO_CFDI. The two are easily swapped.
    q.bind("VFORMA_PAGO", VENTA.VID_CRED_O_CONTADO).bind("VTIPO_VENTA", VENTA.VTIPO_VENTA);
    // Notes longer than 120 characters are cut, without an error.
    q.bind("VDIAS_CRED", VENTA.VDIAS_CRED).bind("VOBSERV", VENTA.VOBSERV.left(OBSERV_SIZE));
    q.bind("VFORMA_PAGO_CFDI", VENTA.VFORMA_PAGO).bind("VDESC_LIM_CRE", VENTA.VDESC_LIM_CRED);
    q.bind("VTIPO_IMPRESION", VENTA.VDESGLOSAR_IEPS ? 1 : 0).bind("VNUM_PAGOS", VENTA.VNUM_PAGOS);
    q.bind("VRECIBO", VENTA.VRECIBO).bind("VCAMBIO", VENTA.VCAMBIO).bind("VTIPO_FAC", VENTA.VTIPO_FAC);
    q.bind("VCONTACTO", VENTA.VCONTACTO).bind("VORDEN_COMPRA", VENTA.VORDENCOMPRA);
    q.bind("VID_MONEDA", VENTA.VMONEDA).bind("VUSOCFDI", VENTA.VUSOCFDI).bind("VTIPO_RELACION", VENTA.VID_RELACION);
    q.bind("VTIPO_DOC_REL", VENTA.VTIPO_DOC_REL).bind("VSERIE_REL", VENTA.VSERIE_REL);
    q.bind("VNO_DOC", VENTA.VNO_DOC).bind("VTIPO_ENTREGA", VENTA.VTIPO_ENTREGA);
    q.exec();
}

void TVENTAD::INSERT_XDATAVENTA(const TEXTRADATABEAN& XDATABEAN, TCON_DB& CON_DB)
{
    TEXTRADATADAO::insertUpdate(XDATABEAN, CON_DB);
}

// Neighbouring parameters share a type, so swapped arguments compile: VNO_CHEQUE, VREF, VSERIE and
// VPV are all text. It takes no exchange rate or paying document; a payment that has them goes
// through INS_PAGO_FROM_BEAN.
void TVENTAD::INS_PAGO(int VCIA, int VTIPO_DOC, int VFOLIO, int VTIPO_PAGO, int VID_BANCO, const QDateTime& VFECHA,
                       const QDate& VFECHA_COB, const QString& VNO_CHEQUE, const QString& VREF, const QString& VSERIE,
                       const QString& VPV, double VIMPORTE, int VTIPO_MOV, const QVariant& VNC, const QVariant& VALM,
                       TCON_DB& CONN)
{
    PagoRow row;
    row.CIA = VCIA;
    row.TIPO_DOC = VTIPO_DOC;
    row.SERIE = VSERIE;
    row.FOLIO = VFOLIO;
    row.TIPO_PAGO = VTIPO_PAGO;
    row.ID_BANCO = VID_BANCO;
    row.FECHA = VFECHA;
    row.FECHA_COB = VFECHA_COB;
    row.NO_CHEQUE = VNO_CHEQUE;
    row.REFERENCIA = VREF;
    row.PUNTO_VENTA = VPV;
    row.IMPORTE = VIMPORTE;
    row.TIPO_MOV = VTIPO_MOV;
    row.N_CORTE = VNC;
    row.FAC_ALM = VALM;
    db::Query q;
    CONN.SET_PROPERTIES(q);
    ReceivableRows::insertPago(q, row);
}

void TVENTAD::INS_PAGO_FROM_BEAN(const TPAGOS& PAGOSB, TCON_DB& CONN)
{
    const PagoRow row = ReceivableRows::pagoOf(PAGOSB);
    db::Query q;
    CONN.SET_PROPERTIES(q);
    ReceivableRows::insertPago(q, row);
}

void TVENTAD::update_pago_folio_pagos(const TPAGOS& VPAGOS, TCON_DB& VCONN)
{
    try {
        db::Query q;
        VCONN.SET_PROPERTIES(q);
        // FOLIO_PAGO IS NULL keeps a payment already linked with its first paying document, so a
        // repeated call does not move it. FECHA is compared for equality, so the bean must carry
        // the very date and time the payment was stored with. When no row matches, nothing is
        // raised here.
        q.setSQL("UPDATE PAGOS SET FOLIO_PAGO=:VFOLIO_PAGO,SERIE_FOLIO_PAGOS=:VSERIE_PAGO WHERE CIA=:VCIA "
                 "AND TIPO_DOC=:VTIPO_DOC AND SERIE=:VSERIE AND FOLIO=:VFOLIO AND FAC_ALM=:VALM AND FECHA=:VFECHA "
                 "AND TIPO_MOV=2 AND FOLIO_PAGO IS NULL");
        q.bind("VFOLIO_PAGO", VPAGOS.VFOLIO_PAGO).bind("VSERIE_PAGO", VPAGOS.VSERIE_FOLIO_PAGO);
        q.bind("VCIA", VPAGOS.VCIA).bind("VTIPO_DOC", VPAGOS.VTD_OR).bind("VSERIE", VPAGOS.VSERIE_OR);
        q.bind("VFOLIO", VPAGOS.VFOLIO_OR).bind("VALM", VPAGOS.VALMACEN).bind("VFECHA", VPAGOS.VFECHA_PAGO);
        q.exec();
    } catch (const std::exception&) {
        rethrowWithin("Error MessageERROR TVENTAD.update_pago_folio_pagos:");
    }
}

// VHABILI, VTIPO_PAGO and VTIPO_FAC are three integers in a row; INSERT_GRAL_FAC passes 1, 0, 0
// for cash and 1, 1, 0 for credit. VPAGADO is stored as given and is not compared with VIMPORTE.
void TVENTAD::INS_CARTERA(int VCIA, int VTIPO_DOC, int VFOLIO, int VCLIENTE, int VHABILI, int VTIPO_PAGO, int VTIPO_FAC,
                          const QDateTime& VFECHA, const QDateTime& VFECHA_VCTO, const QString& VORIGEN,
                          const QString& VSERIE, double VIMPORTE, double VPAGADO, const QVariant& VALM, TCON_DB& CONN)
{
    CarteraRow row;
    row.CIA = VCIA;
    row.TIPO_DOC = VTIPO_DOC;
    row.SERIE = VSERIE;
    row.FOLIO = VFOLIO;
    row.CLIENTE = VCLIENTE;
    row.HABILI = VHABILI;
    row.TIPO_PAGO = VTIPO_PAGO;
    row.TIPO_FAC = VTIPO_FAC;
    row.FECHA = VFECHA;
    row.FECHA_VCTO = VFECHA_VCTO;
    row.ORIGEN = VORIGEN;
    row.IMPORTE = VIMPORTE;
    row.PAGADO = VPAGADO;
    row.FAC_ALM = VALM;
    db::Query q;
    CONN.SET_PROPERTIES(q);
    ReceivableRows::insertCartera(q, row);
}

void TVENTAD::TOTALES_RETENIDOS(TVENTAGRAL& VENTA, const QList<TVENTADETAILBEAN>& LIST_V)
{
    // The incoming total serves only as a switch: above 0 it is replaced by the sum over the
    // lines, otherwise total and base stay as they were. Run it before the header's totals are
    // used or stored.
    if (VENTA.vTotISR > 0) {
        const QList<double> bases = basesOf(LIST_V, &TVENTADETAILBEAN::VBASE_RET_ISR);
        VENTA.vISRBase = LineRetentions::base(bases);
        VENTA.vTotISR = LineRetentions::total(bases, isrRate(VENTA));
    }
    if (VENTA.vTotIvaRet > 0) {
        const QList<double> bases = basesOf(LIST_V, &TVENTADETAILBEAN::VBASE_RET_IVA);
        VENTA.vTivaRetBase = LineRetentions::base(bases);
        VENTA.vTotIvaRet = LineRetentions::total(bases, LineRetentions::kVatRate);
    }
}

void TVENTAD::SAVE_IMPUESTOS_RETENIDOS(const TVENTAGRAL& VENTA, const QList<TVENTADETAILBEAN>& LIST_V, TCON_DB& CON_DB)
{
    // The header's totals only decide which taxes are written; the amounts are worked out from the
    // lines below.
    if (VENTA.vTotISR <= 0 && VENTA.vTotIvaRet <= 0)
        return;
    try {
        // One bean serves all the inserts: the document's key is set once, then the line number
        // and the tax fields are overwritten before each insert.
        TIMPUESTOS_X_VENTA_BEAN row;
        row.CTIPO_IMP = 2;
        row.CTIPO_DOC = static_cast<qint16>(VENTA.vtipo_doc);
        row.CSERIE = VENTA.VSERIE;
        row.CFOLIO = VENTA.vfolio;
        const QList<double> isrBases = basesOf(LIST_V, &TVENTADETAILBEAN::VBASE_RET_ISR);
        const QList<double> vatBases = basesOf(LIST_V, &TVENTADETAILBEAN::VBASE_RET_IVA);
        // Shares are worked out over the whole list at once, not line by line, so that they can
        // add up to the document's total. Lines without a base must stay in the list to keep the
        // indexes matching.
        const QList<double> isr = LineRetentions::amounts(isrBases, isrRate(VENTA));
        const QList<double> vat = LineRetentions::amounts(vatBases, LineRetentions::kVatRate);
        const auto insert = [&](const QString& tax, const QString& rate, double base, double amount) {
            if (base <= 0)
                return;  // the SAT wants a base above 0
            row.CID_IMP = tax;
            row.CPORCENTAJE = rate;
            row.CBASE = base;
            row.CIMPORTE = amount;
            TIMPUESTOS_X_VENTA_DAO::INSERT_IMPUESTO(row, CON_DB);
        };
        // A line can give two rows, one for each tax, or none when its bases are not above 0.
        for (int i = 0; i < LIST_V.size(); ++i) {
            row.CCTRL = static_cast<qint16>(LIST_V[i].Vctrl);
            if (VENTA.vTotISR > 0)
                insert("ISR", VENTA.vporcISR, isrBases[i], isr[i]);
            if (VENTA.vTotIvaRet > 0)
                insert("IVA", LineRetentions::kVatRateText, vatBases[i], vat[i]);
        }
    } catch (const std::exception&) {
        rethrowWithin("E2:TVENTAD.SAVE_IMPUESTOS_RETENIDOS=");
    }
}

db::Query& TVENTAD::GET_VENTAS_CONTA(const QDate& FINI, const QDate& FFINF, const TMapString& VMAPA)
{
    // The caller gets the shared IBQ itself, so the next report call on this object reuses it;
    // finish reading one report before asking for another.
    SalesQueries::GET_VENTAS_CONTA(*IBQ, FINI, FFINF, VMAPA, VARGEN, VCLAS);
    return *IBQ;
}

db::Query& TVENTAD::GET_VENTAS_CONTA_WITH_DATA_FOLIO(const QDate& FINI, const QDate& FFINF, const TMapString& VMAPA)
{
    // Filters by the dates and VMAPA alone; VARGEN and VCLAS are not passed on, so setting them
    // does not change this report.
    SalesQueries::GET_VENTAS_CONTA_WITH_DATA_FOLIO(*IBQ, FINI, FFINF, VMAPA);
    return *IBQ;
}
