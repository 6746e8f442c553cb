#include "Fixtures.h"
#include "cfdi/records/cfdv33.h"
#include <gtest/gtest.h>

using namespace cfdv33;

namespace {

const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// A stamped CFDI 3.3 with its stamp in the one Complemento and a buyer's addenda after it.
const QByteArray kStamped33 =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\" Version=\"3.3\" Serie=\"F\" Folio=\"88\""
    " Fecha=\"2021-03-01T10:15:00\" Sello=\"QmFzZTY0\" NoCertificado=\"30001000000400002434\" Certificado=\"TUlJ\""
    " SubTotal=\"1000.00\" Moneda=\"MXN\" Total=\"1160.00\" TipoDeComprobante=\"I\" MetodoPago=\"PPD\""
    " LugarExpedicion=\"20000\">\r\n"
    "  <cfdi:Emisor Rfc=\"EKU9003173C9\" RegimenFiscal=\"601\"/>\r\n"
    "  <cfdi:Receptor Rfc=\"URE180429TM6\" UsoCFDI=\"G03\"/>\r\n"
    "  <cfdi:Conceptos>\r\n"
    "    <cfdi:Concepto ClaveProdServ=\"50211503\" Cantidad=\"1\" ClaveUnidad=\"H87\" Descripcion=\"Puros\""
    " ValorUnitario=\"1000.00\" Importe=\"1000.00\"/>\r\n"
    "  </cfdi:Conceptos>\r\n"
    "  <cfdi:Complemento>\r\n"
    "    <tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" Version=\"1.1\""
    " UUID=\"1A2B3C4D-5E6F-4A7B-8C9D-0E1F2A3B4C5D\" FechaTimbrado=\"2021-03-01T10:16:02\"/>\r\n"
    "  </cfdi:Complemento>\r\n"
    "  <cfdi:Addenda>\r\n"
    "    <Pedido Numero=\"4500012345\"/>\r\n"
    "  </cfdi:Addenda>\r\n"
    "</cfdi:Comprobante>\r\n";

// A stamped CFDI 3.2: same namespace and root, attribute names in lower case.
const QByteArray kStamped32 =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\" version=\"3.2\" serie=\"A\" folio=\"7\""
    " total=\"116.00\">\n"
    "  <cfdi:Emisor rfc=\"EKU9003173C9\"/>\n"
    "  <cfdi:Conceptos><cfdi:Concepto cantidad=\"1\" importe=\"100.00\"/></cfdi:Conceptos>\n"
    "</cfdi:Comprobante>\n";

}  // namespace

TEST(Cfdv33, StampedComplementIsTheOneItemOfItsList)
{
    TXMLDocument doc;
    doc.LoadFromXML(kStamped33);
    TXMLComprobante c = GetComprobante33(doc);
    TXMLComprobante_ComplementoList complementos = c.Get_Complemento();
    ASSERT_EQ(complementos.Count(), 1);
    TXMLNode tfd = complementos.Get_Item(0).FindChild("TimbreFiscalDigital", kTfdNamespace);
    EXPECT_EQ(tfd.Attribute("UUID"), "1A2B3C4D-5E6F-4A7B-8C9D-0E1F2A3B4C5D");
    EXPECT_THROW(complementos.Get_Item(1), XmlIndexError);
    EXPECT_EQ(c.Find_Conceptos().Get_Concepto(0).Get_Descripcion(), "Puros");
    EXPECT_EQ(doc.XML(), kStamped33);

    // A complement added later lands after the addenda, unprefixed, in the document's namespace.
    TXMLComprobante_Complemento nuevo = complementos.Add();
    EXPECT_EQ(complementos.Count(), 2);
    EXPECT_TRUE(complementos.Get_Item(1) == nuevo);
    EXPECT_TRUE(doc.XML().endsWith("</cfdi:Addenda>\r\n<Complemento xmlns=\"http://www.sat.gob.mx/cfd/3\"/>"
                                   "</cfdi:Comprobante>\r\n"));
}

// A concept's parts are a list that creates nothing until Add; each part is itself a
// collection of its customs entries.
TEST(Cfdv33, PartsOfANewConcept)
{
    TXMLDocument doc;
    TXMLComprobante_Conceptos_Concepto concepto = GetComprobante33(doc).Get_Conceptos().Add();
    EXPECT_EQ(concepto.Get_Parte().Count(), 0);
    EXPECT_EQ(concepto.ChildCount(), 0);
    TXMLComprobante_Conceptos_Concepto_Parte parte = concepto.Get_Parte().Add();
    parte.Set_Cantidad("2");
    parte.Add().Set_NumeroPedimento("21  47  3807  8003832");
    EXPECT_EQ(concepto.Get_Parte().Count(), 1);
    EXPECT_EQ(concepto.Get_InformacionAduanera().Count(), 0);
    EXPECT_EQ(parte.Get_InformacionAduanera(0).ClassInfo(),
              &TXMLComprobante_Conceptos_Concepto_Parte_InformacionAduanera::Info);
    EXPECT_EQ(doc.XML(), kDeclaration
                             + "<Comprobante xmlns=\"http://www.sat.gob.mx/cfd/3\"><Conceptos><Concepto>"
                               "<Parte Cantidad=\"2\"><InformacionAduanera NumeroPedimento=\"21  47  3807  8003832\"/>"
                               "</Parte></Concepto></Conceptos></Comprobante>");
}

// CFDI 3.2 shares the namespace and the root's local name, so the 3.3 accessor binds it; its
// lower-case attributes are not the 3.3 ones, and reading them changes nothing.
TEST(Cfdv33, OlderDocumentBindsAndReadsEmpty)
{
    TXMLDocument doc;
    doc.LoadFromXML(kStamped32);
    TXMLComprobante c = GetComprobante33(doc);
    EXPECT_EQ(c.Get_Version(), "");
    EXPECT_EQ(c.Get_Total(), "");
    EXPECT_EQ(c.Find_Emisor().Get_Rfc(), "");
    EXPECT_EQ(c.Find_Conceptos().Count(), 1);
    EXPECT_EQ(c.Get_Complemento().Count(), 0);
    EXPECT_EQ(doc.XML(), kStamped32);
}
