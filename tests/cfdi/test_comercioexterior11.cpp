/*
 * Checks the Comercio Exterior 1.1 bindings in both directions: building a complement from an
 * empty document to an exact text, and reading a stored, prefixed one back without altering it.
 * GetComercioExterior11 supplies the root, getters reach or create single children, and Add
 * appends to the repeating ones. Attributes and children appear in the order they are first set or
 * touched, so the sequence of calls in a test is part of its expected result.
 */
#include "cfdi/records/comercioexterior11.h"
#include <gtest/gtest.h>

using namespace ComercioExterior11;

namespace {

// A template because Emisor, Receptor and Destinatario each have their own Domicilio class with
// the same setters and, in this file, no shared base to name. The handle is taken by value, yet
// writes reach the document since it refers to a node there.
template <class Domicilio>
void fillDomicilio(Domicilio d, const QString& calle, const QString& pais, const QString& cp)
{
    d.Set_Calle(calle);
    // Estado follows from the country: "MEX" gives JAL and any other code gives TX. The four calls
    // also fix the attribute order Calle, Estado, Pais, CodigoPostal.
    d.Set_Estado(pais == "MEX" ? "JAL" : "TX");
    d.Set_Pais(pais);
    d.Set_CodigoPostal(cp);
}

}  // namespace

// Built in the order the export invoice's service fills it: root attributes, Emisor, Receptor,
// recipients, goods; attributes in set order, no prefix, the namespace the root's default.
TEST(ComercioExterior11, BuiltComplementIsTheExactText)
{
    TXMLDocument doc;
    TXMLComercioExterior cce = GetComercioExterior11(doc);
    cce.Set_Version("1.1");
    cce.Set_MotivoTraslado("02");
    // Passed as an integer and written as "0"; zero is a real value and must not be dropped as if
    // it were unset.
    cce.Set_CertificadoOrigen(0);
    cce.Set_ClaveDePedimento("A1");
    cce.Set_Incoterm("FOB");
    cce.Set_Subdivision(1);
    cce.Set_TipoCambioUSD("17.2500");
    cce.Set_TipoOperacion("2");
    cce.Set_TotalUSD("100.00");

    TXMLComercioExterior_Emisor emisor = cce.Get_Emisor();
    emisor.Set_Curp("VAAM130719HJCZRR08");
    fillDomicilio(emisor.Get_Domicilio(), "Hidalgo", "MEX", "44100");
    TXMLComercioExterior_Receptor receptor = cce.Get_Receptor();
    receptor.Set_NumRegIdTrib("123456789");
    fillDomicilio(receptor.Get_Domicilio(), "Main St", "USA", "78701");

    // Destinatario repeats directly under the root, so Add on the collection gives a recipient,
    // and Add on the recipient gives one of its addresses.
    TXMLComercioExterior_Destinatario destinatario = cce.Get_Destinatario().Add();
    destinatario.Set_Nombre("Almacenes del Sur");
    fillDomicilio(destinatario.Add(), "First St", "USA", "78702");
    fillDomicilio(destinatario.Add(), "Second St", "USA", "78703");

    // Mercancias, by contrast, is a single wrapper element. Its Add creates a Mercancia, whose own
    // Add creates a DescripcionesEspecificas.
    TXMLComercioExterior_Mercancias_Mercancia mercancia = cce.Get_Mercancias().Add();
    mercancia.Set_NoIdentificacion("P-01");
    mercancia.Set_FraccionArancelaria("8471300100");
    mercancia.Set_ValorDolares("100.00");
    mercancia.Add().Set_Marca("Acme");
    TXMLComercioExterior_Mercancias_Mercancia_DescripcionesEspecificas segunda = mercancia.Add();
    segunda.Set_Marca("Acme");
    segunda.Set_Modelo("X2");

    EXPECT_EQ(doc.XML(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
              "<ComercioExterior xmlns=\"http://www.sat.gob.mx/ComercioExterior11\" Version=\"1.1\""
              " MotivoTraslado=\"02\" CertificadoOrigen=\"0\" ClaveDePedimento=\"A1\" Incoterm=\"FOB\""
              " Subdivision=\"1\" TipoCambioUSD=\"17.2500\" TipoOperacion=\"2\" TotalUSD=\"100.00\">"
              "<Emisor Curp=\"VAAM130719HJCZRR08\">"
              "<Domicilio Calle=\"Hidalgo\" Estado=\"JAL\" Pais=\"MEX\" CodigoPostal=\"44100\"/></Emisor>"
              "<Receptor NumRegIdTrib=\"123456789\">"
              "<Domicilio Calle=\"Main St\" Estado=\"TX\" Pais=\"USA\" CodigoPostal=\"78701\"/></Receptor>"
              "<Destinatario Nombre=\"Almacenes del Sur\">"
              "<Domicilio Calle=\"First St\" Estado=\"TX\" Pais=\"USA\" CodigoPostal=\"78702\"/>"
              "<Domicilio Calle=\"Second St\" Estado=\"TX\" Pais=\"USA\" CodigoPostal=\"78703\"/></Destinatario>"
              "<Mercancias><Mercancia NoIdentificacion=\"P-01\" FraccionArancelaria=\"8471300100\""
              " ValorDolares=\"100.00\"><DescripcionesEspecificas Marca=\"Acme\"/>"
              "<DescripcionesEspecificas Marca=\"Acme\" Modelo=\"X2\"/></Mercancia></Mercancias>"
              "</ComercioExterior>");

    // The collections with attributes: counts see items only, attributes are untouched.
    EXPECT_EQ(mercancia.Count(), 2);
    EXPECT_EQ(mercancia.Get_NoIdentificacion(), "P-01");
    EXPECT_EQ(mercancia.Get_DescripcionesEspecificas(1).Get_Modelo(), "X2");
    EXPECT_EQ(destinatario.Count(), 2);
    // One recipient with two addresses: the outer collection counts 1 while the recipient itself
    // counts 2.
    EXPECT_EQ(cce.Get_Destinatario().Count(), 1);
    EXPECT_EQ(cce.Get_Destinatario().Get_Item(0).Get_Domicilio(1).Get_Calle(), "Second St");
    EXPECT_EQ(cce.Get_CertificadoOrigen(), 0);
    EXPECT_EQ(cce.Get_Subdivision(), 1);
}

TEST(ComercioExterior11, OrderAddressesAndTypedValues)
{
    TXMLDocument doc;
    TXMLComercioExterior cce = GetComercioExterior11(doc);
    // These two getters are called only for their side effect of creating the elements, Emisor
    // first.
    cce.Get_Emisor();
    cce.Get_Receptor();
    cce.Get_Propietario().Add().Set_NumRegIdTrib("987");
    // Children stand in creation order: Emisor at 0, Receptor at 1, Propietario at 2. Touching
    // them in another order would move them.
    EXPECT_EQ(cce.ChildNode(1).NodeName(), "Receptor");
    EXPECT_EQ(cce.ChildNode(2).NodeName(), "Propietario");
    EXPECT_EQ(cce.Get_Propietario().Count(), 1);

    // Each parent has its own address element and class.
    cce.Get_Receptor().Get_Domicilio().Set_Calle("Main St");
    // The receiver's address already has a street at this point. This call must create a separate
    // element under Emisor, not find the receiver's by its equal name.
    TXMLComercioExterior_Emisor_Domicilio propio = cce.Get_Emisor().Get_Domicilio();
    EXPECT_EQ(propio.Get_Calle(), "");
    // Equality compares the nodes behind the handles, so two Domicilio elements with different
    // parents are different.
    EXPECT_FALSE(propio == cce.Get_Receptor().Get_Domicilio());
    EXPECT_EQ(propio.ParentNode().NodeName(), "Emisor");
    EXPECT_EQ(cce.Get_Receptor().Get_Domicilio().Get_Calle(), "Main St");

    // Reading an absent integer gives no value and leaves no empty attribute behind.
    EXPECT_EQ(cce.Get_CertificadoOrigen(), std::nullopt);
    EXPECT_EQ(cce.Get_Subdivision(), std::nullopt);
    EXPECT_FALSE(cce.HasAttribute("CertificadoOrigen"));
    EXPECT_FALSE(cce.HasAttribute("Subdivision"));
}

TEST(ComercioExterior11, PrefixedComplementBindsByLocalNames)
{
    // Serves as input and as expected output, so the Get_ calls below touch only elements that are
    // present in it.
    const QByteArray stored =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<cce11:ComercioExterior xmlns:cce11=\"http://www.sat.gob.mx/ComercioExterior11\" Version=\"1.1\""
        " TipoOperacion=\"2\" CertificadoOrigen=\"1\" Subdivision=\"0\">"
        "<cce11:Emisor><cce11:Domicilio Calle=\"Hidalgo\" Estado=\"JAL\" Pais=\"MEX\" CodigoPostal=\"44100\"/>"
        "</cce11:Emisor><cce11:Receptor NumRegIdTrib=\"123\"/>"
        "<cce11:Mercancias><cce11:Mercancia NoIdentificacion=\"P-01\" ValorDolares=\"5.00\"/>"
        "<cce11:Mercancia NoIdentificacion=\"P-02\" ValorDolares=\"7.00\"/></cce11:Mercancias>"
        "</cce11:ComercioExterior>";
    TXMLDocument doc;
    doc.LoadFromXML(stored);
    TXMLComercioExterior cce = GetComercioExterior11(doc);
    EXPECT_EQ(cce.Get_CertificadoOrigen(), 1);
    // A stored "0" reads as 0, not as nullopt, so a caller can tell it from a missing attribute.
    EXPECT_EQ(cce.Get_Subdivision(), 0);
    EXPECT_EQ(cce.Get_Emisor().Get_Domicilio().Get_Calle(), "Hidalgo");
    EXPECT_EQ(cce.Get_Receptor().Get_NumRegIdTrib(), "123");
    EXPECT_EQ(cce.Get_Mercancias().Count(), 2);
    EXPECT_EQ(cce.Get_Mercancias().Get_Mercancia(1).Get_ValorDolares(), "7.00");
    // Writing back keeps the cce11 prefix on each element; binding by local name and namespace
    // must not rewrite names.
    EXPECT_EQ(doc.XML(), stored);
}
