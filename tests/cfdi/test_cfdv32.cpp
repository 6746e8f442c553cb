/*
 * Exercises the typed wrappers for CFDI 3.2 on top of a generic XML document. GetComprobante32
 * binds the document's root, or creates it in an empty document, and its getters lead to typed
 * child elements and lists. The tests compare values, wrapper classes and the serialized text,
 * because building must give exact names and reading must leave a loaded document as it was. The
 * 3.3 module takes part because both versions share a namespace and root name, and so can claim
 * the same document.
 */
#include "cfdi/records/cfdv32.h"
#include "cfdi/records/cfdv33.h"
#include <gtest/gtest.h>

using namespace cfdv32;

namespace {

// doc.XML() puts this declaration in front even when the loaded text had none, as the 3.3 case
// below shows.
const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// A stamped CFDI 3.2 as providers returned it: line breaks between elements, a stamp in the
// Complemento, an issuer with both addresses and one regime.
const QByteArray kStamped32 =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\""
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
    " xsi:schemaLocation=\"http://www.sat.gob.mx/cfd/3 http://www.sat.gob.mx/sitio_internet/cfd/3/cfdv32.xsd\""
    " version=\"3.2\" serie=\"F\" folio=\"1024\" fecha=\"2016-05-02T10:15:00\" sello=\"abc=\""
    " formaDePago=\"PAGO EN UNA SOLA EXHIBICION\" noCertificado=\"00001000000301234567\" certificado=\"MIIE\""
    " subTotal=\"100.00\" Moneda=\"MXN\" total=\"116.00\" tipoDeComprobante=\"ingreso\""
    " metodoDePago=\"01\" LugarExpedicion=\"Guadalajara, Jalisco\">\r\n"
    "  <cfdi:Emisor rfc=\"AAA010101AAA\" nombre=\"Abarrotes Ágil\">\r\n"
    "    <cfdi:DomicilioFiscal calle=\"Juárez\" municipio=\"Guadalajara\" estado=\"Jalisco\" pais=\"México\""
    " codigoPostal=\"44100\"/>\r\n"
    "    <cfdi:ExpedidoEn calle=\"Hidalgo\" pais=\"México\"/>\r\n"
    "    <cfdi:RegimenFiscal Regimen=\"Régimen General de Ley Personas Morales\"/>\r\n"
    "  </cfdi:Emisor>\r\n"
    "  <cfdi:Receptor rfc=\"XAXX010101000\" nombre=\"Público en general\">\r\n"
    "    <cfdi:Domicilio pais=\"México\"/>\r\n"
    "  </cfdi:Receptor>\r\n"
    "  <cfdi:Conceptos>\r\n"
    "    <cfdi:Concepto cantidad=\"2\" unidad=\"PIEZA\" noIdentificacion=\"750100\" descripcion=\"Café\""
    " valorUnitario=\"50.00\" importe=\"100.00\">\r\n"
    "      <cfdi:InformacionAduanera numero=\"16 47 3807 6001234\" fecha=\"2016-04-01\" aduana=\"Manzanillo\"/>\r\n"
    "    </cfdi:Concepto>\r\n"
    "  </cfdi:Conceptos>\r\n"
    "  <cfdi:Impuestos totalImpuestosTrasladados=\"16.00\">\r\n"
    "    <cfdi:Traslados><cfdi:Traslado impuesto=\"IVA\" tasa=\"16.00\" importe=\"16.00\"/></cfdi:Traslados>\r\n"
    "  </cfdi:Impuestos>\r\n"
    "  <cfdi:Complemento>\r\n"
    "    <tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" version=\"1.0\""
    " UUID=\"5A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D\" FechaTimbrado=\"2016-05-02T10:16:00\"/>\r\n"
    "  </cfdi:Complemento>\r\n"
    "</cfdi:Comprobante>\r\n";

// Moneda is spelled alike in 3.2 and 3.3, while Version, Total and Rfc differ from the 3.2 names
// in their first letter. The mix shows what a 3.2 reader can and cannot see.
const QByteArray kStamped33 = "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\" Version=\"3.3\""
                              " Moneda=\"MXN\" Total=\"116.00\"><cfdi:Emisor Rfc=\"AAA010101AAA\"/>"
                              "</cfdi:Comprobante>";

}  // namespace

TEST(Cfdv32, NewDocumentPassesTheRootPrefixToGettersAndNoneToItems)
{
    TXMLDocument doc;
    TXMLComprobante c = GetComprobante32(doc);
    EXPECT_EQ(doc.XML(), kDeclaration + "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\"/>");
    TXMLComprobante_Emisor emisor = c.Get_Emisor();
    EXPECT_EQ(emisor.NodeName(), "cfdi:Emisor");
    TXMLT_UbicacionFiscal fiscal = emisor.Get_DomicilioFiscal();
    EXPECT_EQ(fiscal.NodeName(), "cfdi:DomicilioFiscal");
    EXPECT_EQ(fiscal.ClassInfo(), &TXMLT_UbicacionFiscal::Info);

    // The issuer's ExpedidoEn and the receiver's Domicilio: one class, two elements.
    TXMLT_Ubicacion expedido = emisor.Get_ExpedidoEn();
    TXMLT_Ubicacion domicilio = c.Get_Receptor().Get_Domicilio();
    expedido.Set_calle("Hidalgo");
    EXPECT_EQ(domicilio.Get_calle(), "");
    // Equality is about the element behind the wrapper, not its class: both have the class
    // TXMLT_Ubicacion, yet they stand for different nodes.
    EXPECT_FALSE(expedido == domicilio);
    EXPECT_EQ(expedido.ClassInfo(), &TXMLT_Ubicacion::Info);
    EXPECT_EQ(domicilio.ClassInfo(), &TXMLT_Ubicacion::Info);

    TXMLComprobante_Emisor_RegimenFiscalList regimenes = emisor.Get_RegimenFiscal();
    // Asking for the list creates no element; an element appears with each Add.
    EXPECT_EQ(regimenes.Count(), 0);
    regimenes.Add().Set_Regimen("601");
    regimenes.Add().Set_Regimen("612");
    EXPECT_EQ(regimenes.Count(), 2);
    // Elements made by a getter take the root's cfdi prefix, even when left empty like
    // DomicilioFiscal. Items made by Add have no prefix and declare the namespace themselves; the
    // root binds it to cfdi alone, so without that declaration they would fall outside it.
    EXPECT_EQ(emisor.XML(), "<cfdi:Emisor><cfdi:DomicilioFiscal/><cfdi:ExpedidoEn calle=\"Hidalgo\"/>"
                            "<RegimenFiscal xmlns=\"http://www.sat.gob.mx/cfd/3\" Regimen=\"601\"/>"
                            "<RegimenFiscal xmlns=\"http://www.sat.gob.mx/cfd/3\" Regimen=\"612\"/></cfdi:Emisor>");
    EXPECT_EQ(regimenes.Get_Item(1).NamespaceURI(), "http://www.sat.gob.mx/cfd/3");

    // A part's entries and a concept's are both of the customs type.
    TXMLComprobante_Conceptos_Concepto concepto = c.Get_Conceptos().Add();
    concepto.Get_InformacionAduanera().Add().Set_aduana("Manzanillo");
    // The first Add creates the part, and the second creates a customs entry inside that part.
    concepto.Get_Parte().Add().Add().Set_numero("9");
    EXPECT_EQ(concepto.Get_InformacionAduanera().Get_Item(0).ClassInfo(), &TXMLT_InformacionAduanera::Info);
    EXPECT_EQ(concepto.Get_Parte().Get_Item(0).Get_InformacionAduanera(0).ClassInfo(),
              &TXMLT_InformacionAduanera::Info);
    // The part's entry is not counted here, although it has the same class: a list sees its
    // owner's direct children.
    EXPECT_EQ(concepto.Get_InformacionAduanera().Count(), 1);
}

TEST(Cfdv32, StampedDocumentIsReadWithoutChange)
{
    TXMLDocument doc;
    doc.LoadFromXML(kStamped32);
    TXMLComprobante c = GetComprobante32(doc);
    EXPECT_EQ(c.Get_total(), "116.00");
    EXPECT_EQ(c.Get_Emisor().Get_rfc(), "AAA010101AAA");
    EXPECT_EQ(c.Get_Receptor().Get_rfc(), "XAXX010101000");
    EXPECT_EQ(c.Get_Emisor().Get_RegimenFiscal().Count(), 1);
    EXPECT_EQ(c.Get_Emisor().Get_ExpedidoEn().Get_calle(), "Hidalgo");
    EXPECT_EQ(c.Get_Conceptos().Get_Concepto(0).Get_InformacionAduanera().Get_Item(0).Get_aduana(), "Manzanillo");
    EXPECT_EQ(c.Get_Impuestos().Get_Traslados().Get_Traslado(0).Get_tasa(), "16.00");
    TXMLComprobante_Complemento complemento = c.Get_Complemento();
    EXPECT_EQ(complemento.NodeName(), "cfdi:Complemento");
    // The stamp is child 0 although a line break and spaces come before it in the text, so
    // whitespace does not take up an index.
    EXPECT_EQ(complemento.ChildNode(0).Attribute("UUID"), "5A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
    EXPECT_EQ(c.Get_version(), "3.2");
    // The comparison is byte for byte, line breaks included. The getters above reach elements that
    // the fixture holds, which matters because a getter can add a missing one, as the first test
    // shows.
    EXPECT_EQ(doc.XML(), kStamped32);
}

TEST(Cfdv32, RootsItDoesNotBind)
{
    TXMLDocument unprefixed;
    unprefixed.LoadFromXML("<Comprobante xmlns=\"http://www.sat.gob.mx/cfd/3\" version=\"3.2\"/>");
    // The namespace and local name are those of the accepted documents; the missing cfdi prefix
    // alone makes the binding fail.
    EXPECT_THROW(GetComprobante32(unprefixed), XmlCastError);

    // A stamped 3.3 binds: names spelled alike read, the others read empty and are not added.
    TXMLDocument v33;
    v33.LoadFromXML(kStamped33);
    TXMLComprobante c = GetComprobante32(v33);
    // Attribute names are case-sensitive, so version does not find Version. The result is empty
    // text, not an error, and a caller can use it to notice that the document is not a 3.2.
    EXPECT_EQ(c.Get_version(), "");
    EXPECT_EQ(c.Get_total(), "");
    EXPECT_EQ(c.Get_Moneda(), "MXN");
    EXPECT_EQ(c.Get_Emisor().Get_rfc(), "");
    EXPECT_EQ(v33.XML(), kDeclaration + kStamped33);

    // One document, one 3.x module: the second accessor fails, in either order.
    TXMLDocument first33;
    first33.LoadFromXML(kStamped33);
    EXPECT_EQ(cfdv33::GetComprobante33(first33).Get_Version(), "3.3");
    // The first accessor ties the root to its own class, and the other module's cast then fails.
    // The text plays no part: both documents below hold the same 3.3 source, and whichever
    // accessor comes first wins.
    EXPECT_THROW(GetComprobante32(first33), XmlCastError);
    TXMLDocument first32;
    first32.LoadFromXML(kStamped33);
    GetComprobante32(first32);
    EXPECT_THROW(cfdv33::GetComprobante33(first32), XmlCastError);
}
