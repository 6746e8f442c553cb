// The build-and-stamp operation of both CFDI builders: the decision from the note's last
// attempt, the recovery of a stamp that was never stored, and the storing of a stamp.
#include "cfdi/rules/CfdiStampFlow.h"
#include "cfdi/data/TCFDI_DAO.h"
#include "cfdi/data/TCOMPLEMENTOPAGODAO.h"
#include "cfdi/data/TTIMBRE_LOGS_DAO.h"
#include "cfdi/rules/CfdiFigureRefusals.h"
#include "cfdi/rules/CfdiRowLock.h"
#include "cfdi/rules/CfdiSatRefusals.h"
#include "cfdi/rules/StampedReply.h"
#include "cfdi/rules/TResultadoTimbre.h"
#include "cfdi/rules/TTIMBRES.h"
#include "cfdi/rules/TWS.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TUTILS_DB.h"
#include "platform/base/AppError.h"
#include "platform/base/FileOut.h"
#include "platform/db/EngineErrors.h"
#include "platform/xml/TXMLDocument.h"
#include <QDir>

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

// The stamp under any Complemento of a stamped CFDI text of either version; raises when the
// text does not load or carries no stamp.
TTIMBRES stampOf(TXMLDocument& doc)
{
    const TXMLNode root = doc.DocumentElement();
    for (const TXMLNode& child : root.ChildNodes()) {
        if (child.LocalName() != "Complemento")
            continue;
        if (const TXMLNode element = TTIMBRES::FIND_TIMBRE(child)) {
            TTIMBRES stamp;
            stamp.LOAD_FROM_TIMBRE(element);
            return stamp;
        }
    }
    throw AppError("Error no se encontro el timbrado en el xml");
}

// Stores the record with its stamped CFDI and commits conn.
void storeStamp(TFCDI_BEAN& record, const StampedCfdi& stamped, TCON_DB& conn)
{
    record.XML = stamped.xml;
    record.UUID = stamped.uuid;
    record.FECHA_TIMBRADO = stamped.fecha;
    TCFDI_DAO::INS_TIMBRE_CFDI(record, conn);
    TCON_DB::COMMIT(&conn, false);
}

[[noreturn]] void raiseStoreFailure(const std::exception& e) { throw db::retold(e, StampedReply::kStoreFailed); }

// Writes the text sent as "PRUEBA.XML" in the working folder.
void traceSent(const QString& text) { fileout::write(QDir::current().filePath("PRUEBA.XML"), text.toUtf8()); }

// Stores the stamp a provider gave to the attempt last, whose storing failed, and commits.
TRESULT_WS storeLoggedStamp(const TFCDI_BEAN& last, const QString& stampedXml, TFCDI_BEAN& CFDI_BEAN, TCON_DB& conn)
{
    TRESULT_WS result;
    try {
        TXMLDocument doc;
        doc.LoadFromXML(stampedXml.toUtf8());
        const TXMLNode root = doc.DocumentElement();
        const TTIMBRES stamp = stampOf(doc);
        if (stamp.UUID.isEmpty())
            throw AppError(kSinUuid);
        CFDI_BEAN.ID_TRAN = last.ID_TRAN;
        CFDI_BEAN.FEC_INI = TUTILS_DB::SERVER_DATETIME(conn);
        CFDI_BEAN.FOLIO_CFDI = sysfmt::toIntOrRaise(root.Attribute("Folio"));
        CFDI_BEAN.SERIE_CFDI = root.Attribute("Serie");
        CFDI_BEAN.FECHA_VENTA = root.Attribute("Fecha");
        CFDI_BEAN.FOLIO_APLICADO_CFDI = 0;
        if (CFDI_BEAN.TIPO_CFDI != kPagos)
            CFDI_BEAN.TOTAL = sysfmt::toFloatOrRaise(root.Attribute("Total"));
        storeStamp(CFDI_BEAN, {stampedXml, stamp.UUID, stamp.FECHA_TIMBRE}, conn);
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

TRESULT_WS stampNote(const TWHERE& WHERE, TCFDIProgress& PB, bool DEL_LOG, TCON_DB& conn, const CfdiStampSteps& steps)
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
        lockNote(conn, attempt.TIPO_CFDI, attempt.SERIE_REMISION, attempt.FOLIO_REMISION);

        TTIMBRE_LOGS_DAO log(conn);
        const std::optional<TFCDI_BEAN> last =
            log.FIND_LAST_NOT_REM_WITH_ERROR(attempt.SERIE_REMISION, attempt.FOLIO_REMISION, attempt.TIPO_CFDI);
        const TMapString VVAR{{"FOL_CFDI_ASSIG", QString::number(attempt.FOLIO_REMISION)}};
        const auto build = [&](bool stamped) {
            steps.build(VVAR, stamped);
            attempt.FOLIO_APLICADO_CFDI = 0;
        };
        if (!last || last->STATUS_LOG == 5) {
            build(false);
        } else if (last->STATUS == 100) {
            const QString stamped = log.GET_XML_TIMBRADO(last->ID_TRAN);
            if (stamped.isEmpty()
                || TCFDI_DAO::GET_FAC_CFDI(attempt.TIPO_CFDI, attempt.SERIE_REMISION,
                                           QString::number(attempt.FOLIO_REMISION), TCFDI_DAO::BY_NOTE, conn))
                throw AppError(kYaTimbrado);
            // Built again only for the sale's corrections, which went back with the failed store.
            build(true);
            logged.emplace(*last, stamped);
        } else if (DEL_LOG) {
            log.DEL_LOG_LAST_REM(last->ID_TRAN);
            build(false);
        } else {
            steps.loadLogged(last->XML);
            // A text logged before documents without concepts, exports without their Comercio
            // Exterior, or documents whose figures do not add up were refused is not sent either.
            cfdirefusal::refuseWithoutConcepts(steps.document().DocumentElement());
            cfdirefusal::refuseExportWithoutComplement(steps.document().DocumentElement());
            cfdirefusal::refuseUnbalanced(steps.document().DocumentElement());
            const TFCDI_BEAN job = attempt;
            attempt = *last;
            attempt.SERIE_REMISION = job.SERIE_REMISION;
            attempt.XML_TO_SEND = last->XML;
        }

        if (!logged) {
            const TXMLNode root = steps.document().DocumentElement();
            attempt.FOLIO_CFDI = sysfmt::toIntOrRaise(root.Attribute("Folio"));
            attempt.SERIE_CFDI = root.Attribute("Serie");
            attempt.FECHA_VENTA = root.Attribute("Fecha");
        }
        if (attempt.TIPO_CFDI == kPagos)
            attempt.TOTAL = paymentsTotal(folioSalida, conn);
        PB.SetPosition(halfToEven(PB.Max()));
    } catch (const std::exception& e) {
        rollBackQuietly(&conn);
        throw db::retold(e, "ERROR EN LA GENARACION DEL XML");
    }

    TRESULT_WS result;
    try {
        result = logged ? storeLoggedStamp(logged->first, logged->second, attempt, conn) : steps.send(attempt);
    } catch (const std::exception& e) {
        rollBackQuietly(&conn);
        throw db::retold(e, "ERROR EN EL TIMBRADO DEL XML");
    }
    if (result.CODIGO != "OK")
        rollBackQuietly(&conn);
    if (!result.CORRECTO)
        return result;
    PB.SetPosition(PB.Max());
    return result;
}

QString openAttempt(TFCDI_BEAN& attempt, const TXMLDocument& document, TCON_DB& conn)
{
    attempt.ID_TRAN = TUTILS_DB::GET_FOLIO("Y", 1, conn);
    attempt.FEC_INI = TUTILS_DB::SERVER_DATETIME(conn);
    return attempt.XML_TO_SEND.isEmpty() ? QString::fromUtf8(document.XML()) : attempt.XML_TO_SEND;
}

TRESULT_WS sendAttempt(TWS& ws, const TMapString& PS, TXMLDocument& sent, const QString& text, TFCDI_BEAN& attempt,
                       TCON_DB& conn, const std::function<QString()>& total)
{
    traceSent(text);
    attempt.XML_TO_SEND = text;
    ws.EXEC_WS_TIMBRADO(sent, PS, conn, attempt);
    const TRESULT_WS result = ws.RESULTADO;
    if (result.CODIGO != "OK")
        return result;

    attempt.DESC_RESULTADO = result.RESULTADO;
    try {
        if (attempt.TIPO_CFDI != kPagos)
            attempt.TOTAL = sysfmt::toFloatOrRaise(total());
        storeStamp(attempt, ws.STAMPED, conn);
    } catch (const std::exception& e) {
        raiseStoreFailure(e);
    }
    return result;
}
