/*
 * Exercises the CFDI 4.0 bindings on parsed and freshly built XML. A test loads text into a
 * TXMLDocument, or starts with an empty one, binds the root through GetComprobante40 and walks
 * typed elements that are views on the document's own nodes, so writes made through them show up
 * in doc.XML(). For a single child element, Get_ creates it when it is missing, while Find_
 * returns an empty handle that reads as blank and refuses writes. Several tests therefore finish
 * by comparing the serialized text, which exposes a read that created something or a prefix that
 * changed.
 */
#include "Fixtures.h"
#include "cfdi/records/cfdv33.h"
#include "cfdi/records/cfdv40.h"
#include <gtest/gtest.h>

using namespace cfdv40;

TEST(Cfdv40Read, StampedDocumentReadsAndWritesBackUnchanged)
{
    // kStamped40 is both the input and the text expected at the end, so nothing in between may
    // alter the tree, not even by creating an empty element.
    TXMLDocument doc;
    doc.LoadFromXML(kStamped40);
    TXMLComprobante c = GetComprobante40(doc);

    EXPECT_EQ(c.Get_Emisor().Get_Rfc(), "EKU9003173C9");  // the existing cfdi:Emisor, by local name
    EXPECT_EQ(c.Get_Emisor().Get_Nombre(), "ESCUELA KEMPER URGATE & ASOCIADOS");
    EXPECT_EQ(c.Get_Receptor().Get_Nombre(), "UNIVERSIDAD ROBOTICA ESPAÑOLA");
    // Get_ is harmless here because the fixture has a Conceptos element; on a missing one it would
    // add a node and break the final comparison.
    TXMLComprobante_Conceptos conceptos = c.Get_Conceptos();
    // ASSERT rather than EXPECT, because the indexed reads below need both items. Indexes start at
    // 0, so Get_Concepto(1) is the last one.
    ASSERT_EQ(conceptos.Count(), 2);
    EXPECT_EQ(conceptos.Get_Concepto(1).Get_Descripcion(), "Puros");
    EXPECT_EQ(conceptos.Get_Concepto(0).Get_Impuestos().Get_Traslados().Get_Traslado(0).Get_Importe(), "96.00");
    // The stamp lives in its own namespace, so it is reached as a plain node by local name plus
    // namespace and not through a typed accessor.
    TXMLNode tfd = c.Get_Complemento().FindChild("TimbreFiscalDigital", kTfdNamespace);
    EXPECT_EQ(tfd.Attribute("UUID"), "6F2E8C1A-3B4D-4E5F-9A0B-1C2D3E4F5A6B");
    EXPECT_EQ(tfd.Prefix(), "tfd");

    // Reads of what the document lacks create nothing.
    EXPECT_EQ(c.Get_Descuento(), "");
    // A missing text attribute reads as an empty string, while a missing integer such as Anio
    // reads as nullopt, which keeps it distinct from 0.
    EXPECT_EQ(conceptos.Get_Concepto(1).Get_NoIdentificacion(), "");
    EXPECT_FALSE(c.Find_Addenda());
    EXPECT_FALSE(c.Find_InformacionGlobal());
    // The empty handle can be read through without a check first: each attribute gives its own
    // "absent" value.
    EXPECT_EQ(c.Find_InformacionGlobal().Get_Anio(), std::nullopt);
    EXPECT_EQ(c.Find_InformacionGlobal().Get_Periodicidad(), "");
    // CfdiRelacionados repeats directly under the root, so its getter returns a collection with no
    // wrapper element to create. That is why Get_ leaves the text alone here, and likewise for
    // Parte below.
    EXPECT_EQ(c.Get_CfdiRelacionados().Count(), 0);
    // The first concept has Impuestos but no Retenciones, so Find_ is used at each step; Get_ at
    // the second step would insert an empty Retenciones.
    EXPECT_EQ(conceptos.Get_Concepto(0).Find_Impuestos().Find_Retenciones().Count(), 0);
    EXPECT_EQ(conceptos.Get_Concepto(0).Get_Parte().Count(), 0);
    // Complemento exists and holds the stamp, so this is a miss inside a present element, not a
    // read through an absent one.
    EXPECT_FALSE(c.Get_Complemento().FindChild("Pagos"));

    EXPECT_EQ(doc.XML(), kStamped40);
}

TEST(Cfdv40Read, WritingThroughAnAbsentElementFails)
{
    TXMLDocument doc;
    doc.LoadFromXML(kStamped40);
    TXMLComprobante_InformacionGlobal absent = GetComprobante40(doc).Find_InformacionGlobal();
    // Text setters, integer setters and the untyped SetAttribute must all refuse an absent
    // element. If one ignored the write, the value would be lost without notice.
    EXPECT_THROW(absent.Set_Periodicidad("01"), XmlError);
    EXPECT_THROW(absent.Set_Anio(2024), XmlError);
    EXPECT_THROW(GetComprobante40(doc).Find_Addenda().SetAttribute("x", "y"), XmlError);
    EXPECT_EQ(doc.XML(), kStamped40);
}

// The same content under other prefixes, other declarations, and decoys that share a tag but
// not the namespace: each reads the one issuer and the one concept.
TEST(Cfdv40Read, PrefixesAreResolvedFromTheDeclarationsInScope)
{
    const char* documents[] = {
        // default namespace
        "<Comprobante xmlns=\"http://www.sat.gob.mx/cfd/4\"><Emisor Rfc=\"EKU9003173C9\"/>"
        "<Conceptos><Concepto/></Conceptos></Comprobante>",
        // another prefix
        "<x:Comprobante xmlns:x=\"http://www.sat.gob.mx/cfd/4\"><x:Emisor Rfc=\"EKU9003173C9\"/>"
        "<x:Conceptos><x:Concepto/></x:Conceptos></x:Comprobante>",
        // children under their own prefixes, declared where they are used
        "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\">"
        "<c4:Emisor xmlns:c4=\"http://www.sat.gob.mx/cfd/4\" Rfc=\"EKU9003173C9\"/>"
        "<Conceptos xmlns=\"http://www.sat.gob.mx/cfd/4\"><Concepto/></Conceptos></cfdi:Comprobante>",
        // decoys in other namespaces come first
        "<Comprobante xmlns=\"http://www.sat.gob.mx/cfd/4\" xmlns:o=\"urn:otro\">"
        "<o:Emisor Rfc=\"DECOY\"/><Emisor xmlns=\"urn:otro\" Rfc=\"DECOY\"/><Emisor Rfc=\"EKU9003173C9\"/>"
        "<Conceptos><o:Concepto/><Concepto/><Concepto xmlns=\"\"/></Conceptos></Comprobante>",
        // the prefix rebound below the root: the unprefixed decoy is in no namespace
        "<p:Comprobante xmlns:p=\"http://www.sat.gob.mx/cfd/4\"><Emisor Rfc=\"DECOY\"/>"
        "<p:Emisor Rfc=\"EKU9003173C9\"/><p:Conceptos xmlns:p=\"urn:otro\"/>"
        "<q:Conceptos xmlns:q=\"http://www.sat.gob.mx/cfd/4\"><q:Concepto/></q:Conceptos></p:Comprobante>",
    };
    // The trace prints the document text with any failure; otherwise the loop would not tell which
    // of the five failed.
    for (const char* text : documents) {
        SCOPED_TRACE(text);
        TXMLDocument doc;
        doc.LoadFromXML(text);
        TXMLComprobante c = GetComprobante40(doc);
        EXPECT_EQ(c.Find_Emisor().Get_Rfc(), "EKU9003173C9");
        // In the fourth document three elements are called Concepto, but one is in urn:otro and
        // one undeclares the default namespace, so the count is 1. In the fifth, p:Conceptos comes
        // first but p means urn:otro there, so q:Conceptos is the one found.
        EXPECT_EQ(c.Find_Conceptos().Count(), 1);
        EXPECT_EQ(c.Find_Conceptos().Get_Concepto(0).ClassInfo(), &TXMLComprobante_Conceptos_Concepto::Info);
        // The inputs have no XML declaration and serializing puts one in front. The rest must
        // match byte for byte, including redundant or rebound namespace declarations.
        EXPECT_EQ(doc.XML(), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + text);
    }
}

// Items added to a prefixed document carry no prefix and declare the namespace themselves;
// loaded again they are items like the others.
TEST(Cfdv40Read, ItemsAddedToAPrefixedDocument)
{
    TXMLDocument doc;
    doc.LoadFromXML(kStamped40);
    TXMLComprobante_Conceptos conceptos = GetComprobante40(doc).Get_Conceptos();
    // Add appends after the two existing items, so the new one has index 2 once reloaded.
    TXMLComprobante_Conceptos_Concepto nuevo = conceptos.Add();
    nuevo.Set_Descripcion("Pipa");
    nuevo.Get_Impuestos().Get_Traslados().Add().Set_Importe("1.00");
    // Only the outermost new element carries xmlns. Without it, an unprefixed name under a cfdi:
    // root would be in no namespace and a later lookup would skip it; the inner elements inherit
    // the declaration.
    EXPECT_EQ(nuevo.XML(), "<Concepto xmlns=\"http://www.sat.gob.mx/cfd/4\" Descripcion=\"Pipa\">"
                           "<Impuestos><Traslados><Traslado Importe=\"1.00\"/></Traslados></Impuestos></Concepto>");
    // Getters under the prefixed root pass its prefix on.
    EXPECT_EQ(GetComprobante40(doc).Get_Addenda().NodeName(), "cfdi:Addenda");

    TXMLDocument again;
    again.LoadFromXML(doc.XML());
    TXMLComprobante_Conceptos reloaded = GetComprobante40(again).Find_Conceptos();
    ASSERT_EQ(reloaded.Count(), 3);
    EXPECT_EQ(reloaded.Get_Concepto(2).Find_Impuestos().Find_Traslados().Get_Traslado(0).Get_Importe(), "1.00");
}

TEST(Cfdv40Read, RootOfAnotherModuleIsACastError)
{
    TXMLDocument stamped40;
    stamped40.LoadFromXML(kStamped40);
    // Both versions call the root Comprobante, so only the namespace can tell them apart.
    EXPECT_THROW(cfdv33::GetComprobante33(stamped40), XmlCastError);
    EXPECT_EQ(GetComprobante40(stamped40).Get_Version(), "4.0");  // its own accessor still binds it

    TXMLDocument stamped33;
    stamped33.LoadFromXML("<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\" Version=\"3.3\"/>");
    EXPECT_THROW(GetComprobante40(stamped33), XmlCastError);
    EXPECT_EQ(cfdv33::GetComprobante33(stamped33).Get_Version(), "3.3");

    TXMLDocument built33;
    // On an empty document the accessor creates the root, which fixes the document to that
    // module's namespace from then on.
    cfdv33::GetComprobante33(built33).Set_Version("3.3");
    // The refused cast must neither replace the root nor add to it, which the text comparison
    // below confirms.
    EXPECT_THROW(GetComprobante40(built33), XmlCastError);
    EXPECT_EQ(built33.XML(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                             "<Comprobante xmlns=\"http://www.sat.gob.mx/cfd/3\" Version=\"3.3\"/>");

    TXMLDocument other;
    // Version="4.0" does not help: binding goes by namespace, and this root has none.
    other.LoadFromXML("<Comprobante Version=\"4.0\"/>");  // no namespace
    EXPECT_THROW(GetComprobante40(other), XmlCastError);
}

// A stamp copied out of a stamped document keeps the prefixes it borrowed from that document's root.
TEST(Cfdv40Read, CopiedElementsDeclareWhatTheyUse)
{
    TXMLDocument stamped;
    stamped.LoadFromXML(kStamped40);
    TXMLNode tfd = GetComprobante40(stamped).Find_Complemento().FindChild("TimbreFiscalDigital");

    TXMLDocument doc;
    // The target document declares neither tfd nor xsi. The copy uses the first in its element
    // name and the second in xsi:schemaLocation, so it has to bring both declarations along.
    TXMLNode copy = GetComprobante40(doc).Get_Complemento().AppendCopy(tfd);
    EXPECT_TRUE(copy.XML().startsWith("<tfd:TimbreFiscalDigital xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
                                      " xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" xsi:schemaLocation="));
    EXPECT_EQ(copy.NamespaceURI(), kTfdNamespace);

    // An unprefixed element in no namespace copied under a default namespace undeclares it.
    TXMLDocument plain;
    plain.LoadFromXML("<Otro Dato=\"1\"/>");
    // Without xmlns="" the copied Otro would fall under the default namespace of the new root and
    // change its identity.
    EXPECT_EQ(GetComprobante40(doc).Get_Addenda().AppendCopy(plain.DocumentElement()).XML(),
              "<Otro xmlns=\"\" Dato=\"1\"/>");
}

TEST(Cfdv40Read, LoadRefusesWhatIsNotOneDocument)
{
    // In order: empty input, an unclosed element, two roots, text before the root, crossed tags
    // and an unquoted attribute value.
    const char* bad[] = {"", "<a>", "<a/><b/>", "texto<a/>", "<a><b></a>", "<a x=1/>"};
    for (const char* text : bad) {
        TXMLDocument doc;
        EXPECT_THROW(doc.LoadFromXML(text), XmlError) << text;
    }
    TXMLDocument withBom;
    // The byte order mark and the line breaks around the root lie outside the element tree, yet
    // they must survive loading and writing.
    const QByteArray text = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a/>\n";
    withBom.LoadFromXML(text);
    EXPECT_EQ(withBom.XML(), text);
}

// A full document built through the bindings, stamped with a complement built on its own,
// loads back into the same values and the same text.
TEST(Cfdv40Read, FullDocumentRoundTrip)
{
    TXMLDocument doc;
    TXMLComprobante c = GetComprobante40(doc);
    c.Set_Version("4.0");
    c.Set_Serie("F");
    c.Set_Folio("77");
    c.Set_Fecha("2024-06-30T23:59:59");
    c.Set_SubTotal("1500.00");
    c.Set_Moneda("MXN");
    c.Set_Total("1620.00");
    c.Set_TipoDeComprobante("I");
    c.Set_Exportacion("01");
    c.Set_LugarExpedicion("64000");
    TXMLComprobante_InformacionGlobal global = c.Get_InformacionGlobal();
    global.Set_Periodicidad("04");
    global.Set_Meses("06");
    global.Set_Anio(2024);
    // Two levels of Add: the first creates a CfdiRelacionados group, and the group's own Add
    // creates a CfdiRelacionado inside it.
    TXMLComprobante_CfdiRelacionados rel = c.Get_CfdiRelacionados().Add();
    rel.Set_TipoRelacion("04");
    rel.Add().Set_UUID("11111111-2222-3333-4444-555555555555");
    c.Get_Emisor().Set_Rfc("EKU9003173C9");
    c.Get_Receptor().Set_Rfc("XAXX010101000");
    TXMLComprobante_Conceptos_Concepto concepto = c.Get_Conceptos().Add();
    concepto.Set_Importe("1500.00");
    // The amounts agree with the total set above: 1500.00 + 240.00 transferred - 120.00 withheld =
    // 1620.00.
    concepto.Get_Impuestos().Get_Traslados().Add().Set_Importe("240.00");
    // The second Get_Impuestos must return the element the first call created, so that transfers
    // and withholdings share one Impuestos.
    TXMLComprobante_Conceptos_Concepto_Impuestos_Retenciones_Retencion ret =
        concepto.Get_Impuestos().Get_Retenciones().Add();
    ret.Set_Impuesto("001");
    ret.Set_Importe("120.00");
    concepto.Get_ACuentaTerceros().Set_RfcACuentaTerceros("JUFA7608212V6");
    concepto.Get_CuentaPredial().Add().Set_Numero("0123456789");
    // The first Add creates a Parte, the second its InformacionAduanera. The double spaces belong
    // to the value and must come back unchanged.
    concepto.Get_Parte().Add().Add().Set_NumeroPedimento("21  47  3807  8003832");
    TXMLComprobante_Impuestos impuestos = c.Get_Impuestos();
    impuestos.Set_TotalImpuestosRetenidos("120.00");
    impuestos.Get_Retenciones().Add().Set_Importe("120.00");
    impuestos.Get_Traslados().Add().Set_Importe("240.00");

    // The stamp is parsed in a document of its own and copied in, so prefixed and unprefixed
    // elements end up in one tree.
    TXMLDocument stamp;
    stamp.LoadFromXML("<tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\""
                      " Version=\"1.1\" UUID=\"AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE\"/>");
    c.Get_Complemento().AppendCopy(stamp.DocumentElement());

    const QByteArray text = doc.XML();
    TXMLDocument loaded;
    loaded.LoadFromXML(text);
    // All reads from here on go to the reparsed copy, so they prove what the text holds and not
    // what the original handles remember.
    TXMLComprobante r = GetComprobante40(loaded);
    EXPECT_EQ(r.Get_Folio(), "77");
    EXPECT_EQ(r.Find_InformacionGlobal().Get_Anio(), 2024);
    EXPECT_EQ(r.Get_CfdiRelacionados().Get_Item(0).Get_CfdiRelacionado(0).Get_UUID(),
              "11111111-2222-3333-4444-555555555555");
    TXMLComprobante_Conceptos_Concepto rc = r.Find_Conceptos().Get_Concepto(0);
    EXPECT_EQ(rc.Find_Impuestos().Find_Retenciones().Get_Retencion(0).Get_Impuesto(), "001");
    EXPECT_EQ(rc.Find_ACuentaTerceros().Get_RfcACuentaTerceros(), "JUFA7608212V6");
    EXPECT_EQ(rc.Get_CuentaPredial().Get_Item(0).Get_Numero(), "0123456789");
    EXPECT_EQ(rc.Get_Parte().Get_Item(0).Get_InformacionAduanera(0).Get_NumeroPedimento(), "21  47  3807  8003832");
    EXPECT_EQ(r.Find_Impuestos().Find_Traslados().Get_Traslado(0).Get_Importe(), "240.00");
    TXMLNode tfd = r.Find_Complemento().FindChild("TimbreFiscalDigital", kTfdNamespace);
    EXPECT_EQ(tfd.Attribute("UUID"), "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE");
    // Serializing the reloaded document gives the first text again, so neither the load nor the
    // reads above changed anything.
    EXPECT_EQ(loaded.XML(), text);
}
