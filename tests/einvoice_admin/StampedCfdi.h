#pragma once
#include <QString>

inline const QString kUuid = "5C4B6F1E-1A2B-4C3D-8E9F-0A1B2C3D4E5F";

// A stamped CFDI 4.0 as a provider returns it, its stamp's UUID written last.
struct Cfdi {
    QString serie = "A";
    QString folio = "125";
    QString emisor = "EKU9003173C9";
    QString receptor = "CLI050505AAA";
    QString metodo = "PPD";
    QString tipo = "I";
    QString subtotal = "1000.00";
    QString total = "1160.00";
    QString trasladados = "160.00";  // empty: no Impuestos element
    QString uuid = kUuid;
    bool stamped = true;

    QString text() const
    {
        QString xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" "
                      "xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" Version=\"4.0\" Serie=\""
                      + serie + "\" Folio=\"" + folio + "\" Fecha=\"2024-05-01T12:34:56\" FormaPago=\"99\" SubTotal=\""
                      + subtotal + "\" Moneda=\"MXN\" Total=\"" + total + "\" TipoDeComprobante=\"" + tipo
                      + "\" Exportacion=\"01\" MetodoPago=\"" + metodo + "\" LugarExpedicion=\"64000\">\n"
                      "<cfdi:Emisor Rfc=\"" + emisor + "\" Nombre=\"EMPRESA\" RegimenFiscal=\"601\"/>\n"
                      "<cfdi:Receptor Rfc=\"" + receptor + "\" Nombre=\"CLIENTE CINCO\" DomicilioFiscalReceptor=\"64000\" "
                      "RegimenFiscalReceptor=\"612\" UsoCFDI=\"G03\"/>\n";
        if (!trasladados.isEmpty())
            xml += "<cfdi:Impuestos TotalImpuestosTrasladados=\"" + trasladados + "\"/>\n";
        if (stamped)
            xml += "<cfdi:Complemento><tfd:TimbreFiscalDigital Version=\"1.1\" FechaTimbrado=\"2024-05-01T12:40:00\" "
                   "RfcProvCertif=\"SPR190613I52\" SelloCFD=\"abc\" NoCertificadoSAT=\"30001000000400002495\" "
                   "SelloSAT=\"def\" UUID=\"" + uuid + "\"/></cfdi:Complemento>\n";
        return xml + "</cfdi:Comprobante>\n";
    }
};
