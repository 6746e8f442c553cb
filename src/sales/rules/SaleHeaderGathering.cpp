/*
 * Turns the values of the sale screen into a document header. prepare clears old commission lines
 * and supplies the server time that the caller passes on as the sale's time; gather then runs the
 * checks and has build fill the header. A standard exception from either goes through refuse,
 * which commits, logs the reason and returns the HeaderRefused that gather throws. rate and build
 * share one exchange-rate rule, so the same input gives both the same figure.
 */
#include "sales/rules/SaleHeaderGathering.h"
#include "cfdi/data/LayoutComputedValues.h"
#include "core/base/TCONVERS_.h"
#include "core/base/TCON_DB.h"
#include "core/base/TERRORSDAO.h"
#include "core/base/TUTILS_DB.h"
#include "platform/db/EngineErrors.h"
#include "sales/data/ExitFolioLines.h"
#include "sales/rules/SaleDocumentKind.h"
#include "sales/rules/SaleHeaderRules.h"

namespace {

constexpr int kTransfer = 6;
constexpr int kPaymentDocument = 10;

// Parses with a point as decimal sign whatever the locale, so "17,50" is refused. On failure value
// is overwritten with 0, so callers must go by the returned flag.
bool numberText(const QString& text, double& value)
{
    bool ok = false;
    value = text.trimmed().toDouble(&ok);
    return ok;
}

double exchangeRate(const SaleHeaderInput& in, int tipoDoc)
{
    // Tested before the currency, so a payment document in national currency gives 0 and not 1.
    if (tipoDoc == kPaymentDocument)
        return 0;
    if (in.currency == 0 || in.currency == 99)
        return 1;
    double rate = 0;
    if (!numberText(in.exchangeRate, rate) || !(rate > 0))
        throw AppError("Error al tratar de obtener el tipo de cambio");
    return rate;
}

}  // namespace

QDateTime SaleHeaderGathering::prepare(int cia, int folSal, TCON_DB& conn)
{
    for (const QString& commission : {kVoucherCommission, kCardCommission})
        ExitFolioLines::DEL_COM_VALES(cia, folSal, commission, conn);
    const QDateTime now = TUTILS_DB::SERVER_DATETIME(conn);
    // Besides the deleted lines, this keeps whatever else was pending on the connection.
    TCON_DB::COMMIT(&conn, false);
    return now;
}

GatheredSale SaleHeaderGathering::gather(const SaleHeaderInput& in, double total, const QDateTime& saleTime,
                                         TCON_DB& conn)
{
    try {
        // The total serves this check alone and is not stored in the header. Credit is judged
        // first, so its refusal is the one reported when the delivery kind is missing too.
        if (in.saleKind == 1)
            SaleHeaderRules::checkCreditLimit(conn, in.cia, in.customer, total);
        if (in.deliveryKind < 0)
            throw AppError("Error ELEGIR UN TIPO DE ENTREGA CORRECTO ...");
        return build(in, saleTime);
    } catch (const std::exception& e) {
        throw refuse(db::describeError(e), in.folSal, in.computerName, saleTime, conn, TERRORSDAO::textOf(e));
    }
}

HeaderRefused SaleHeaderGathering::refuse(const QString& reason, int folSal, const QString& pointOfSale,
                                          const QDateTime& saleTime, TCON_DB& conn, const QString& logged)
{
    try {
        // A commit that fails is ignored, so the refusal is still logged and handed back.
        TCON_DB::COMMIT(&conn, false);
    } catch (const std::exception&) {
    }
    TERROR_BEAN bean;
    bean.FECHA = saleTime;
    bean.PVENTA = pointOfSale;
    bean.MODULO = "VENTASD";
    // A reason "X" on exit folio 25 is logged as "X|FOL SAL:25|".
    bean.ERROR = (logged.isEmpty() ? reason : logged) + "|FOL SAL:" + QString::number(folSal) + "|";
    const QStringList& params = conn.DB_->params;
    TERRORSDAO::INSERT_ERROR(bean, conn.DB_->databaseName, params.value(0), params.value(1));
    // Returned and not thrown: the caller has to throw it.
    return HeaderRefused(reason);
}

GatheredSale SaleHeaderGathering::build(const SaleHeaderInput& in, const QDateTime& saleTime)
{
    const SaleDocumentKind kind = SaleDocumentKind::of(in.className, in.printIndex, in.seriesId);
    const int td = kind.TIPO_DOC;
    GatheredSale g;
    TVENTAGRAL& v = g.venta;
    v.vcia = in.cia;
    v.vtipo_doc = td;
    // Follows the print index, not the document kind.
    v.VSERIE = in.printIndex == 0 ? in.seriesText : "0";
    v.vdescuento = in.discount;
    v.vTotISR = in.totIsr;
    v.vTotIvaRet = in.totIvaRet;
    v.vISRBase = in.isrBase;
    v.vTivaRetBase = in.ivaRetBase;
    v.vporcISR = in.isrRate;
    v.vporcTivaRet = in.ivaRetRate;
    v.VCLIENTE = in.customer;
    // Blank or non-numeric credit days read as 0, whereas a commission that is no number refuses
    // the sale below.
    v.VDIAS_CRED = in.creditDays.trimmed().toInt();
    v.VFOL_SAL = in.folSal;
    v.vorigen = "N";
    v.VUSUARIO = in.login;
    v.VFEHAMOV = saleTime;
    v.VOBSERV = in.remarks;
    v.VALM_MOV = in.warehouse;
    v.VPUNTO_VENTA = in.computerName;
    if (!numberText(in.commission, v.VPORC_COM))
        throw AppError("NO SE ENCONTRO PARAMETRO DEL SISTEMA:COMISION");
    // Transfers and payment documents skip this and the PPD/PUE method below, so both fields keep
    // the record's defaults; a transfer still gets its conditions.
    if (td != kTransfer && td != kPaymentDocument)
        v.VDESC_TIPO_PAGO = paymentForm(in.satPaymentForm, in.paymentTypeText);
    if (td != kPaymentDocument)
        v.VDESC_LIM_CRED = in.conditions.trimmed();
    v.VTIPO_PAGO = in.paymentType;
    if (td != kTransfer && td != kPaymentDocument)
        v.VFORMA_PAGO = in.deferredPayment ? "PPD" : "PUE";
    v.VTIPO_VENTA = in.specialCustomer;
    v.VID_BANCO = in.bank;
    v.VID_CRED_O_CONTADO = in.saleKind;
    v.VTIPO_FAC = in.invoiceWithDiscounts ? 2 : 0;
    v.VBAN_EXE_PEPS = in.pepsOnSale;
    v.VCONTACTO = in.contact.trimmed();
    v.VORDENCOMPRA = in.purchaseOrder.trimmed();
    // On tickets (kind 2) this field takes the IVA setting instead of the IEPS one.
    v.VDESGLOSAR_IEPS = td == 2 ? in.ivaOnTickets : in.ieps;
    v.VRECIBO = TCONVERS_::STRTOFLOAT_(in.received);
    v.VCAMBIO = TCONVERS_::STRTOFLOAT_(in.change);
    v.VMONEDA = qint16(in.currency);
    v.VID_RELACION = in.relation;
    v.VUSOCFDI = in.usoCfdi;
    v.VUSAR_PU_SI = in.unitPriceWithoutTaxes;
    v.VTIPO_ENTREGA = qint16(in.deliveryKind);
    v.VIDEXPORTACION = in.exportKey;
    v.VVERSION = in.version;
    g.exchangeRate = exchangeRate(in, td);
    // For other kinds extra stays unset, and linked() then gives the header a null pointer.
    if (!LayoutComputedValues::tipoDeComprobante(td).isEmpty()) {  // a document that gets a CFDI
        TEXTRADATABEAN x;
        // The run's values outlive the document they were typed for: only a document to the
        // general public carries them.
        if (in.globalReceiver) {
            x.periodicidad = in.periodicity;
            x.meses = in.months;
            x.anio = in.year;
        }
        x.version = in.version;
        g.extra = x;
    }
    // The header's pointer to extra is left to linked(), since one set here could refer to this
    // local record. Call linked() on the record that will be kept, and again after copying it.
    return g;
}

double SaleHeaderGathering::rate(const SaleHeaderInput& in)
{
    // Called directly, a bad rate raises a plain AppError with no log row; inside gather the same
    // error becomes a logged HeaderRefused.
    return exchangeRate(in, SaleDocumentKind::of(in.className, in.printIndex, in.seriesId).TIPO_DOC);
}

QString SaleHeaderGathering::paymentForm(const QString& satPaymentForm, const QString& paymentTypeText)
{
    return satPaymentForm.isEmpty() ? paymentTypeText : satPaymentForm;
}
