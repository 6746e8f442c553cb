/*
 * Sends CFDIs to an external web service to stamp them, cancel them or ask their status. The
 * constructor loads the service row, and each operation resets RESULTADO, binds a Dispatch to the
 * row and that result, and picks the call by ID_WS. Stamping and cancelling insert a log record
 * before the call and update the same record afterwards; a status query logs nothing there. After
 * a successful stamping the reply is checked against the text that was sent, and the stamped XML
 * is saved before the log record is closed.
 */
#include "cfdi/rules/TWS.h"
#include "cfdi/data/TTIMBRE_LOGS_DAO.h"
#include "cfdi/data/TWS_DAO.h"
#include "cfdi/rules/CancelRecord.h"
#include "cfdi/rules/StampedReply.h"
#include "cfdi/rules/TResultadoTimbre.h"
#include "cfdi/rules/TUTILERIAS_CFDI.h"
#include "cfdi/rules/TconectiaService.h"
#include "cfdi/rules/TraceFile.h"
#include "core/base/TCONVERS_.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "platform/base/AppError.h"
#include "platform/base/Cp1252.h"
#include "platform/base/FileOut.h"
#include "platform/net/NetError.h"
#include "platform/net/SoapClient.h"
#include "platform/net/SoapServices.h"
#include "platform/xml/TXMLDocument.h"
#include <QDir>
#include <QFile>
#include <algorithm>
#include <pugixml.hpp>
#include <sstream>

using net::SoapParam;

namespace {

// A failure that stops no caller: the attempt row keeps the reason.
void fail(TRESULT_WS& result, const QString& reason)
{
    result.CORRECTO = false;
    result.ERROR = reason;
    result.LIST_ERRORS = QStringList{reason};
}

// ERROR and LIST_ERRORS are left as they are, so this relies on the result having been reset at
// the start of the operation.
void accept(TRESULT_WS& result, const QString& payload)
{
    result.CORRECTO = true;
    result.RESULTADO = payload;
    result.CODIGO = "OK";
}

// Base64 in the MIME form: lines of 76 characters joined by CR LF.
QString mimeBase64(const QByteArray& bytes)
{
    const QString plain = QString::fromLatin1(bytes.toBase64());
    QStringList lines;
    // 100 bytes encode to 136 characters and give lines of 76 and 60. The last line gets no line
    // break, and empty input gives empty text.
    for (qsizetype at = 0; at < plain.size(); at += 76)
        lines << plain.mid(at, 76);
    return lines.join("\r\n");
}

// The document written to PATH_APP/TEMP/CFDI_TEM.XML (the folder made when missing) and
// read back, as the provider is sent what stands on disk.
QString throughTempFile(const TXMLDocument& doc, const TMapString& settings)
{
    // PATH_APP is joined to the rest without a separator, so the setting has to end in one.
    QFile file(TMANAGER_LIST::FIND_IN_LIST(settings, "PATH_APP", true) + "TEMP/CFDI_TEM.XML");
    fileout::write(file.fileName(), doc.XML());
    if (!file.open(QIODevice::ReadOnly))
        throw AppError("No se pudo leer " + file.fileName() + ": " + file.errorString());
    return QString::fromUtf8(file.readAll());
}

// The reply's root element with its provider flag esValido taken off (the stamp's schema does
// not allow it), and that flag.
std::pair<QString, bool> withoutValidity(const QString& reply)
{
    pugi::xml_document doc;
    const QByteArray text = reply.toUtf8();
    // The extra flag keeps a text of nothing but blanks when it is the only content of its
    // element; the default parsing would drop it and so alter the document.
    if (!doc.load_buffer(text.constData(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata_single))
        throw AppError("Respuesta del servicio de timbrado no es XML: " + net::replyExcerpt(reply));
    pugi::xml_node root = doc.document_element();
    // The flag has to be read before the attribute is removed.
    const bool valid = TCONVERS_::CHARTOBOOLEAN(QString::fromUtf8(root.attribute("esValido").value()).trimmed());
    root.remove_attribute("esValido");
    std::ostringstream out;
    // Raw format adds no indentation or line breaks, so the element's content is not changed by
    // printing it. Printing starts at the root, so an XML declaration in the reply is left out.
    root.print(out, "", pugi::format_raw);
    return {QString::fromStdString(out.str()), valid};
}

// The REST provider's rejection of a document it stamped before; the detail holds that stamp.
const QString kStampedBefore = "307. El comprobante contiene un timbre previo.";

// The value of an attribute of the stamp element text.
QString stampAttribute(const QString& element, const char* name)
{
    // Only text that cannot be parsed raises. A missing attribute gives an empty string.
    pugi::xml_document doc;
    const QByteArray text = element.toUtf8();
    if (!doc.load_buffer(text.constData(), text.size()))
        throw AppError("El timbre recibido no es XML: " + element);
    return QString::fromUtf8(doc.document_element().attribute(name).value());
}

// Makes one provider call and writes its outcome to the result it was given. Row and result are
// held by reference, so both must outlive the object. The calls run inside try blocks that turn a
// std::exception into an error in the result, which lets the calling operation go on and close its
// log record.
class Dispatch {
public:
    Dispatch(const TWS_BEAN& row, TRESULT_WS& result) : row_(row), result_(result) {}

    void obtenerTimbrado(const QString& cfdi)
    {
        try {
            const auto [element, valid] =
                withoutValidity(client(net::services::wsTimbradoSoap)
                                    .call("obtenerTimbrado", {SoapParam::string("CFDIcliente", cfdi),
                                                              SoapParam::string("Usuario", row_.USER),
                                                              SoapParam::string("password", row_.PASS)})
                                    .resultXml());
            // A reply can arrive and still be a rejection. In that case the returned element
            // itself, shortened, becomes the error text with code -002, while -001 marks a call
            // that raised.
            if (valid) {
                accept(result_, element);
            } else {
                result_.ERROR = net::replyExcerpt(element);
                result_.CODIGO = "-002";
            }
        } catch (const std::exception& e) {
            result_.ERROR = errorText(e);
            result_.CODIGO = "-001";
        }
    }

    // The reply is a list read by position: 1 is the code, with "0" for success, 2 the message and
    // 3 the stamped document. QStringList::value gives an empty string past the end, so a reply
    // that is too short ends as a failure and not as an access out of range.
    void timbraCfdi(const QByteArray& xml, const QString& idComprobante)
    {
        try {
            const QStringList items =
                client(net::services::timbradoSoap)
                    .call("TimbraCFDI", {SoapParam::string("usuarioIntegrador", row_.PASS),
                                         SoapParam::string("xmlComprobanteBase64", mimeBase64(xml)),
                                         SoapParam::string("idComprobante", idComprobante)})
                    .items();
            // Reaching this line means the call came back with a reply. If it raised, the status
            // keeps its 0, and giveReason reports that.
            httpStatus_ = 200;
            if (items.value(1) == "0") {
                accept(result_, stampElement(items.value(3)));
                result_.result_PROFAC = items;
            } else {
                // When code and message are both empty, ERROR stays empty on purpose of the test:
                // a lone " - " would count as a reason and keep giveReason from writing a useful
                // one.
                if (!items.value(1).isEmpty() || !items.value(2).isEmpty())
                    result_.ERROR = net::replyExcerpt(items.value(1) + " - " + items.value(2));
                result_.LIST_ERRORS = items;
            }
        } catch (const std::exception& e) {
            result_.LIST_ERRORS = QStringList{errorText(e)};
            // Only service 3 gets ERROR and a code here. For the other services on this path,
            // giveReason later builds ERROR from LIST_ERRORS, and CODIGO stays as the reset left
            // it.
            if (row_.ID_WS == 3) {
                result_.ERROR = errorText(e);
                result_.CODIGO = "-001";
            }
        }
    }

    void cancel(const net::SoapBinding& binding, const QString& operation, const QString& rfc, const QString& uuid)
    {
        try {
            const QStringList items =
                client(binding)
                    .call(operation, {SoapParam::string("usuarioIntegrador", row_.PASS),
                                      SoapParam::string("rfcEmisor", rfc), SoapParam::string("folioUUID", uuid)})
                    .items();
            const bool ack = operation == "CancelaCFDIAck";
            if (items.value(1) == "0") {
                // CancelaCFDIAck takes position 3 even when it is empty; other operations fall
                // back to the message. A reply with "0", "Cancelado" and an empty position 3 gives
                // "Cancelado" for CancelaCFDI and an empty payload for CancelaCFDIAck.
                accept(result_, items.value(3).isEmpty() && !ack ? items.value(2) : items.value(3));
                if (!ack)
                    result_.result_PROFAC = items;
            } else {
                result_.ERROR = items.value(2);
                result_.CODIGO = items.value(1);
                result_.LIST_ERRORS = items;
            }
        } catch (const std::exception& e) {
            result_.ERROR = errorText(e);
            result_.CODIGO = "-001";
        }
    }

    // The return value is the provider's own code, not a sign of success: an integer other than 0
    // is accepted too. Text that is not a number is raised and caught below, and so ends as -1.
    int consultaEstatusSat(const QString& uuid)
    {
        try {
            const QStringList items =
                client(net::services::timbradoSoap)
                    .call("ConsultaEstatusSat",
                          {SoapParam::string("usuarioIntegrador", row_.PASS), SoapParam::string("folioUUID", uuid)})
                    .items();
            bool number = false;
            const int code = items.value(1).trimmed().toInt(&number);
            if (!number)
                throw AppError("'" + items.value(1) + "' no es un número entero válido");
            accept(result_, items.value(3));
            result_.result_PROFAC = items;
            return code;
        } catch (const std::exception& e) {
            result_.ERROR = errorText(e);
            result_.CODIGO = "-001";
            return -1;
        }
    }

    // The SAT's own status service, asked with the CFDI's printed expression from keys RE, RR,
    // TO and SE; its reply is kept whole.
    int consulta(const QString& uuid, const TMapString& keys)
    {
        TraceFile trace("WS_STATUS.txt");
        try {
            // An RFC may contain "&", which would otherwise start a new parameter, so the two RFCs
            // are escaped. With RE=A, RR=B, TO=10, SE=x and uuid U the text is
            // "?re=A&rr=B&tt=10&id=U&fe=x". A key that is absent from the map leaves its parameter
            // empty.
            const QString expression = "?re=" + TUTILERIAS_CFDI::escapedRfc(keys.value("RE"))
                                       + "&rr=" + TUTILERIAS_CFDI::escapedRfc(keys.value("RR"))
                                       + "&tt=" + keys.value("TO") + "&id=" + uuid + "&fe=" + keys.value("SE");
            trace.add("BEFORE GetIConsultaCFDIService");
            trace.add("expresionImpresa" + expression);
            const net::SoapRecord reply = client(net::services::consultaCfdiService)
                                              .call("Consulta", {SoapParam::string("expresionImpresa", expression)})
                                              .record();
            trace.add("AFTER GetIConsultaCFDIService");
            const Acuse2 acuse = acuseOf(reply);
            // Fields absent from the reply count as empty here, so a reply without both still
            // gives the payload " - ". The 0 returned below says that the service answered; what
            // it answered is in the result.
            accept(result_, acuse.Estado.value_or(QString()) + " - " + acuse.EsCancelable.value_or(QString()));
            result_.consultaSAT_conectia = acuse;
            return 0;
        } catch (const std::exception& e) {
            trace.add("error on load ws:" + errorText(e));
            result_.ERROR = errorText(e);
            return -1;
        }
    }

    void conectiaStamp(const TXMLDocument& doc, const QString& xml)
    {
        // Declared outside the try so that the handler can still add the provider's messages when
        // a step after the reply fails, such as taking the stamp out of it.
        std::optional<TStampResponseV4> reply;
        try {
            reply = TconectiaService::StampV4(TconectiaService::getIDCostumer(doc), row_.URL, false, xml, row_.TOKEN,
                                              &httpStatus_);
            if (reply->FData) {
                accept(result_, stampElement(reply->FData->FCfdi));
                result_.XML_RESULT = reply->FData->FCfdi;
                // The move comes last because the lines above still read from reply.
                result_.resultConectia = std::move(reply);
                return;
            }
            // A document that already has its stamp counts as a success when that stamp can be
            // recovered from the detail. If it cannot, the rejection is reported like others, with
            // ERROR left for giveReason to fill.
            if (reply->FMessage == kStampedBefore && takeEarlierStamp(reply->FMessageDetail))
                return;
            result_.LIST_ERRORS = QStringList{reply->FMessage, reply->FMessageDetail};
        } catch (const std::exception& e) {
            QStringList errors{errorText(e)};
            if (reply)
                errors << reply->FMessage << reply->FMessageDetail;
            result_.ERROR = errorText(e);
            result_.LIST_ERRORS = errors;
            result_.CODIGO = "-001";
        }
    }

    void conectiaCancel(QStringList& trace, const QString& rfc, const TFCDI_BEAN& stamped)
    {
        try {
            trace << "BEFORE LOAD WSD CONECTIA";
            const TCancelationResponse reply = TconectiaService::CancelV4(
                row_.URL, row_.TOKEN, rfc, stamped.UUID, stamped.MOTIVO_CANCELACION, stamped.UUID_SUSTITUYE);
            trace << "AFTER LOAD WSD CONECTIA";
            // The trace is saved as soon as the provider has answered, whatever the answer. A call
            // that raises goes straight to the handler, which does not save it.
            saveTrace(trace);
            if (reply.FData) {
                accept(result_, reply.FData->FAcuse);
                return;
            }
            trace << "IN TRYEXCEPT LOAD WSD CONECTIA";
            saveTrace(trace);
            // The detail serves as the error text and the short message as the code.
            result_.ERROR = reply.FMessageDetail;
            result_.CODIGO = reply.FMessage;
        } catch (const std::exception& e) {
            result_.ERROR = errorText(e);
            result_.CODIGO = "-001";
        }
    }

    // The HTTP status of the provider's stamping reply; 0 when none came.
    int httpStatus() const { return httpStatus_; }

private:
    // The earlier stamped document of a "stamped before" rejection taken as the reply; false
    // when the detail holds no stamp that can be read.
    bool takeEarlierStamp(const QString& detail)
    {
        try {
            const QString element = stampElement(detail);
            if (element.isEmpty())
                return false;
            TStampResponseV4 earlier;
            earlier.FData->FCfdi = detail;
            earlier.FData->FUuid = stampAttribute(element, "UUID");
            // The T between date and time is replaced by a blank before conversion:
            // "2024-01-31T10:20:30" becomes "2024-01-31 10:20:30".
            earlier.FData->FFechaTimbrado =
                TCONVERS_::STRTODATETIME_conformato_(stampAttribute(element, "FechaTimbrado").replace('T', ' '));
            // The result is written only after the steps that read the stamp have succeeded, so
            // when one of them raises, the caller finds the result unchanged and can report the
            // original rejection.
            accept(result_, element);
            result_.XML_RESULT = detail;
            result_.resultConectia = std::move(earlier);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    static Acuse2 acuseOf(const net::SoapRecord& reply)
    {
        // Keeps a field that is absent from the reply (no value) apart from one that is present
        // but empty.
        const auto field = [&reply](const char* name) {
            return reply.has(name) ? std::optional<QString>(reply.value(name)) : std::nullopt;
        };
        // The values are matched by position, so their order has to follow that of Acuse2.
        return {field("CodigoEstatus"), field("EsCancelable"), field("Estado"), field("EstatusCancelacion"),
                field("ValidacionEFOS")};
    }

    static void saveTrace(const QStringList& trace)
    {
        // The file goes to the working folder of the process, not to PATH_APP.
        cp1252::writeLines(QDir::current().filePath("CANCEL3.TXT"), trace);
    }

    // The client bound to the row: its URL, else the address the WSDL gives for SERVICE/PORT.
    net::SoapClient client(const net::SoapBinding& binding) const
    {
        net::SoapEndpoint endpoint;
        if (!row_.URL.isEmpty())
            endpoint.url = row_.URL;
        else
            endpoint.wsdl = row_.WSDL;
        endpoint.service = row_.SERVICE;
        endpoint.port = row_.PORT;
        endpoint.connectTimeoutMs = row_.TIMEOUT;
        return net::SoapClient(binding, endpoint);
    }

    const TWS_BEAN& row_;
    TRESULT_WS& result_;
    int httpStatus_ = 0;
};

// A failed stamping always says why: the provider's messages, else its id and HTTP status.
void giveReason(TRESULT_WS& result, int idWs, int httpStatus)
{
    // The provider's messages come first, then ERROR, then a built text. An empty reply from
    // service 97 with HTTP 200 ends as "Error: RESPUESTA DEL PROVEEDOR SIN DETALLE: ID_WS 97, HTTP
    // 200".
    QStringList messages;
    for (const QString& message : result.LIST_ERRORS.value_or(QStringList{}))
        if (!message.trimmed().isEmpty())
            messages << net::replyExcerpt(message);
    if (messages.isEmpty() && !result.ERROR.trimmed().isEmpty())
        messages << result.ERROR;
    if (messages.isEmpty())
        messages << QString("Error: RESPUESTA DEL PROVEEDOR SIN DETALLE: ID_WS %1, HTTP %2").arg(idWs).arg(httpStatus);
    // The list is replaced only when it exists and holds nothing but blanks; all_of is also true
    // for an empty list. A list with some text stays whole, and a list that was not set stays
    // unset.
    if (result.LIST_ERRORS
        && std::all_of(result.LIST_ERRORS->cbegin(), result.LIST_ERRORS->cend(),
                       [](const QString& m) { return m.trimmed().isEmpty(); }))
        result.LIST_ERRORS = messages;
    if (result.ERROR.trimmed().isEmpty())
        result.ERROR = net::replyExcerpt(messages.join('\n'));
}

}  // namespace

// Selector 1 takes the active row; other values are passed on to GET_WS_TRESOLAN. The row is read
// once, and the operations below rely on its ID_WS without reading it again.
TWS::TWS(const TCON_DB& conn, int selector)
        : WS_BEAN(selector == 1 ? TWS_DAO::GET_WS_ACTIVE(conn, 1) : TWS_DAO::GET_WS_TRESOLAN(conn, selector))
{
}

// Needs doc and attempt.XML_TO_SEND to hold the same document: some services are sent the first,
// service 5 the second, and the reply is checked against the second whichever was sent. A
// provider's refusal is not raised but left in RESULTADO and in the attempt.
void TWS::EXEC_WS_TIMBRADO(const TXMLDocument& doc, const TMapString& settings, TCON_DB& conn, TFCDI_BEAN& attempt)
{
    TTIMBRE_LOGS_DAO log(conn);
    RESULTADO = TRESULT_WS();
    RESULTADO.SET_IDWS(static_cast<qint16>(WS_BEAN.ID_WS));
    // STATUS is -1 while the call is under way and becomes 100 or 0 when the record is updated at
    // the end.
    attempt.STATUS = -1;
    log.INS_LOAD_LOG_TIMB(attempt);

    Dispatch dispatch(WS_BEAN, RESULTADO);
    switch (WS_BEAN.ID_WS) {
    case 2:
        dispatch.obtenerTimbrado(throughTempFile(doc, settings));
        break;
    case 3:
    case 97:
    case 98:
        // The parts are joined without a separator: series A, folio 12 and ID_TRAN 345 give
        // "A12345".
        dispatch.timbraCfdi(doc.XML(), attempt.SERIE_CFDI + QString::number(attempt.FOLIO_CFDI)
                                           + QString::number(attempt.ID_TRAN));
        break;
    case 5:
        dispatch.conectiaStamp(doc, attempt.XML_TO_SEND);
        break;
    default:
        fail(RESULTADO, "SIN LLAMADO A TIMBRADO WS ");
    }

    // A stamp on a document other than the one sent: given, so the attempt counts as stamped and
    // no second CFDI is asked for the note, but nothing of it is kept to be stored.
    QString notTheSent;
    if (RESULTADO.CORRECTO) {
        try {
            // The handler for NotTheSent must stay ahead of the general one. In the other order, a
            // stamp on another document would be treated as a failed attempt, and the note could
            // be sent for stamping again.
            STAMPED = StampedReply::of(RESULTADO, attempt.XML_TO_SEND);
        } catch (const StampedReply::NotTheSent& e) {
            STAMPED = StampedCfdi();
            notTheSent = e.message();
        } catch (const std::exception& e) {
            // An accepted reply that cannot be used becomes a failure. The whole result is rebuilt
            // so that nothing of the accepted payload remains, and the service id is set again
            // because the reset clears it.
            RESULTADO = TRESULT_WS();
            RESULTADO.SET_IDWS(static_cast<qint16>(WS_BEAN.ID_WS));
            fail(RESULTADO, errorText(e));
        }
    }
    // This runs after the check above, so it also covers results that the check turned into
    // failures. Of the stamping calls, the one for service 2 does not record an HTTP status, so 0
    // is passed for it.
    if (!RESULTADO.CORRECTO)
        giveReason(RESULTADO, WS_BEAN.ID_WS, dispatch.httpStatus());

    attempt.SET_FEC_FIN("FECHAHORA", conn);
    attempt.DESC_RESULTADO = net::replyExcerpt(RESULTADO.CORRECTO ? RESULTADO.RESULTADO : RESULTADO.ERROR);
    attempt.STATUS = RESULTADO.CORRECTO ? 100 : 0;
    // The stamp is kept on the attempt before it counts as stamped, so a later try stores it
    // without asking the provider again.
    if (RESULTADO.CORRECTO && notTheSent.isEmpty())
        log.SET_XML_TIMBRADO(attempt.ID_TRAN, STAMPED.xml);
    log.UPDATE_LOAD_LOG_TIMB(attempt);
    // Raised only after the record has been updated: the log shows the attempt as stamped, with
    // 100, although the caller receives an error.
    if (!notTheSent.isEmpty())
        throw AppError(StampedReply::kStoreFailed + notTheSent);
}

// A refused cancellation is not raised. The returned record tells the outcome: STATUS 100 with the
// provider's payload in XML, or STATUS 0 with the reason in DESC_RESULTADO.
TFCDI_BEAN TWS::CANCELAR_CFDI(const TFCDI_BEAN& stamped, const QString& rfcEmisor, TCON_DB& conn)
{
    TTIMBRE_LOGS_DAO log(conn);
    // These lines reach a file only through conectiaCancel, which adds its own steps to the same
    // list.
    QStringList trace{"BEFORE LOADDAO"};
    RESULTADO = TRESULT_WS();

    TFCDI_BEAN cancel = newCancelRecord(stamped, conn);
    log.INS_LOAD_LOG_TIMB(cancel);
    trace << "AFTER LOADDAO";

    Dispatch dispatch(WS_BEAN, RESULTADO);
    switch (WS_BEAN.ID_WS) {
    case 3:
    case 97:
        dispatch.cancel(net::services::timbradoSoap, "CancelaCFDI", rfcEmisor, stamped.UUID);
        break;
    case 4:
        dispatch.cancel(net::services::timbradoSoap3_2, "CancelaCFDIAck", rfcEmisor, stamped.UUID);
        break;
    case 5:
        dispatch.conectiaCancel(trace, rfcEmisor, stamped);
        break;
    // Services that can stamp but have no case here, such as 2 and 98, end with this error and a
    // closed log record.
    default:
        fail(RESULTADO, "SIN LLAMADO A CANCELACION WS ");
    }

    cancel.SET_FEC_FIN("FECHAHORA", conn);
    if (RESULTADO.CORRECTO) {
        cancel.DESC_RESULTADO = RESULTADO.RESULTADO;
        cancel.XML = RESULTADO.RESULTADO;
        cancel.STATUS = 100;
    } else {
        cancel.DESC_RESULTADO = RESULTADO.ERROR;
        cancel.STATUS = 0;
    }
    log.UPDATE_LOAD_LOG_TIMB(cancel);
    return cancel;
}

// The meaning of the return value depends on the service: 3 and 97 give the provider's code, 6
// gives 0 for an answered query, and a failed or unsupported query gives -1. Details are in
// RESULTADO.
int TWS::GET_STATUS_CFDI(const TFCDI_BEAN& stamped, const TMapString* keys, TCON_DB& /*conn*/)
{
    RESULTADO = TRESULT_WS();
    Dispatch dispatch(WS_BEAN, RESULTADO);
    switch (WS_BEAN.ID_WS) {
    case 3:
    case 97:
        return dispatch.consultaEstatusSat(stamped.UUID);
    case 6:
        // Without keys the query still goes out, with only the uuid filled in.
        return dispatch.consulta(stamped.UUID, keys ? *keys : TMapString());
    default:
        break;
    }
    RESULTADO.ERROR = "SIN LLAMADO A CONSULTA CFDI WS ";
    RESULTADO.CODIGO = "-001";
    return -1;
}
