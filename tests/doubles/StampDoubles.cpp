/*
 * Plays three SOAP services that work on a ledger handed to them. Each constructor fixes the
 * protocol version and namespace and registers handlers, which build the XML of an accepted or a
 * rejected answer for the SOAP layer to wrap. Stamping marks the UUID in script as current,
 * cancelling may change an entry, and a status query reads it, so what one double does shows in
 * the others given the same ledger. A rejected call leaves the ledger as it was.
 */
#include "StampDoubles.h"
#include "Stamp.h"
#include <QRegularExpression>

namespace {

QString sealOf(const QString& cfdi)
{
    static const QRegularExpression seal(R"(\sSello="([^"]*)\")");
    return seal.match(cfdi).captured(1);
}

// The xsi and xsd prefixes used here are declared by the SOAP envelope. Items are escaped, so a
// whole XML document travels as text inside one item.
QString anyTypes(const QString& operation, const QStringList& items)
{
    QString xml = "<" + operation + "Result>";
    for (const QString& item : items)
        xml += "<anyType xsi:type=\"xsd:string\">" + item.toHtmlEscaped() + "</anyType>";
    return xml + "</" + operation + "Result>";
}

}  // namespace

WsTimbradoDouble::WsTimbradoDouble(SatLedger& ledger, SSL_CTX* tls)
        : ledger_(ledger), soap_({"1.2", "http://tempuri.org/wsTimbrado/", true}, tls)
{
    soap_.on("obtenerTimbrado", {"CFDIcliente", "Usuario", "password"}, [this](const SoapCall& call, bool accepted) {
        if (!accepted)
            return "<obtenerTimbradoResult><Resultado esValido=\"false\">" + script.rejectText.toHtmlEscaped()
                   + "</Resultado></obtenerTimbradoResult>";
        ledger_.stamped(script.uuid);
        // The document is not sealed here, so the stamp carries the Sello the client sent. The
        // extra attribute needs its leading space because element() appends it directly after a
        // closing quote.
        return "<obtenerTimbradoResult>"
               + stamp::element(script.uuid, sealOf(call.value("CFDIcliente")), " esValido=\"true\"")
               + "</obtenerTimbradoResult>";
    });
}

ProFactDouble::ProFactDouble(SatLedger& ledger, Interface interface, SSL_CTX* tls)
        : ledger_(ledger),
          soap_({"1.1", interface == Interface::Timbrado ? "http://tempuri.org/" : "http://tempuri.org/3_2/", true},
                tls)
{
    const QStringList cancelParams{"usuarioIntegrador", "rfcEmisor", "folioUUID"};
    const auto cancelHandler = [this](const SoapCall& c, bool accepted) { return cancel(c, accepted); };
    if (interface == Interface::Timbrado3_2) {
        soap_.on("CancelaCFDIAck", cancelParams, cancelHandler);
        // This interface only cancels; other operations get the unknown-operation fault.
        return;
    }
    soap_.on("TimbraCFDI", {"usuarioIntegrador", "xmlComprobanteBase64", "idComprobante"},
             [this](const SoapCall& c, bool accepted) { return stamp(c, accepted); });
    soap_.on("CancelaCFDI", cancelParams, cancelHandler);
    soap_.on("ConsultaEstatusSat", {"usuarioIntegrador", "folioUUID"},
             [this](const SoapCall& c, bool accepted) { return status(c, accepted); });
}

// Both outcomes fill the same six positions: exception type, code and message, then document,
// picture and chain, which a rejection leaves empty. Sealing comes before stamping, so SelloCFD
// and the chain carry the same seal.
QString ProFactDouble::stamp(const SoapCall& call, bool accepted)
{
    if (!accepted)
        return anyTypes(call.operation, {"ValidacionException", script.rejectCode, script.rejectText, "", "", ""});
    const QString cfdi =
        stamp::sealed(QString::fromUtf8(QByteArray::fromBase64(call.value("xmlComprobanteBase64").toLatin1())));
    ledger_.stamped(script.uuid);
    return anyTypes(call.operation,
                    {"", "0", "Comprobante timbrado satisfactoriamente", stamp::stamped(cfdi, script.uuid),
                     stamp::qrPicture, stamp::chain(script.uuid, sealOf(cfdi))});
}

QString ProFactDouble::cancel(const SoapCall& call, bool accepted)
{
    if (!accepted)
        return anyTypes(call.operation, {"CancelacionException", script.rejectCode, script.rejectText, "", "", ""});
    const QString uuid = call.value("folioUUID");
    if (ledger_.status(uuid).estado == "Cancelado")
        return anyTypes(call.operation, {"CancelacionException", "202", "UUID Previamente cancelado", "", "", ""});
    // The ledger leaves a document it does not know, or one that needs acceptance, as it was, yet
    // the reply still reports the request as received; a repeat then gets this reply again and not
    // 202.
    ledger_.cancelled(uuid);
    // A copy, because replace() edits in place and the {uuid} mark has to remain in script for the
    // next call.
    QString receipt = script.receipt;
    return anyTypes(call.operation,
                    {"", "0", "Solicitud de cancelación recibida", receipt.replace("{uuid}", uuid), "", ""});
}

QString ProFactDouble::status(const SoapCall& call, bool accepted)
{
    if (!accepted)
        return anyTypes(call.operation, {"ConsultaException", script.rejectCode, script.rejectText, "", "", ""});
    const SatStatus sat = ledger_.status(call.value("folioUUID"));
    // A value in script wins. Otherwise "Cancelable sin aceptación" gives true, while "No
    // cancelable" or no value gives false, since only the start of the text is compared.
    const QString cancelable =
        script.cancelable.value_or(sat.esCancelable.value_or("").startsWith("Cancelable") ? "true" : "false");
    // Texts are escaped here and the whole payload again in anyTypes(), so a client decodes twice:
    // once for the item and once for the XML inside it.
    const QString payload = "<ResultadoServicioConsultaEstatusSat><RespuestaSat><CodigoEstatus>"
                            + sat.codigoEstatus.toHtmlEscaped() + "</CodigoEstatus><EsCancelable>" + cancelable
                            + "</EsCancelable><EstadoComprobante>" + sat.estado.toHtmlEscaped()
                            + "</EstadoComprobante><EstadoCancelacion>"
                            + sat.estatusCancelacion.value_or("").toHtmlEscaped()
                            + "</EstadoCancelacion></RespuestaSat></ResultadoServicioConsultaEstatusSat>";
    return anyTypes(call.operation, {"", "0", "Consulta realizada", payload, "", ""});
}

SatStatusDouble::SatStatusDouble(SatLedger& ledger, SSL_CTX* tls)
        : ledger_(ledger), soap_({"1.1", "http://tempuri.org/", true}, tls)
{
    soap_.on("Consulta", {"expresionImpresa"}, [this](const SoapCall& call, bool accepted) {
        // From ?re=A&id=123&tt=1 this takes 123, up to the next ampersand.
        static const QRegularExpression id(R"([?&]id=([^&]*))");
        SatStatus sat = ledger_.status(id.match(call.value("expresionImpresa")).captured(1));
        if (!accepted) {
            sat = SatStatus::notFound();
            sat.codigoEstatus = "N - 601: La expresión impresa proporcionada no es válida.";
        }
        QString fields;
        // An empty string still writes an empty element; only an absent value leaves the element
        // out.
        const auto field = [&fields](const QString& name, const std::optional<QString>& value) {
            if (value)
                fields += "<a:" + name + ">" + value->toHtmlEscaped() + "</a:" + name + ">";
        };
        field("CodigoEstatus", sat.codigoEstatus);
        field("EsCancelable", sat.esCancelable);
        field("Estado", sat.estado);
        field("EstatusCancelacion", sat.estatusCancelacion);
        field("ValidacionEFOS", sat.validacionEfos);
        return "<ConsultaResult "
               "xmlns:a=\"http://schemas.datacontract.org/2004/07/Sat.Cfdi.Negocio.ConsultaCfdi.Servicio\" "
               "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\">"
               + fields + "</ConsultaResult>";
    });
}
