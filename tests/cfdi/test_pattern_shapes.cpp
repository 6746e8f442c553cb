// The shapes the later modules need, on two small test modules: prefixed root tags, a root that
// is a collection, classes shared by elements of one schema type, 32-bit typed attributes and
// the rule that the first root registration decides the class of a root.
#include "cfdi/records/cfdv33.h"
#include "cfdi/records/prueba_cfdi3x.h"
#include "cfdi/records/prueba_pagos.h"
#include <QStringList>
#include <gtest/gtest.h>
#include <limits>

using namespace prueba_cfdi3x;

// An element reached through Get_ takes the root's cfdi prefix, while one appended with Add has
// none and declares the namespace as its default. Below such an item, as with InformacionAduanera
// in Concepto, neither prefix nor declaration is repeated.
TEST(PatternShapes, PrefixedRootPassesItsPrefixToGettersButNotToItems)
{
    TXMLDocument doc;
    TXMLComprobante c = GetPrueba3x(doc);
    c.Set_version("3.2");
    TXMLComprobante_Emisor emisor = c.Get_Emisor();
    emisor.Set_rfc("EKU9003173C9");
    emisor.Get_DomicilioFiscal().Set_calle("Juárez");
    emisor.Get_RegimenFiscal().Add().Set_Regimen("601");
    TXMLComprobante_Conceptos_Concepto concepto = c.Get_Conceptos().Add();
    concepto.Set_cantidad("1");
    concepto.Get_InformacionAduanera().Add().Set_numero("9");
    // Parte is itself a collection: the first Add appends a Parte to the concept, the second an
    // InformacionAduanera inside it.
    concepto.Get_Parte().Add().Add().Set_numero("10");

    const QByteArray expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\" version=\"3.2\">"
        "<cfdi:Emisor rfc=\"EKU9003173C9\"><cfdi:DomicilioFiscal calle=\"Juárez\"/>"
        "<RegimenFiscal xmlns=\"http://www.sat.gob.mx/cfd/3\" Regimen=\"601\"/></cfdi:Emisor>"
        "<cfdi:Conceptos><Concepto xmlns=\"http://www.sat.gob.mx/cfd/3\" cantidad=\"1\">"
        "<InformacionAduanera numero=\"9\"/><Parte><InformacionAduanera numero=\"10\"/></Parte></Concepto>"
        "</cfdi:Conceptos></cfdi:Comprobante>";
    EXPECT_EQ(doc.XML(), expected);

    TXMLDocument loaded;
    // Reading must work across both spellings, prefixed and default namespace, since the text just
    // built mixes them.
    loaded.LoadFromXML(expected);
    TXMLComprobante r = GetPrueba3x(loaded);
    EXPECT_EQ(r.Find_Emisor().Get_RegimenFiscal().Get_Item(0).Get_Regimen(), "601");
    TXMLComprobante_Conceptos_Concepto k = r.Find_Conceptos().Get_Concepto(0);
    EXPECT_EQ(k.Get_InformacionAduanera().Get_Item(0).Get_numero(), "9");
    EXPECT_EQ(k.Get_Parte().Get_Item(0).Get_InformacionAduanera(0).Get_numero(), "10");
    EXPECT_EQ(loaded.XML(), expected);
}

TEST(PatternShapes, ClassesSharedByOneSchemaType)
{
    TXMLDocument doc;
    TXMLComprobante c = GetPrueba3x(doc);
    // ExpedidoEn and Domicilio are different elements of one class, so writing calle to the first
    // leaves the second empty, and == is false although the class is the same.
    TXMLT_Ubicacion expedido = c.Get_Emisor().Get_ExpedidoEn();
    TXMLT_Ubicacion domicilio = c.Get_Receptor().Get_Domicilio();
    expedido.Set_calle("Hidalgo");
    EXPECT_EQ(domicilio.Get_calle(), "");
    EXPECT_FALSE(expedido == domicilio);
    EXPECT_EQ(expedido.ClassInfo(), &TXMLT_Ubicacion::Info);
    EXPECT_EQ(domicilio.ClassInfo(), &TXMLT_Ubicacion::Info);
    EXPECT_EQ(c.Get_Emisor().Get_DomicilioFiscal().ClassInfo(), &TXMLT_UbicacionFiscal::Info);

    TXMLComprobante_Conceptos_Concepto k = c.Get_Conceptos().Add();
    TXMLT_InformacionAduaneraList own = k.Get_InformacionAduanera();
    own.Add();
    k.Get_Parte().Add().Add();
    EXPECT_EQ(own.Get_Item(0).ClassInfo(), &TXMLT_InformacionAduanera::Info);
    EXPECT_EQ(k.Get_Parte().Get_Item(0).Get_InformacionAduanera(0).ClassInfo(), &TXMLT_InformacionAduanera::Info);
    EXPECT_EQ(own.Count(), 1);  // the part's entries are not the concept's
}

TEST(PatternShapes, Int32Attribute)
{
    TXMLDocument doc;
    TXMLComprobante c = GetPrueba3x(doc);
    c.Set_NumParcialidad(2);
    EXPECT_EQ(c.Attribute("NumParcialidad"), "2");
    EXPECT_EQ(c.Get_NumParcialidad(), 2);
    c.SetAttribute("NumParcialidad", "-2147483648");
    EXPECT_EQ(c.Get_NumParcialidad(), std::numeric_limits<qint32>::min());
    // One above the largest qint32, 2147483647: the getter answers nullopt and does not wrap to a
    // negative number. The smallest value, -2147483648, is still read.
    c.SetAttribute("NumParcialidad", "2147483648");
    EXPECT_EQ(c.Get_NumParcialidad(), std::nullopt);
}

// Registrations accumulate on a document in call order and the first whose tag matches the root
// (by qualified or local name, in its namespace) decides its class: one document, one module.
TEST(PatternShapes, FirstMatchingRootRegistrationDecides)
{
    // Both modules accept this prefixed root, so the order of the calls alone decides: cfdv33 goes
    // first on a and second on b.
    const QByteArray prefixed = "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\" Version=\"3.3\"/>";
    TXMLDocument a;
    a.LoadFromXML(prefixed);
    EXPECT_EQ(cfdv33::GetComprobante33(a).Get_Version(), "3.3");
    EXPECT_THROW(GetPrueba3x(a), XmlCastError);
    // The refused call in between leaves the first binding usable.
    EXPECT_EQ(cfdv33::GetComprobante33(a).Get_Version(), "3.3");

    TXMLDocument b;
    b.LoadFromXML(prefixed);
    // The result is not needed; the call registers its root class and so shuts out cfdv33 for this
    // document.
    GetPrueba3x(b);
    EXPECT_THROW(cfdv33::GetComprobante33(b), XmlCastError);

    // "cfdi:Comprobante" matches a root of that qualified name only.
    const QByteArray unprefixed = "<Comprobante xmlns=\"http://www.sat.gob.mx/cfd/3\"/>";
    TXMLDocument d;
    d.LoadFromXML(unprefixed);
    EXPECT_THROW(GetPrueba3x(d), XmlCastError);
    EXPECT_EQ(d.XML(), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + unprefixed);
}

TEST(PatternShapes, RootThatIsACollection)
{
    using namespace prueba_pagos;
    // The root holds the payments itself, so Add, Count and Get_Pago are called on it directly,
    // next to its Version attribute.
    TXMLDocument doc;
    TXMLPagos pagos = GetPruebaPagos(doc);
    pagos.Set_Version("1.0");
    EXPECT_EQ(pagos.Count(), 0);
    TXMLPagos_Pago pago = pagos.Add();
    pago.Set_FechaPago("2024-01-31T12:00:00");
    TXMLPagos_Pago_DoctoRelacionado docto = pago.Get_DoctoRelacionado().Add();
    docto.Set_NumParcialidad(1);
    pago.Get_Impuestos().Add();
    // Added after Impuestos and kept there in the text; the list skips over Impuestos and counts
    // 2.
    pago.Get_DoctoRelacionado().Add();
    // An empty payment still counts and is written as an element with its own namespace
    // declaration.
    pagos.Add();
    EXPECT_EQ(pagos.Count(), 2);
    EXPECT_EQ(pagos.Get_Pago(0).Get_DoctoRelacionado().Count(), 2);
    EXPECT_EQ(pagos.Get_Pago(0).Get_Impuestos().Count(), 1);
    EXPECT_THROW(pagos.Get_Pago(2), XmlIndexError);
    EXPECT_EQ(doc.XML(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                         "<pago10:Pagos xmlns:pago10=\"http://www.sat.gob.mx/Pagos\" Version=\"1.0\">"
                         "<Pago xmlns=\"http://www.sat.gob.mx/Pagos\" FechaPago=\"2024-01-31T12:00:00\">"
                         "<DoctoRelacionado NumParcialidad=\"1\"/><Impuestos/><DoctoRelacionado/></Pago>"
                         "<Pago xmlns=\"http://www.sat.gob.mx/Pagos\"/></pago10:Pagos>");

    // The root's table joins attribute access and collection calls, with the getters ahead of
    // Set_Version, Add and Insert.
    QStringList operations;
    for (int i = 0; i < TXMLPagos::Info.operationCount; ++i)
        operations << TXMLPagos::Info.operations[i].name;
    EXPECT_EQ(operations, QStringList({"Get_Version", "Get_Pago", "Set_Version", "Add", "Insert"}));

    // Payments with the pago10 prefix are counted like the unprefixed ones that Add writes, and
    // asking for the root again on the same document binds it again without error.
    TXMLDocument stamped;
    stamped.LoadFromXML("<pago10:Pagos xmlns:pago10=\"http://www.sat.gob.mx/Pagos\" Version=\"1.0\">"
                        "<pago10:Pago FechaPago=\"A\"/><pago10:Pago FechaPago=\"B\"/></pago10:Pagos>");
    EXPECT_EQ(GetPruebaPagos(stamped).Count(), 2);
    EXPECT_EQ(GetPruebaPagos(stamped).Get_Pago(1).Get_FechaPago(), "B");

    TXMLDocument unprefixed;
    // The namespace is right but the prefix is missing, and the root is bound under its qualified
    // name.
    unprefixed.LoadFromXML("<Pagos xmlns=\"http://www.sat.gob.mx/Pagos\"/>");
    EXPECT_THROW(GetPruebaPagos(unprefixed), XmlCastError);
}
