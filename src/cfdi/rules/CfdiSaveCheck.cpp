#include "cfdi/rules/CfdiSaveCheck.h"
#include "cfdi/data/LayoutComputedValues.h"
#include "cfdi/data/TCFDI_RELDAO.h"
#include "cfdi/records/TEXTRADATABEAN.h"
#include "cfdi/rules/CfdiNoteBuild.h"
#include "cfdi/rules/CfdiSatRefusals.h"
#include "cfdi/rules/TCartaPorteService.h"
#include "core/base/Rounding.h"
#include "core/base/TCON_DB.h"
#include "core/data/tclientes.h"
#include "platform/base/AppError.h"
#include "platform/db/Query.h"
#include "sales/records/TVENTAGRAL.h"

namespace cfdisave {

namespace {

constexpr int kInvoice = 1;
constexpr int kTransfer = 6;
constexpr int kCreditNote = 3;
constexpr int kChargeNote = 7;

QStringList relatedOf(const TVENTAGRAL& venta, TCON_DB& conn)
{
    QStringList uuids;
    std::unique_ptr<db::Query> q;
    TCFDI_RELDAO::GET_FOLIOS_REL(conn, q, venta.vcia, venta.vtipo_doc, venta.VSERIE, venta.vfolio,
                                 venta.relationsExitFolio());
    for (; !q->eof(); q->next()) {
        const QString uuid = q->field("UUID_REL").asString().trimmed();
        if (!uuid.isEmpty())
            uuids << uuid;
    }
    return uuids;
}

// The documents whose screens name their payment type: invoices and charge notes.
bool guided(int tipoDoc) { return tipoDoc == 1 || tipoDoc == kChargeNote; }

QString documentName(int tipoDoc) { return tipoDoc == kChargeNote ? "UNA NOTA DE CARGO" : "UNA FACTURA"; }

[[noreturn]] void refuseQuantity(const QString& number, const QString& name, double quantity)
{
    throw AppError("Error: LA PARTIDA " + number + " (" + name + ") TIENE CANTIDAD " + QString::number(quantity)
                   + " Y EL SAT SOLO ACEPTA CANTIDADES MAYORES QUE 0: CORRIJA LA CANTIDAD O QUITE LA PARTIDA");
}

// The first line sql finds (NUMERO, CANTIDAD, NOMBRE) of the document's VFOL_SAL, refused.
void refuseQuantities(const TVENTAGRAL& venta, const QString& sql, TCON_DB& conn)
{
    if (LayoutComputedValues::tipoDeComprobante(venta.vtipo_doc).isEmpty())
        return;
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL(sql);
    q.bind("VFOL", venta.VFOL_SAL);
    if (sql.contains(":VCIA"))
        q.bind("VCIA", venta.vcia);
    q.open();
    if (q.eof())
        return;
    refuseQuantity(q.field("NUMERO").asString().trimmed(), q.field("NOMBRE").asString().trimmed(),
                   q.field("CANTIDAD").asDouble());
}

// What the layout writes for a field of that alias when the document has no value of its own.
QString layoutDefault(const QString& alias, TCON_DB& conn)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT FIRST 1 VALOR_DEFAULT FROM DATOS WHERE ALIAS=:VALIAS ORDER BY NUM_CAMPO");
    q.bind("VALIAS", alias).open();
    return q.eof() ? QString() : q.field("VALOR_DEFAULT").asString().trimmed();
}

QString orDefault(const QString& value, const QString& alias, TCON_DB& conn)
{
    return value.trimmed().isEmpty() ? layoutDefault(alias, conn) : value.trimmed();
}

// Whether the receiver is refused for its use alone: with the use every regime takes (S01) it
// would go.
bool refusedForItsUse(const QString& tipoDeComprobante, const cfdirefusal::Receiver& r, const QDate& fecha)
{
    cfdirefusal::Receiver other = r;
    other.usoCfdi = cfdirefusal::generalPublicUse("4.0");
    try {
        cfdirefusal::refuseReceiver(tipoDeComprobante, other, fecha);
        return true;
    } catch (const AppError&) {
        return false;
    }
}

// A screen without a use field goes with the customer's own use, which only "CLIENTES" changes.
QString customerUseRefusal(const cfdirefusal::Receiver& r)
{
    return "Error: EL UsoCFDI " + r.usoCfdi + " NO LO ACEPTA EL SAT PARA EL RegimenFiscalReceptor " + r.regimen
           + (r.regimen == cfdirefusal::kSinObligaciones
                  ? " (SIN OBLIGACIONES FISCALES): ES EL USO CFDI DEL CLIENTE: EN \"CLIENTES\" CAPTURE SU REGIMEN "
                    "FISCAL O DELE EL USO CFDI S01, Y GUARDE DE NUEVO"
                  : ": ES EL USO CFDI DEL CLIENTE: EN \"CLIENTES\" DELE UN USO CFDI QUE EL SAT DE A ESE REGIMEN, Y "
                    "GUARDE DE NUEVO");
}

// The builders carry a Comercio Exterior only on invoices and transfers: a note with Exportacion 02
// can only go with another key.
QString noteExportRefusal(int tipoDoc)
{
    return "Error: EL SAT NO ACEPTA UN CFDI 4.0 CON Exportacion 02 (DEFINITIVA CON CLAVE A1) SIN SU COMPLEMENTO DE "
           "COMERCIO EXTERIOR, QUE "
           + QString(tipoDoc == kCreditNote ? "UNA NOTA DE CREDITO" : "UNA NOTA DE CARGO")
           + " NO LLEVA: ELIJA EN \"EXPORTACION\" OTRA CLAVE, COMO 01 (NO APLICA)";
}

}  // namespace

cfdiheader::Header header(const TVENTAGRAL& venta, TCON_DB& conn)
{
    cfdiheader::Header h;
    h.version = venta.VVERSION;
    h.tipoDeComprobante = LayoutComputedValues::tipoDeComprobante(venta.vtipo_doc);
    if (!cfdibuild::withoutPaymentTerms(h.tipoDeComprobante)) {
        h.metodoPago = venta.VFORMA_PAGO.trimmed();
        h.formaPago = venta.VDESC_TIPO_PAGO.trimmed();
    }
    if (h.tipoDeComprobante == cfdibuild::kCOMPROBANTE_PAGO) {
        h.moneda = cfdibuild::kMONEDA_PAGO;
    } else {
        h.moneda = LayoutComputedValues::currency(venta.VMONEDA, conn);
        const QString rate = LayoutComputedValues::exchangeRate(venta.VMONEDA, venta.VFEHAMOV.date(), conn);
        if (!rate.isEmpty())
            h.tipoCambio = cfdibuild::tipoCambioText(rate);
    }
    h.fecha = venta.VFEHAMOV.date();
    h.usoCfdi = venta.VUSOCFDI.trimmed();
    h.tipoRelacion = venta.VID_RELACION.trimmed();
    h.relacionados = relatedOf(venta, conn);
    return h;
}

QString customerUse(const QString& version, const QString& rfc, const QString& ownUse)
{
    if (version == "4.0" && rfc.trimmed() == cfdirefusal::kPublicoRfc)
        return cfdirefusal::generalPublicUse(version);
    const QString uso = ownUse.trimmed();
    return cfdiheader::useInCatalog(version, uso) ? uso : QString();
}

QString customerUse(const QString& version, int cia, int customer, TCON_DB& conn)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT RFC,USO_CFDI_DEFAULT FROM CLIENTES WHERE CIA=:VCIA AND CLAVE=:VCLI");
    q.bind("VCIA", cia).bind("VCLI", customer).open();
    return q.eof() ? QString()
                   : customerUse(version, q.field("RFC").asString(), q.field("USO_CFDI_DEFAULT").asString());
}

void refuseUnstampable(const TVENTAGRAL& venta, TCON_DB& conn)
{
    if (LayoutComputedValues::tipoDeComprobante(venta.vtipo_doc).isEmpty())
        return;
    const cfdiheader::Header h = header(venta, conn);
    TCON_DB::COMMIT(&conn, false);
    cfdiheader::refuse(h);
}

void refuseLines(const TVENTAGRAL& venta, TCON_DB& conn)
{
    refuseQuantities(venta,
                     "SELECT FIRST 1 S.ID_CAJA NUMERO,S.KGS CANTIDAD,M.NOMBRE FROM SAL_PROD S LEFT JOIN MATERIA M ON "
                     "M.CIA=S.CIA AND M.MATERIAL=S.ID_MATERIAL WHERE S.CIA=:VCIA AND S.FOLIO=:VFOL AND S.VENTA=0 AND "
                     "S.KGS<=0 ORDER BY S.FECHA",
                     conn);
}

void refuseOrderLines(const TVENTAGRAL& venta, TCON_DB& conn)
{
    refuseQuantities(venta,
                     "SELECT FIRST 1 CTRL NUMERO,CANTIDAD,DESC_PROD NOMBRE FROM PREVENTA_DET WHERE FOLIO_OS=:VFOL AND "
                     "CANTIDAD<=0 ORDER BY CTRL",
                     conn);
    // An order's line carries no discount: its amount is its quantity at its price with taxes.
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT CTRL,DESC_PROD,CANTIDAD,TOTALMIVA FROM PREVENTA_DET WHERE FOLIO_OS=:VFOL ORDER BY CTRL");
    q.bind("VFOL", venta.VFOL_SAL);
    QList<ShownLine> lines;
    double total = 0;
    for (q.open(); !q.eof(); q.next()) {
        const double quantity = q.field("CANTIDAD").asDouble();
        const double amount = roundHalfAwayFromZero(quantity * q.field("TOTALMIVA").asDouble(), 2);
        lines << ShownLine{q.field("CTRL").asString().trimmed(), q.field("DESC_PROD").asString().trimmed(), quantity,
                           amount, amount};
        total += amount;
    }
    q.close();
    refuseWorthless(venta.vtipo_doc, false, total, lines);
}

void refuseLines(int tipoDoc, const QList<ShownLine>& lines)
{
    if (LayoutComputedValues::tipoDeComprobante(tipoDoc).isEmpty())
        return;
    for (const ShownLine& line : lines)
        if (line.quantity <= 0)
            refuseQuantity(line.number, line.name, line.quantity);
}

void refuseWorthless(int tipoDoc, bool discountsShown, double total, const QList<ShownLine>& lines)
{
    const QString tipo = LayoutComputedValues::tipoDeComprobante(tipoDoc);
    if (tipo != "I" && tipo != "E")
        return;
    if ((tipoDoc == kCreditNote || tipoDoc == kChargeNote) && roundHalfAwayFromZero(total, 2) <= 0)
        throw AppError(tipoDoc == kCreditNote
                           ? "Error: LA NOTA DE CREDITO TIENE TOTAL 0.00: NO ACREDITA NADA, NI SE GUARDA NI SE TIMBRA"
                           : "Error: LA NOTA DE CARGO TIENE TOTAL 0.00: NO CARGA NADA, NI SE GUARDA NI SE TIMBRA");
    for (const ShownLine& line : lines) {
        // Shown apart, the concept is worth its price before the discount, at cents; else its unit
        // value is what the discount leaves, which goes at six decimals.
        const bool worthless = discountsShown ? roundHalfAwayFromZero(line.amountBefore, 2) <= 0
                                              : roundHalfAwayFromZero(line.amount / line.quantity, 6) <= 0;
        if (line.quantity > 0 && worthless)
            throw AppError("Error: LA PARTIDA " + line.number + " (" + line.name + ") NO VALE NADA (IMPORTE "
                           + QString::number(line.amount, 'f', 2)
                           + ") Y EL SAT NO ACEPTA UN CONCEPTO DE VALOR UNITARIO 0 EN UN CFDI DE INGRESO O EGRESO: "
                             "QUITE LA PARTIDA O DELE PRECIO");
    }
}

cfdirefusal::Receiver receiver(const TVENTAGRAL& venta, TCON_DB& conn)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT RFC,NOMBRE,ID_REG_FISCAL FROM CLIENTES WHERE CIA=:VCIA AND CLAVE=:VCLI");
    q.bind("VCIA", venta.vcia).bind("VCLI", venta.VCLIENTE).open();
    cfdirefusal::Receiver r;
    if (!q.eof()) {
        r.rfc = q.field("RFC").asString().trimmed();
        r.nombre = q.field("NOMBRE").asString().trimmed();
        r.regimen = q.field("ID_REG_FISCAL").asString();
    }
    q.close();
    r.regimen = orDefault(r.regimen, "REGFISRECEPTOR", conn);
    r.usoCfdi = orDefault(venta.VUSOCFDI, "USOCFDI", conn);
    if (venta.EXTRADATABEAN) {
        r.periodicidad = venta.EXTRADATABEAN->periodicidad;
        r.meses = venta.EXTRADATABEAN->meses;
        r.anio = venta.EXTRADATABEAN->anio;
    }
    return r;
}

void refuseReceiver(const TVENTAGRAL& venta, TCON_DB& conn, UseOf use)
{
    const QString tipoDeComprobante = LayoutComputedValues::tipoDeComprobante(venta.vtipo_doc);
    if (tipoDeComprobante.isEmpty() || venta.VVERSION.trimmed() != "4.0")
        return;
    const cfdirefusal::Receiver r = receiver(venta, conn);
    const QDate fecha = venta.VFEHAMOV.date();
    try {
        cfdirefusal::refuseReceiver(tipoDeComprobante, r, fecha);
    } catch (const AppError&) {
        if (use == UseOf::Customer && refusedForItsUse(tipoDeComprobante, r, fecha))
            throw AppError(customerUseRefusal(r));
        throw;
    }
}

void refuseExportWithoutComplement(const TVENTAGRAL& venta, TCON_DB& conn)
{
    if (LayoutComputedValues::tipoDeComprobante(venta.vtipo_doc).isEmpty()
        || !cfdirefusal::needsComercioExterior(venta.VVERSION, venta.VIDEXPORTACION))
        return;
    if (venta.vtipo_doc == kInvoice || venta.vtipo_doc == kTransfer) {
        TCARTAPORTEBEAN row;
        row.FOLIOSALIDA = venta.relationsExitFolio();
        row.typeComple = TCartaPorteService::kCOMERCIO_EXTERIOR;
        const std::optional<TCARTAPORTEBEAN> stored = TCartaPorteService::FIND_CARTAPORTE(row, conn);
        if (stored && !stored->XML.isEmpty())
            return;
    }
    if (venta.vtipo_doc == kCreditNote || venta.vtipo_doc == kChargeNote)
        throw AppError(noteExportRefusal(venta.vtipo_doc));
    throw AppError(cfdirefusal::kExportSinComercioExterior);
}

bool needsGlobalInformation(int tipoDoc, const QString& version, int cia, int customer, TCON_DB& conn)
{
    if (LayoutComputedValues::tipoDeComprobante(tipoDoc).isEmpty())
        return false;
    const TListMapString rows = tclientes(conn, {}).GET_DATOS_CLI(cia, customer);
    TCON_DB::COMMIT(&conn, false);
    return !rows.isEmpty()
           && cfdirefusal::needsGlobalInformation(version, rows.first().value("RFC"), rows.first().value("NOMBRE"));
}

void checkDeferredPaymentForm(int tipoDoc, const QString& version, bool deferred, const QString& formaPago,
                              bool creditTypeListed)
{
    if (!guided(tipoDoc) || !deferred
        || cfdiheader::formFault(version, "PPD", formaPago) != cfdiheader::FormFault::DeferredNotToBeDefined)
        return;
    throw AppError("Error: " + documentName(tipoDoc) + " A CREDITO (PPD) LLEVA LA FORMA DE PAGO 99 (POR DEFINIR): "
                   + QString(creditTypeListed ? "ELIJA EL TIPO DE PAGO 99"
                                              : "AGREGUE AL CATALOGO DE TIPOS DE PAGO EL TIPO 99 CON CLAVE SAT 99"));
}

void checkImmediatePaymentForm(int tipoDoc, const QString& version, bool immediate, const QString& formaPago)
{
    if (!guided(tipoDoc) || !immediate
        || cfdiheader::formFault(version, "PUE", formaPago) != cfdiheader::FormFault::ImmediateToBeDefined)
        return;
    throw AppError("Error: " + documentName(tipoDoc)
                   + " DE CONTADO (PUE) NO LLEVA LA FORMA DE PAGO 99 (POR DEFINIR): ELIJA EL TIPO DE PAGO CON QUE "
                     "SE PAGA, O HAGALA A CREDITO (PPD)");
}

}  // namespace cfdisave
