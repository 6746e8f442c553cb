/*
 * Reads stored sales back from VENTA: a header by its key, with its extra data and lines when a
 * whole sale is wanted, and several searches over many sales. A whole sale is loaded header first,
 * because the header's TIPO_FAC and warehouse decide how the lines are read. A missing header
 * raises an error, whereas the search for a sale without a stamping log answers with an empty
 * optional. The tickets of an invoice are found by the invoice series and folio they carry.
 */
#include "sales/data/SaleLoader.h"
#include "core/base/FormatFloat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"
#include "platform/base/AppError.h"
#include "sales/data/SaleLinesLoader.h"
#include "sales/data/TVENTAEXTRADATADAO.h"

namespace {

// Copies the current row without moving the query, so the caller must have checked that there is
// one. The company is not read here; LOAD_VENTA_HEAD sets it from its argument.
void fillHeader(const db::Query& q, TVENTAGRAL& v)
{
    auto text = [&](const char* column) { return q.field(column).asString(); };
    auto whole = [&](const char* column) { return q.field(column).asInt(); };
    auto number = [&](const char* column) { return q.field(column).asDouble(); };
    v.vfolio = whole("FOLIO");
    v.VSTATUS = whole("STATUS");
    v.VSERIE = text("SERIE");
    v.VFACTURA = text("FACTURA");
    v.vFACTURA_SERIE = text("FACTURA_SERIE");
    v.vtipo_doc = whole("TIPO_DOC");
    v.vdescuento = number("DESCUENTO");
    v.VTOT_IEPS = number("IEPS");
    v.VTOT_IVA = number("IVA");
    v.vSUBTOTAL = number("SUBTOTAL");
    v.vtotal = number("TOTAL");
    v.VFEHAMOV = q.field("FECHA").asDateTime();
    v.VCLIENTE = whole("CLIENTE");
    v.VFOL_SAL = whole("FOLIO_SAL");
    v.vorigen = text("ORIGEN");
    v.VALM_MOV = text("FAC_ALM");
    v.VUSUARIO = text("USUARIO");
    // Set to 0 rather than read, so a loaded header does not carry a bank.
    v.VID_BANCO = 0;
    v.VDESC_TIPO_PAGO = text("DESC_TIPO_PAGO");
    v.VREFERENCIA = text("REFERENCIA");
    v.VTIPO_FAC = whole("TIPO_FAC");
    v.VPUNTO_VENTA = text("PUNTO_VENTA");
    v.VPORC_COM = number("PORC_COM");
    // FORMA_PAGO tells credit from cash, while VFORMA_PAGO below is filled from FORMA_PAGO_CFDI;
    // the similar names must not be swapped.
    v.VID_CRED_O_CONTADO = whole("FORMA_PAGO");
    v.VMOT_DESC = text("MOT_DESC");
    v.VCONTACTO = text("CONTACTO_CLIENTE").trimmed();
    v.VORDENCOMPRA = text("ORDEN_COMPRA");
    v.VDESC_LIM_CRED = text("DESC_LIM_CRE");
    v.VDIAS_CRED = whole("DIAS_CRED");
    v.VOBSERV = text("OBSERV");
    v.VFORMA_PAGO = text("FORMA_PAGO_CFDI");
    // Any value but 0 means the IEPS is shown apart. SaleLineWriter uses this flag to decide
    // whether a line gets its own IEPS tax row.
    v.VDESGLOSAR_IEPS = whole("TIPO_IMPRESION") != 0;
    v.VRECIBO = number("RECIBO");
    v.VCAMBIO = number("CAMBIO");
    v.VMONEDA = static_cast<qint16>(whole("ID_MONEDA"));
    v.VUSOCFDI = text("USOCFDI");
    v.VID_RELACION = text("TIPO_RELACION");
    v.VNO_DOC = whole("NO_DOC");
    v.VTIPO_DOC_REL = whole("TIPO_DOC_REL");
    v.VSERIE_REL = text("SERIE_REL");
    v.VID_RUTA = whole("ID_RUTA");
}

}  // namespace

TVENTAGRAL SaleLoader::LOAD_VENTA_HEAD(const QString& SERIE, int IDVENTA, int NDOC, int VCIA, TCON_DB& CONN)
{
    db::Query q;
    CONN.SET_PROPERTIES(q);
    q.setSQL("SELECT * FROM VENTA WHERE CIA=:VCIA AND TIPO_DOC=:VTIPO_DOC AND FOLIO=:VFOLIO AND SERIE=:VSERIE");
    q.bind("VCIA", VCIA).bind("VTIPO_DOC", NDOC).bind("VFOLIO", IDVENTA).bind("VSERIE", SERIE);
    q.open();
    // Thrown outside the try block, so this message goes out without the prefix given to failures
    // while copying columns.
    if (q.eof())
        throw AppError("Error ventag sin datos");
    TVENTAGRAL v;
    v.vcia = VCIA;
    try {
        fillHeader(q, v);
    } catch (const std::exception&) {
        rethrowWithin("E1:TVENTAD.LOAD_VENTA_GRAL:");
    }
    return v;
}

// The extra data is looked up by the same key, but its call takes kind before folio, the reverse
// of this method. Both are integers, so the compiler would not notice a swap.
TVENTAGRAL SaleLoader::LOAD_VENTA_GRAL(const QString& SERIE, int IDVENTA, int NDOC, int VCIA, TCON_DB& CONN)
{
    TVENTAGRAL v = LOAD_VENTA_HEAD(SERIE, IDVENTA, NDOC, VCIA, CONN);
    v.VENTAEXTRADATABEAN = TVENTAEXTRADATADAO::getDataBeanByKey(VCIA, NDOC, IDVENTA, SERIE, CONN);
    return v;
}

TListMapString SaleLoader::GET_TICKETS_FROM_FAC(int vcia, int vfol_fac, const QString& vserie, TCON_DB& VCONN)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    // Kind 2 rows are the tickets. Status is not filtered, unlike in
    // GET_DESCRIPCION_FOL_IMPORTE_FROM_FAC_GLOBAL, so tickets of any status are listed.
    q.setSQL("SELECT FOLIO,SERIE,TIPO_DOC FROM VENTA WHERE CIA=:VCIA AND TIPO_DOC=2 AND FACTURA_SERIE=:VSERIE "
             "AND FACTURA=:VFOLIO ORDER BY SERIE,FOLIO");
    q.bind("VCIA", vcia).bind("VSERIE", vserie).bind("VFOLIO", vfol_fac);
    q.open();
    return TIBQ_CONV::IBQTOLIST(q);
}

TVENTA_ SaleLoader::LOAD_VENTA(const QString& SERIE, int IDVENTA, int NDOC, int VCIA, TCON_DB& CONN)
{
    TVENTA_ venta;
    venta.VENTAG = LOAD_VENTA_GRAL(SERIE, IDVENTA, NDOC, VCIA, CONN);
    // Must follow the header: TIPO_FAC picks the table of the lines, and the header's warehouse is
    // put on each of them.
    venta.LIST_V = SaleLinesLoader::LOAD_DETAIL_VENTA(IDVENTA, NDOC, VCIA, venta.VENTAG.VTIPO_FAC,
                                                      venta.VENTAG.VALM_MOV, SERIE, CONN);
    return venta;
}

// Takes the lowest folio, not the highest, among sales of status 0 dated strictly after the given
// moment that have no row in FAC_ELEC_LOGS_TIMB. With folios 7, 8 and 9 and a log for 7, it
// returns 8.
std::optional<TVENTA_> SaleLoader::FIND_LAST_VENTA(int VTIPODOC, int VCIA, const QString& VSERIE,
                                                   const QDateTime& VFECHA_INI_CFDI, TCON_DB& CONN)
{
    db::Query q;
    CONN.SET_PROPERTIES(q);
    q.setSQL("SELECT FIRST 1 V.FOLIO,V.STATUS,V.TIPO_DOC,V.SERIE,V.FECHA FROM VENTA V WHERE V.CIA=:VCIA "
             "AND V.TIPO_DOC=:VTD AND V.SERIE=:VSERIE AND V.STATUS=0 AND V.FECHA>:VFECHA AND NOT EXISTS "
             "(SELECT 1 FROM FAC_ELEC_LOGS_TIMB L WHERE L.FOLIO_REMISION=V.FOLIO "
             "AND L.SERIE_FOLIO_REMISION=V.SERIE AND L.TIPO_CFDI=V.TIPO_DOC) ORDER BY V.FOLIO");
    q.bind("VCIA", VCIA).bind("VTD", VTIPODOC).bind("VSERIE", VSERIE).bind("VFECHA", VFECHA_INI_CFDI);
    q.open();
    if (q.eof())
        return std::nullopt;
    // Only the key, status and date are filled and the list of lines stays empty; a caller needing
    // more loads the sale by this key.
    TVENTA_ venta;
    venta.VENTAG.vcia = VCIA;
    venta.VENTAG.vfolio = q.field("FOLIO").asInt();
    venta.VENTAG.VSTATUS = q.field("STATUS").asInt();
    venta.VENTAG.vtipo_doc = q.field("TIPO_DOC").asInt();
    venta.VENTAG.VSERIE = q.field("SERIE").asString();
    venta.VENTAG.VFEHAMOV = q.field("FECHA").asDateTime();
    return venta;
}

// VENTA is the global invoice, and its folio, series and warehouse select the tickets of status 0
// that point to it. Two tickets give a text such as "12: $ 1,234.50 ,15: $ 80.00 ", and an invoice
// without tickets gives an empty one.
QString SaleLoader::GET_DESCRIPCION_FOL_IMPORTE_FROM_FAC_GLOBAL(const TVENTAGRAL& VENTA, TCON_DB& CON_DB)
{
    db::Query q;
    CON_DB.SET_PROPERTIES(q);
    // Found through the invoice's index: "+0" keeps kind and status, which nearly every ticket
    // shares, from leading the plan.
    q.setSQL("SELECT FOLIO,TOTAL FROM VENTA WHERE CIA=:VCIA AND TIPO_DOC+0=2 AND STATUS+0=0 AND FAC_ALM=:VALM "
             "AND FACTURA=:VFACTURA AND FACTURA_SERIE=:VSERIE ORDER BY FOLIO");
    q.bind("VCIA", VENTA.vcia).bind("VALM", VENTA.VALM_MOV).bind("VFACTURA", VENTA.vfolio);
    q.bind("VSERIE", VENTA.VSERIE);
    q.open();
    QStringList pieces;
    for (; !q.eof(); q.next())
        pieces << q.field("FOLIO").asString().trimmed() + ": $ "
                      + formatFloat("###,###,###.00", q.field("TOTAL").asDouble()) + " ";
    const QString text = pieces.join(',');
    // A longer text is refused instead of cut, so the list never goes out with tickets missing;
    // 994 characters still pass.
    if (text.size() > 994)
        throw AppError("Error:RELACION FOLIO-IMPORTE MAYOR A 1000 CARACTERES");
    return text;
}

// A tipo other than 0 asks for sales already assigned to a route, and 0 for those without one. The
// condition on TIPO_ENTREGA also drops sales that have no extra data, despite the left join. Kind
// 1 counts only with origin 'N', kind 2 with any.
void SaleLoader::LOAD_VENTAS_FOR_RUTA(db::Query& VIBQ, const QDate& FECINI, const QDate& FECFIN, int tipo,
                                      int TIPO_ENTREGA, TCON_DB& CONN)
{
    // The query belongs to the caller and may still be open from an earlier search, so it is
    // closed before it gets a new statement.
    VIBQ.close();
    CONN.SET_PROPERTIES(VIBQ);
    // The sales of the period lead (index on FECHA); the extra data is joined to each of them
    // and its delivery kind filtered after, so no scan of VENTA_EXTRADATA takes place.
    VIBQ.setSQL(QString("SELECT V.TIPO_DOC,V.FOLIO,V.SERIE,V.FECHA,V.TOTAL,C.NOMBRE,V.ID_RUTA,"
                        "CAST(CASE R.STATUS_RUTA WHEN 0 THEN 'X INICIAR' WHEN 1 THEN 'EN RUTA' WHEN 5 THEN 'FINALIZADO' "
                        "WHEN 6 THEN 'ERROR ENTREGA' ELSE '' END AS VARCHAR(15)) DESC_ESTATUS "
                        "FROM VENTA V LEFT JOIN VENTA_EXTRADATA VE ON VE.CIA = V.CIA AND VE.TIPO_DOC = V.TIPO_DOC "
                        "AND VE.FOLIO = V.FOLIO AND VE.SERIE = V.SERIE "
                        "LEFT JOIN CLIENTES C ON C.CIA = V.CIA AND C.CLAVE = V.CLIENTE "
                        "LEFT JOIN RUTA R ON R.ID_RUTA = V.ID_RUTA "
                        "WHERE V.CIA = 1 AND V.FECHA >= :FECINI AND V.FECHA <= :FECFIN "
                        "AND VE.TIPO_ENTREGA = :VTIPO_ENTREGA AND V.STATUS <> 5 "
                        "AND ((V.TIPO_DOC = 1 AND V.ORIGEN = 'N') OR V.TIPO_DOC = 2) ") +
                (tipo != 0 ? "AND V.ID_RUTA IS NOT NULL " : "AND V.ID_RUTA IS NULL ") + "ORDER BY V.FECHA,V.FOLIO");
    // Each date is bound as the midnight that starts it, as FECHA is compared with a date and
    // time.
    VIBQ.bind("FECINI", QDateTime(FECINI, QTime(0, 0)))
            .bind("FECFIN", QDateTime(FECFIN, QTime(0, 0)))
            .bind("VTIPO_ENTREGA", TIPO_ENTREGA);
    VIBQ.open();
}
