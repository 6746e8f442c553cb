/*
 * Builds CFDI 4.0 documents through typed wrappers and checks the exact text they produce.
 * GetComprobante40 finds or creates the root, getters reach child elements and create them on
 * first use, and collections grow through Add and Insert. Wrappers are handles on nodes of the
 * document, so two of them can stand for one element and see each other's changes. The order of
 * calls becomes the order of elements and attributes in the text, so moving a call can break an
 * expected string.
 */
#include "cfdi/records/cfdv40.h"
#include <QStringList>
#include <gtest/gtest.h>

using namespace cfdv40;

namespace {

// The collection is passed by value, but the copy still refers to the same element, so the new
// concept lands in the caller's document. The tax amount is not worked out here: the caller passes
// one that fits the fixed rate, such as 1.60 for 10.00 at 0.160000.
void addConcept(TXMLComprobante_Conceptos conceptos, const QString& descripcion, const QString& importe,
                const QString& iva)
{
    TXMLComprobante_Conceptos_Concepto c = conceptos.Add();
    c.Set_ClaveProdServ("31161500");
    c.Set_Cantidad("1");
    c.Set_ClaveUnidad("H87");
    c.Set_Descripcion(descripcion);
    // With a quantity of 1, the unit price, the amount and the tax base are the same figure, so
    // one argument serves for all three.
    c.Set_ValorUnitario(importe);
    c.Set_Importe(importe);
    c.Set_ObjetoImp("02");
    // The two getters create Impuestos and Traslados on the way down. Being called on a new
    // concept, they give each concept its own tax block.
    TXMLComprobante_Conceptos_Concepto_Impuestos_Traslados_Traslado t = c.Get_Impuestos().Get_Traslados().Add();
    t.Set_Base(importe);
    t.Set_Impuesto("002");
    t.Set_TipoFactor("Tasa");
    t.Set_TasaOCuota("0.160000");
    t.Set_Importe(iva);
}

}  // namespace

TEST(Cfdv40Build, SerializesToTheExactText)
{
    TXMLDocument doc;
    TXMLComprobante c = GetComprobante40(doc);
    c.Set_Version("4.0");
    TXMLComprobante_Emisor emisor = c.Get_Emisor();
    emisor.Set_Nombre("ESCUELA KEMPER URGATE");  // set before Rfc: written before it
    emisor.Set_Rfc("EKU9003173C9");
    emisor.Set_RegimenFiscal("601");
    TXMLComprobante_Receptor receptor = c.Get_Receptor();
    receptor.Set_Rfc("URE180429TM6");
    receptor.Set_Nombre("UNIVERSIDAD ROBÓTICA ESPAÑOLA");
    receptor.Set_UsoCFDI("G03");
    // The description holds the characters that need care inside an attribute: the quote,
    // ampersand and less-than sign are written as entities, while the greater-than sign stays as
    // it is.
    addConcept(c.Get_Conceptos(), "Tornillo 1/4\" & tuerca <M6>", "10.00", "1.60");
    // The second Get_Conceptos returns the element made by the first call, so both concepts end up
    // under one Conceptos.
    addConcept(c.Get_Conceptos(), "Señalización", "200.00", "32.00");

    const QByteArray expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<Comprobante xmlns=\"http://www.sat.gob.mx/cfd/4\" Version=\"4.0\">"
        "<Emisor Nombre=\"ESCUELA KEMPER URGATE\" Rfc=\"EKU9003173C9\" RegimenFiscal=\"601\"/>"
        "<Receptor Rfc=\"URE180429TM6\" Nombre=\"UNIVERSIDAD ROBÓTICA ESPAÑOLA\" UsoCFDI=\"G03\"/>"
        "<Conceptos>"
        "<Concepto ClaveProdServ=\"31161500\" Cantidad=\"1\" ClaveUnidad=\"H87\""
        " Descripcion=\"Tornillo 1/4&quot; &amp; tuerca &lt;M6>\" ValorUnitario=\"10.00\" Importe=\"10.00\" "
        "ObjetoImp=\"02\">"
        "<Impuestos><Traslados><Traslado Base=\"10.00\" Impuesto=\"002\" TipoFactor=\"Tasa\" TasaOCuota=\"0.160000\""
        " Importe=\"1.60\"/></Traslados></Impuestos></Concepto>"
        "<Concepto ClaveProdServ=\"31161500\" Cantidad=\"1\" ClaveUnidad=\"H87\" Descripcion=\"Señalización\""
        " ValorUnitario=\"200.00\" Importe=\"200.00\" ObjetoImp=\"02\">"
        "<Impuestos><Traslados><Traslado Base=\"200.00\" Impuesto=\"002\" TipoFactor=\"Tasa\" TasaOCuota=\"0.160000\""
        " Importe=\"32.00\"/></Traslados></Impuestos></Concepto>"
        "</Conceptos></Comprobante>";
    // The comparison is on bytes, so the encoding of the accented letters is checked along with
    // order and escaping. No whitespace is put between elements.
    EXPECT_EQ(doc.XML(), expected);
}

TEST(Cfdv40Build, RootAccessorCreatesOneRootOnce)
{
    TXMLDocument doc;
    TXMLComprobante first = GetComprobante40(doc);
    TXMLComprobante second = GetComprobante40(doc);
    // The two wrappers are separate objects; they compare equal because they refer to the same
    // root node.
    EXPECT_TRUE(first == second);
    EXPECT_EQ(first.NodeName(), "Comprobante");
    EXPECT_EQ(first.NamespaceURI(), TargetNamespace);
    EXPECT_EQ(doc.XML(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                         "<Comprobante xmlns=\"http://www.sat.gob.mx/cfd/4\"/>");
}

// Elements are written in the order first reached, not in schema order, and a getter that
// reaches an existing element returns it.
TEST(Cfdv40Build, ElementsInTheOrderFirstReached)
{
    TXMLDocument doc;
    TXMLComprobante c = GetComprobante40(doc);
    c.Get_Receptor().Set_Rfc("XAXX010101000");
    c.Get_Impuestos().Get_Traslados();
    c.Get_Impuestos().Get_Retenciones();
    c.Get_Emisor().Set_Rfc("EKU9003173C9");
    // This adds to the Receptor reached first, so UsoCFDI appears there, ahead of Emisor, and no
    // second Receptor is written.
    c.Get_Receptor().Set_UsoCFDI("S01");
    EXPECT_EQ(doc.XML(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                         "<Comprobante xmlns=\"http://www.sat.gob.mx/cfd/4\">"
                         "<Receptor Rfc=\"XAXX010101000\" UsoCFDI=\"S01\"/>"
                         "<Impuestos><Traslados/><Retenciones/></Impuestos>"
                         "<Emisor Rfc=\"EKU9003173C9\"/></Comprobante>");
}

// Empty text leaves an optional attribute out (removing one set before); a required attribute
// is written as given, empty too. Text is stored unchanged.
TEST(Cfdv40Build, EmptyTextOnOptionalAndRequiredAttributes)
{
    TXMLDocument doc;
    TXMLComprobante c = GetComprobante40(doc);
    c.Set_Serie("");
    c.Set_Descuento("5.00");
    // Setting empty text after 5.00 removes the attribute; the earlier value does not stay behind.
    c.Set_Descuento("");
    c.Set_Sello("");
    // The blanks are kept on writing and on reading, so a caller who wants trimmed text has to
    // trim it first.
    c.Set_SubTotal(" 100 ");
    TXMLComprobante_Conceptos_Concepto concepto = c.Get_Conceptos().Add();
    concepto.Set_NoIdentificacion("");
    // Descripcion is required and is written empty, while the optional NoIdentificacion set just
    // before leaves no trace in the text.
    concepto.Set_Descripcion("");
    EXPECT_FALSE(c.HasAttribute("Serie"));
    EXPECT_FALSE(c.HasAttribute("Descuento"));
    EXPECT_TRUE(c.HasAttribute("Sello"));
    EXPECT_EQ(c.Get_SubTotal(), " 100 ");
    EXPECT_EQ(doc.XML(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                         "<Comprobante xmlns=\"http://www.sat.gob.mx/cfd/4\" Sello=\"\" SubTotal=\" 100 \">"
                         "<Conceptos><Concepto Descripcion=\"\"/></Conceptos></Comprobante>");
}

TEST(Cfdv40Build, YearIsA16BitInteger)
{
    TXMLDocument doc;
    TXMLComprobante_InformacionGlobal global = GetComprobante40(doc).Get_InformacionGlobal();
    EXPECT_EQ(global.Get_Anio(), std::nullopt);  // absent
    global.Set_Anio(2024);
    // The method names say Anio, but the attribute in the document is spelled Año. Code that uses
    // the generic attribute calls needs that spelling.
    EXPECT_EQ(global.Attribute("Año"), "2024");
    EXPECT_EQ(global.Get_Anio(), 2024);
    // Negative numbers pass, so the accessor checks the integer type and not whether the year
    // makes sense.
    global.Set_Anio(-7);
    EXPECT_EQ(global.Get_Anio(), -7);

    // These texts all read as no value. Blanks are not trimmed, a decimal part or a lone sign is
    // refused, and 70000 is above the 16-bit maximum of 32767, so it gives nothing instead of a
    // wrapped number.
    const struct {
        const char* text;
    } noValue[] = {{""}, {"20x4"}, {"2024 "}, {" 2024"}, {"2024.0"}, {"70000"}, {"+"}, {"abc"}};
    for (const auto& t : noValue) {
        // The text is written with the generic call because Set_Anio takes a number and could not
        // store these.
        global.SetAttribute("Año", QString::fromUtf8(t.text));
        EXPECT_EQ(global.Get_Anio(), std::nullopt) << t.text;
    }
    // The lowest 16-bit value is still accepted, which fixes the lower end of the range.
    global.SetAttribute("Año", "-32768");
    EXPECT_EQ(global.Get_Anio(), -32768);
}

TEST(Cfdv40Build, CollectionAddInsertAndIndex)
{
    TXMLDocument doc;
    TXMLComprobante_Conceptos_Concepto_Impuestos_Traslados traslados =
        GetComprobante40(doc).Get_Conceptos().Add().Get_Impuestos().Get_Traslados();
    EXPECT_EQ(traslados.Count(), 0);
    traslados.Add().Set_Impuesto("002");
    traslados.Add().Set_Impuesto("003");
    // Positions count from zero and later items move up. The two Adds give 002, 003; this makes
    // 001, 002, 003; the insert at 99 puts 004 last; the insert at 2 places 002b between 002 and
    // 003.
    traslados.Insert(0).Set_Impuesto("001");
    traslados.Insert(99).Set_Impuesto("004");  // past the end: appended
    traslados.Insert(2).Set_Impuesto("002b");
    ASSERT_EQ(traslados.Count(), 5);
    QStringList order;
    for (int i = 0; i < traslados.Count(); ++i)
        order << traslados.Get_Traslado(i).Get_Impuesto();
    EXPECT_EQ(order, QStringList({"001", "002", "002b", "003", "004"}));
    EXPECT_THROW(traslados.Get_Traslado(5), XmlIndexError);
    EXPECT_THROW(traslados.Get_Traslado(-1), XmlIndexError);
    // Insert is lenient at one end only: a position past the end appends, while a negative one
    // throws.
    EXPECT_THROW(traslados.Insert(-1), XmlIndexError);

    traslados.Delete(0);
    // Remove returns the index the item had. After Delete(0) the list is 002, 002b, 003, 004, so
    // item 1 is 002b; taking it out leaves 002, 003, 004, with 003 now at index 1.
    EXPECT_EQ(traslados.Remove(traslados.Get_Traslado(1)), 1);
    EXPECT_EQ(traslados.Count(), 3);
    EXPECT_EQ(traslados.Get_Traslado(1).Get_Impuesto(), "003");
    traslados.Clear();
    EXPECT_EQ(traslados.Count(), 0);
}

// A list is a view over its owner's children of one tag: Add appends after every other child,
// and the count and index see only the list's tag.
TEST(Cfdv40Build, RelatedDocumentsListOnTheRoot)
{
    TXMLDocument doc;
    TXMLComprobante c = GetComprobante40(doc);
    c.Get_Emisor();
    // The list is fetched once, before any entry exists, and used to the end: its count follows
    // the document and is not a snapshot.
    TXMLComprobante_CfdiRelacionadosList relacionados = c.Get_CfdiRelacionados();
    EXPECT_EQ(relacionados.Count(), 0);
    TXMLComprobante_CfdiRelacionados first = relacionados.Add();
    first.Set_TipoRelacion("01");
    first.Add().Set_UUID("A");
    // Placed between the two Adds so that the related groups are not neighbours. The list must
    // still number them 0 and 1, skipping the Receptor in between.
    c.Get_Receptor();
    TXMLComprobante_CfdiRelacionados second = relacionados.Add();
    second.Set_TipoRelacion("04");
    second.Add().Set_UUID("B");
    second.Add().Set_UUID("C");

    EXPECT_EQ(relacionados.Count(), 2);
    EXPECT_EQ(relacionados.Get_Item(1).Get_TipoRelacion(), "04");
    // Each group is a collection too, and counts its own entries: the second holds B and C, and A
    // in the first is not included.
    EXPECT_EQ(relacionados.Get_Item(1).Count(), 2);
    EXPECT_EQ(relacionados.Get_Item(1).Get_CfdiRelacionado(1).Get_UUID(), "C");
    EXPECT_THROW(relacionados.Get_Item(2), XmlIndexError);
    EXPECT_EQ(doc.XML(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                         "<Comprobante xmlns=\"http://www.sat.gob.mx/cfd/4\"><Emisor/>"
                         "<CfdiRelacionados TipoRelacion=\"01\"><CfdiRelacionado UUID=\"A\"/></CfdiRelacionados>"
                         "<Receptor/>"
                         "<CfdiRelacionados TipoRelacion=\"04\"><CfdiRelacionado UUID=\"B\"/>"
                         "<CfdiRelacionado UUID=\"C\"/></CfdiRelacionados></Comprobante>");
}

// A part is at once an item of the concept's list and a collection of its own customs entries,
// whose class is not the concept's.
TEST(Cfdv40Build, PartsAndTheirCustomsEntries)
{
    TXMLDocument doc;
    TXMLComprobante_Conceptos_Concepto concepto = GetComprobante40(doc).Get_Conceptos().Add();
    concepto.Get_InformacionAduanera().Add().Set_NumeroPedimento("21  47  3807  8003832");
    TXMLComprobante_Conceptos_Concepto_Parte parte = concepto.Get_Parte().Add();
    parte.Set_ClaveProdServ("25101500");
    // Add on the part creates a customs entry inside it. The concept's own list still counts 1,
    // because that entry is not its direct child.
    parte.Add().Set_NumeroPedimento("21  47  3807  8003833");
    EXPECT_EQ(concepto.Get_Parte().Count(), 1);
    EXPECT_EQ(concepto.Get_InformacionAduanera().Count(), 1);
    EXPECT_EQ(parte.Count(), 1);
    EXPECT_EQ(parte.Get_InformacionAduanera(0).ClassInfo(),
              &TXMLComprobante_Conceptos_Concepto_Parte_InformacionAduanera::Info);
    EXPECT_EQ(concepto.Get_InformacionAduanera().Get_Item(0).ClassInfo(),
              &TXMLComprobante_Conceptos_Concepto_InformacionAduanera::Info);
    // Both elements are called InformacionAduanera, but each is tied to the class of the place
    // where it stands. A cast to the concept's class throws, so code that handles both kinds needs
    // a separate path for each.
    EXPECT_THROW(xml_cast<TXMLComprobante_Conceptos_Concepto_InformacionAduanera>(parte.Get_InformacionAduanera(0)),
                 XmlCastError);
}
