/*
 * Registers a sale from the XML of a CFDI that is already stamped. The root's namespace picks the
 * 4.0 or 3.3 reader, and the saleOf template turns either into the same sale header after checking
 * issuer and receiver. ADD_VENTA_FROM_XML then stores that header under a new exit folio, writes a
 * stamping attempt and commits.
 */
#include "einvoice_admin/rules/TVENTASERVICES.h"
#include "cfdi/data/TTIMBRE_LOGS_DAO.h"
#include "cfdi/records/cfdv33.h"
#include "cfdi/records/cfdv40.h"
#include "cfdi/rules/TUTILERIAS_CFDI.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TUTILS_DB.h"
#include "core/data/tclientes.h"
#include "platform/base/AppError.h"
#include "platform/db/EngineErrors.h"
#include "platform/xml/TXMLDocument.h"
#include "sales/rules/TVENTAD.h"

namespace {

// Both CFDI 3.3 and 4.0 write the issue date-time so.
QDateTime issueDate(const QString& fecha)
{
    // The format must match in full: "2024-05-01T10:00:00" is read, while a date alone, fractions
    // of a second or a zone suffix are refused.
    const QDateTime value = QDateTime::fromString(fecha.trimmed(), "yyyy-MM-ddTHH:mm:ss");
    if (!value.isValid())
        throw AppError("'" + fecha + "' no es una fecha y hora válida");
    return value;
}

// The header of the sale a stamped CFDI 3.3 or 4.0 describes: only attributes both versions share.
template <class Comprobante>
TVENTAGRAL saleOf(const Comprobante& comprobante, const TMapString& PS, TCON_DB& condb, int kind)
{
    TVENTAGRAL venta;
    venta.VFEHAMOV = issueDate(comprobante.Get_Fecha());
    venta.vfolio = TUTILERIAS_CFDI::folioOf(comprobante.Get_Folio());
    venta.VSERIE = comprobante.Get_Serie();
    venta.vtotal = TUTILERIAS_CFDI::totalOf(comprobante.Get_Total());
    const auto receptor = comprobante.Find_Receptor();
    // The issuer must be this company, compared character by character, so a difference in case or
    // a stray space refuses the document.
    if (TMANAGER_LIST::FIND_IN_LIST(PS, "RFC_CIA", true) != comprobante.Find_Emisor().Get_Rfc())
        throw AppError("Error NO COINCIDE EL RFC");

    venta.vcia = 1;
    venta.vtipo_doc = kind;
    venta.vSUBTOTAL = TUTILERIAS_CFDI::totalOf(comprobante.Get_SubTotal());
    // A payment document carries no taxes: its transferred total reads 0.
    const auto impuestos = comprobante.Find_Impuestos();
    const QString trasladados = impuestos ? impuestos.Get_TotalImpuestosTrasladados() : QString();
    // The total can be missing even where the taxes node exists, so blank text counts as 0 and is
    // not handed to totalOf.
    venta.VTOT_IVA = trasladados.trimmed().isEmpty() ? 0 : TUTILERIAS_CFDI::totalOf(trasladados);
    const QString rfcReceptor = receptor.Get_Rfc();
    // A negative id means that no customer has the receiver's RFC; the document is then refused,
    // as no customer is created here.
    const int cliente = tclientes(condb, QString()).GET_IDCLIENTE_FROM_RFC(1, rfcReceptor);
    if (cliente < 0)
        throw AppError("Error: NO SE ENOCONTRO RFC RECEPTOR:" + rfcReceptor);
    venta.VCLIENTE = cliente;
    venta.vorigen = "N";
    venta.VALM_MOV = TMANAGER_LIST::FIND_IN_LIST(PS, "ID_ALMACEN", true);
    venta.VPUNTO_VENTA = TMANAGER_LIST::FIND_IN_LIST(PS, "CN", true);
    venta.VID_CRED_O_CONTADO = comprobante.Get_MetodoPago() == "PPD" ? 1 : 0;
    venta.VDESC_LIM_CRED = "99";
    venta.VFORMA_PAGO = comprobante.Get_FormaPago();
    venta.VUSOCFDI = receptor.Get_UsoCFDI();
    return venta;
}

}  // namespace

void TVENTASERVICES::ADD_VENTA_FROM_XML(const TMapString& PS, TCON_DB& condb, const QString& xml, int INDX)
{
    TXMLDocument doc;
    doc.LoadFromXML(xml.toUtf8());
    const int kind = TUTILERIAS_CFDI::KIND_OF_INDEX(INDX);
    // Whatever is not in the 4.0 namespace is read as 3.3. This runs before the try, so a document
    // that cannot be read raises its error as it is, before anything is written.
    TVENTAGRAL venta = doc.DocumentElement().NamespaceURI() == QString(cfdv40::TargetNamespace)
                           ? saleOf(cfdv40::GetComprobante40(doc), PS, condb, kind)
                           : saleOf(cfdv33::GetComprobante33(doc), PS, condb, kind);
    const QString serie = venta.VSERIE;
    const int folio = venta.vfolio;

    try {
        venta.VFOL_SAL = TUTILS_DB::GET_FOLIO_SALIDA(1, condb);
        TVENTAD::INSERT_GRAL_FAC(venta, condb);
        TFCDI_BEAN attempt;
        attempt.ID_TRAN = TUTILS_DB::GET_FOLIO("Y", 1, condb);
        attempt.TIPO_CFDI = kind;
        attempt.SERIE_CFDI = serie;
        attempt.FOLIO_CFDI = folio;
        attempt.FEC_INI = TUTILS_DB::SERVER_DATETIME(condb);
        // The sale takes the CFDI's own series and folio, so both pairs of the attempt hold the
        // same values.
        attempt.FOLIO_REMISION = folio;
        attempt.SERIE_REMISION = serie;
        attempt.STATUS = -1;
        // Written before the commit, so that a failure here still undoes the sale.
        TTIMBRE_LOGS_DAO(condb).INS_LOAD_LOG_TIMB(attempt);
        TCON_DB::COMMIT(&condb, false);
    } catch (const std::exception& e) {
        TCON_DB::ROLLBACK(&condb);
        throw db::retold(e, QString());
    }
}
