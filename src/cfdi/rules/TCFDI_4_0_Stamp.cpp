// The build-and-stamp operation of the CFDI 4.0 builder: the decision from the note's last
// attempt, the prefixed text sent to the active provider, and the stored stamped CFDI.
#include "cfdi/data/TCFDI_DAO.h"
#include "cfdi/data/TCOMPLEMENTOPAGODAO.h"
#include "cfdi/data/TTIMBRE_LOGS_DAO.h"
#include "cfdi/rules/Cfdi40Prefixes.h"
#include "cfdi/rules/CfdiRowLock.h"
#include "cfdi/rules/StampedReply.h"
#include "cfdi/rules/TCFDI_4_0.h"
#include "cfdi/rules/TCFDI_4_0_SERVICE.h"
#include "cfdi/rules/TResultadoTimbre.h"
#include "cfdi/rules/TTIMBRES.h"
#include "cfdi/rules/TWS.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TUTILS_DB.h"
#include "platform/base/AppError.h"
#include <QDir>
#include <QFile>

namespace {

constexpr int kPagos = 10;
const QString kYaTimbrado = "Error esta nota de remision ya fue timbrado exitosamente, hablar a sistemas";
const QString kSinUuid = "Error: EL TIMBRE RECIBIDO NO TIENE UUID";

// Half the bar's maximum, a half rounded to the even neighbour.
int halfToEven(int max)
{
    int half = max / 2;
    if (max % 2 != 0 && half % 2 != 0)
        half += max > 0 ? 1 : -1;
    return half;
}

// Locks the note's sale rows on the builder's connection until it commits or rolls back: a
// second workstation stamping the same note waits here and then sees this one's attempt.
void lockNote(TCON_DB& conn, int tipoDoc, const QString& serie, int folio)
{
    lockRows(conn, "SELECT FOLIO FROM VENTA WHERE TIPO_DOC=:VTD AND SERIE=:VSERIE AND FOLIO=:VFOLIO WITH LOCK",
             {{"VTD", tipoDoc}, {"VSERIE", serie}, {"VFOLIO", folio}});
}

double paymentsTotal(int folioSalida, TCON_DB& conn)
{
    double total = 0;
    for (const tcomplemento_pago& pago : TCOMPLEMENTOPAGODAO::GET_ALL_COMP_PAGOS_DATOS(folioSalida, conn))
        total += sysfmt::toFloatOrRaise(pago.Monto);
    return total;
}

// The stamp under the Complemento of a stamped CFDI 4.0 text; raises when the text does not
// load as one or carries no stamp.
TTIMBRES stampOf(const QString& xml)
{
    TXMLDocument doc;
    doc.LoadFromXML(xml.toUtf8());
    TTIMBRES stamp;
    stamp.LOAD_TIMBRE_FROM_XMLDOC(TCFDI_4_0_SERVICE::ROOT_OF(doc).Find_Complemento());
    return stamp;
}

// Stores the record with its stamped CFDI and commits the builder's connection.
void store(TFCDI_BEAN& record, const StampedCfdi& stamped, TCON_DB& conn)
{
    record.XML = stamped.xml;
    record.UUID = stamped.uuid;
    record.FECHA_TIMBRADO = stamped.fecha;
    TCFDI_DAO::INS_TIMBRE_CFDI(record, conn);
    TCON_DB::COMMIT(&conn, false);
}

[[noreturn]] void raiseStoreFailure(const std::exception& e)
{
    throw AppError("TIMBRADO EXITOSO, ERROR EN INSERTADO DE DATOS" + errorText(e));
}

// Stores the stamp a provider gave to the attempt last, whose storing failed, and commits.
TRESULT_WS storeLoggedStamp(const TFCDI_BEAN& last, const QString& stampedXml, TFCDI_BEAN& CFDI_BEAN, TCON_DB& conn)
{
    TRESULT_WS result;
    try {
        TXMLDocument doc;
        doc.LoadFromXML(stampedXml.toUtf8());
        const cfdv40::TXMLComprobante root = TCFDI_4_0_SERVICE::ROOT_OF(doc);
        const TTIMBRES stamp = stampOf(stampedXml);
        if (stamp.UUID.isEmpty())
            throw AppError(kSinUuid);
        CFDI_BEAN.ID_TRAN = last.ID_TRAN;
        CFDI_BEAN.FEC_INI = TUTILS_DB::SERVER_DATETIME(conn);
        CFDI_BEAN.FOLIO_CFDI = sysfmt::toIntOrRaise(root.Get_Folio());
        CFDI_BEAN.SERIE_CFDI = root.Get_Serie();
        CFDI_BEAN.FECHA_VENTA = root.Get_Fecha();
        CFDI_BEAN.FOLIO_APLICADO_CFDI = 0;
        if (CFDI_BEAN.TIPO_CFDI != kPagos)
            CFDI_BEAN.TOTAL = sysfmt::toFloatOrRaise(root.Get_Total());
        store(CFDI_BEAN, {stampedXml, stamp.UUID, stamp.FECHA_TIMBRE}, conn);
        result.CORRECTO = true;
        result.CODIGO = "OK";
        result.RESULTADO = stampElement(stampedXml);
        result.XML_RESULT = stampedXml;
    } catch (const std::exception& e) {
        raiseStoreFailure(e);
    }
    return result;
}

}  // namespace

TRESULT_WS TCFDI_4_0::GENERARYTIMBRARFAC(const TMapString& PARAMS_SYSTEM, TTypeCFDI typeCFDI, const TWHERE& WHERE,
                                         TCFDIProgress& PB, bool DEL_LOG, const QString& /*valias*/,
                                         const TCOMPLEMENTOS* COMPLEMENTOS)
{
    TFCDI_BEAN attempt;
    int folioSalida = 0;
    // A stamp a provider gave earlier that was never stored, with its attempt.
    std::optional<std::pair<TFCDI_BEAN, QString>> logged;
    try {
        attempt.SERIE_REMISION = WHERE.value("SERIE").trimmed();
        attempt.FOLIO_REMISION = sysfmt::toIntOrRaise(WHERE.value("FOLIO"));
        attempt.TIPO_CFDI = sysfmt::toIntOrRaise(WHERE.value("TIPO_DOC"));
        if (WHERE.contains("FOLIO_SALIDA"))
            folioSalida = sysfmt::toIntOrRaise(WHERE.value("FOLIO_SALIDA"));
        if (attempt.SERIE_REMISION.isEmpty())
            throw AppError("Error SERIE NO ENCONTRADA ");
        lockNote(*CON_DB, attempt.TIPO_CFDI, attempt.SERIE_REMISION, attempt.FOLIO_REMISION);

        TTIMBRE_LOGS_DAO log(*CON_DB);
        const std::optional<TFCDI_BEAN> last =
            log.FIND_LAST_NOT_REM_WITH_ERROR(attempt.SERIE_REMISION, attempt.FOLIO_REMISION, attempt.TIPO_CFDI);
        const TMapString VVAR{{"FOL_CFDI_ASSIG", QString::number(attempt.FOLIO_REMISION)}};
        const auto build = [&] {
            GENERAR_CFD(PARAMS_SYSTEM, typeCFDI, WHERE, VVAR, COMPLEMENTOS);
            attempt.FOLIO_APLICADO_CFDI = 0;
        };
        if (!last || last->STATUS_LOG == 5) {
            build();
        } else if (last->STATUS == 100) {
            const QString stamped = log.GET_XML_TIMBRADO(last->ID_TRAN);
            if (stamped.isEmpty()
                || TCFDI_DAO::GET_FAC_CFDI(attempt.TIPO_CFDI, attempt.SERIE_REMISION,
                                           QString::number(attempt.FOLIO_REMISION), TCFDI_DAO::BY_NOTE, *CON_DB))
                throw AppError(kYaTimbrado);
            // Built again only for the sale's corrections, which went back with the failed store.
            build();
            logged.emplace(*last, stamped);
        } else if (DEL_LOG) {
            log.DEL_LOG_LAST_REM(last->ID_TRAN);
            build();
        } else {
            fDocumentoXML = std::make_unique<TXMLDocument>();
            fDocumentoXML->LoadFromXML(last->XML.toUtf8());
            fXmlComprobante = TCFDI_4_0_SERVICE::ROOT_OF(*fDocumentoXML);
            const TFCDI_BEAN job = attempt;
            attempt = *last;
            attempt.SERIE_REMISION = job.SERIE_REMISION;
            attempt.XML_TO_SEND = last->XML;
        }

        if (!logged) {
            attempt.FOLIO_CFDI = sysfmt::toIntOrRaise(fXmlComprobante.Get_Folio());
            attempt.SERIE_CFDI = fXmlComprobante.Get_Serie();
            attempt.FECHA_VENTA = fXmlComprobante.Get_Fecha();
        }
        if (attempt.TIPO_CFDI == kPagos)
            attempt.TOTAL = paymentsTotal(folioSalida, *CON_DB);
        PB.SetPosition(halfToEven(PB.Max()));
    } catch (const std::exception& e) {
        rollBackQuietly(CON_DB);
        throw AppError("ERROR EN LA GENARACION DEL XML" + errorText(e));
    }

    TRESULT_WS result;
    try {
        if (logged) {
            result = storeLoggedStamp(logged->first, logged->second, attempt, *CON_DB);
        } else {
            result = TIMBRAR_CFDI(PARAMS_SYSTEM, *fDocumentoXML, attempt);
        }
    } catch (const std::exception& e) {
        rollBackQuietly(CON_DB);
        throw AppError("ERROR EN EL TIMBRADO DEL XML" + errorText(e));
    }
    if (result.CODIGO != "OK")
        rollBackQuietly(CON_DB);
    if (!result.CORRECTO)
        return result;
    PB.SetPosition(PB.Max());
    return result;
}

TRESULT_WS TCFDI_4_0::TIMBRAR_CFDI(const TMapString& PS, TXMLDocument& VCFDI, TFCDI_BEAN& CFDI_BEAN)
{
    TWS ws(*CON_DB, 1);
    CFDI_BEAN.ID_TRAN = TUTILS_DB::GET_FOLIO("Y", 1, *CON_DB);
    CFDI_BEAN.FEC_INI = TUTILS_DB::SERVER_DATETIME(*CON_DB);
    const QString text =
        cfdi40::prefixed(CFDI_BEAN.XML_TO_SEND.isEmpty() ? QString::fromUtf8(VCFDI.XML()) : CFDI_BEAN.XML_TO_SEND);
    QFile trace(QDir::current().filePath("PRUEBA.XML"));
    if (!trace.open(QIODevice::WriteOnly | QIODevice::Truncate) || trace.write(text.toUtf8()) < 0)
        throw AppError("Error al guardar " + trace.fileName() + ": " + trace.errorString());
    trace.close();
    CFDI_BEAN.XML_TO_SEND = text;

    ws.EXEC_WS_TIMBRADO(VCFDI, PS, *CON_DB, CFDI_BEAN);
    const TRESULT_WS result = ws.RESULTADO;
    if (result.CODIGO != "OK")
        return result;

    CFDI_BEAN.DESC_RESULTADO = result.RESULTADO;
    try {
        if (CFDI_BEAN.TIPO_CFDI != kPagos)
            CFDI_BEAN.TOTAL = sysfmt::toFloatOrRaise(TCFDI_4_0_SERVICE::ROOT_OF(VCFDI).Get_Total());
        store(CFDI_BEAN, ws.STAMPED, *CON_DB);
    } catch (const std::exception& e) {
        raiseStoreFailure(e);
    }
    return result;
}
