/*
 * Holds one stamped invoice as raw bytes, and the namespace name of its stamp, for code that needs
 * a realistic provider document without asking a provider. The figures agree with each other:
 * concepts of 600.00 and 400.00 make the SubTotal of 1000.00, their taxes of 96.00 and 64.00 make
 * 160.00, and the Total is 1160.00. An edit to one amount therefore has to be carried through to
 * the others. SelloCFD in the stamp repeats the document's Sello and has to change along with it.
 */
#pragma once
#include <QByteArray>

// A stamped CFDI 4.0 as providers return it: "cfdi:" prefixes, line breaks and indentation
// between elements, and the stamp in its own namespace inside Complemento.
inline const QByteArray kStamped40 =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
    " xsi:schemaLocation=\"http://www.sat.gob.mx/cfd/4 http://www.sat.gob.mx/sitio_internet/cfd/4/cfdv40.xsd\""
    " Version=\"4.0\" Serie=\"F\" Folio=\"2001\" Fecha=\"2024-03-01T10:15:00\" Sello=\"QmFzZTY0U2VsbG8=\" FormaPago=\"01\""
    " NoCertificado=\"30001000000500003416\" Certificado=\"TUlJRkN6Q0NBL09n\" SubTotal=\"1000.00\" Moneda=\"MXN\""
    " Total=\"1160.00\" TipoDeComprobante=\"I\" Exportacion=\"01\" MetodoPago=\"PUE\" LugarExpedicion=\"20000\">\r\n"
    "  <cfdi:Emisor Rfc=\"EKU9003173C9\" Nombre=\"ESCUELA KEMPER URGATE &amp; ASOCIADOS\" RegimenFiscal=\"601\"/>\r\n"
    "  <cfdi:Receptor Rfc=\"URE180429TM6\" Nombre=\"UNIVERSIDAD ROBOTICA ESPAÑOLA\" DomicilioFiscalReceptor=\"86991\""
    " RegimenFiscalReceptor=\"601\" UsoCFDI=\"G01\"/>\r\n"
    "  <cfdi:Conceptos>\r\n"
    "    <cfdi:Concepto ClaveProdServ=\"50211503\" NoIdentificacion=\"A-100\" Cantidad=\"3\" ClaveUnidad=\"H87\""
    " Unidad=\"Pieza\" Descripcion=\"Cigarros\" ValorUnitario=\"200.00\" Importe=\"600.00\" ObjetoImp=\"02\">\r\n"
    "      <cfdi:Impuestos>\r\n"
    "        <cfdi:Traslados>\r\n"
    "          <cfdi:Traslado Base=\"600.00\" Impuesto=\"002\" TipoFactor=\"Tasa\" TasaOCuota=\"0.160000\" Importe=\"96.00\"/>\r\n"
    "        </cfdi:Traslados>\r\n"
    "      </cfdi:Impuestos>\r\n"
    "    </cfdi:Concepto>\r\n"
    "    <cfdi:Concepto ClaveProdServ=\"50211503\" Cantidad=\"1\" ClaveUnidad=\"H87\" Descripcion=\"Puros\""
    " ValorUnitario=\"400.00\" Importe=\"400.00\" ObjetoImp=\"02\">\r\n"
    "      <cfdi:Impuestos>\r\n"
    "        <cfdi:Traslados>\r\n"
    "          <cfdi:Traslado Base=\"400.00\" Impuesto=\"002\" TipoFactor=\"Tasa\" TasaOCuota=\"0.160000\" Importe=\"64.00\"/>\r\n"
    "        </cfdi:Traslados>\r\n"
    "      </cfdi:Impuestos>\r\n"
    "    </cfdi:Concepto>\r\n"
    "  </cfdi:Conceptos>\r\n"
    "  <cfdi:Impuestos TotalImpuestosTrasladados=\"160.00\">\r\n"
    "    <cfdi:Traslados>\r\n"
    "      <cfdi:Traslado Base=\"1000.00\" Impuesto=\"002\" TipoFactor=\"Tasa\" TasaOCuota=\"0.160000\" Importe=\"160.00\"/>\r\n"
    "    </cfdi:Traslados>\r\n"
    "  </cfdi:Impuestos>\r\n"
    "  <cfdi:Complemento>\r\n"
    "    <tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\""
    " xsi:schemaLocation=\"http://www.sat.gob.mx/TimbreFiscalDigital http://www.sat.gob.mx/sitio_internet/cfd/TimbreFiscalDigital/TimbreFiscalDigitalv11.xsd\""
    " Version=\"1.1\" UUID=\"6F2E8C1A-3B4D-4E5F-9A0B-1C2D3E4F5A6B\" FechaTimbrado=\"2024-03-01T10:16:02\""
    " RfcProvCertif=\"SAT970701NN3\" SelloCFD=\"QmFzZTY0U2VsbG8=\" NoCertificadoSAT=\"30001000000500003456\""
    " SelloSAT=\"U2VsbG9TQVQ=\"/>\r\n"
    "  </cfdi:Complemento>\r\n"
    "</cfdi:Comprobante>\r\n";

// The same URI that kStamped40 declares for its tfd: prefix, so the two must change together. XML
// compares namespaces by the whole URI and ignores the prefix, so a single different character
// here would make a namespace lookup miss the stamp. Being inline, the array has one definition
// however many test sources include the header.
inline constexpr char kTfdNamespace[] = "http://www.sat.gob.mx/TimbreFiscalDigital";
