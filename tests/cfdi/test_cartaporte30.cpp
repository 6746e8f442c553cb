/*
 * Exercises the typed classes over the Carta Porte 3.0 XML, both building a complement from
 * nothing and reading a stamped one. GetCartaPorte30 binds the root of a TXMLDocument, and the
 * objects reached from it are handles on that same document, so a value set through one of them
 * shows in doc.XML(). Get_ on a single child creates it when absent, whereas Find_ only looks.
 * Because elements and attributes land in the order they are first reached or set, the order of
 * calls in these tests is part of what they check.
 */
#include "cfdi/records/cartaporte30.h"
#include <gtest/gtest.h>

using namespace CartaPorte30;

namespace {

// Expected at the start of a built document, although the test never asks for a declaration.
const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// The list is taken by value, but it is a handle: the location is added to the caller's document.
// The location is returned so that the caller can set further attributes, which then follow the
// date in the text.
TXMLCartaPorte_Ubicaciones_Ubicacion addUbicacion(TXMLCartaPorte_Ubicaciones ubicaciones, const QString& tipo,
                                                  const QString& id, const QString& fecha, const QString& estado,
                                                  const QString& cp)
{
    TXMLCartaPorte_Ubicaciones_Ubicacion u = ubicaciones.Add();
    u.Set_TipoUbicacion(tipo);
    u.Set_IDUbicacion(id);
    u.Set_RFCRemitenteDestinatario("EKU9003173C9");
    u.Set_FechaHoraSalidaLlegada(fecha);
    // Reaching the address creates its element inside the location. Attributes set on the location
    // later still go into its own start tag, not after this child.
    TXMLCartaPorte_Ubicaciones_Ubicacion_Domicilio d = u.Get_Domicilio();
    d.Set_Calle("Av. Juárez");
    d.Set_Municipio("039");
    d.Set_Estado(estado);
    d.Set_Pais("MEX");
    d.Set_CodigoPostal(cp);
    return u;
}

// A stamped transfer's complement: "cartaporte30:" prefixes and line breaks between elements.
const QByteArray kStamped =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<cartaporte30:CartaPorte xmlns:cartaporte30=\"http://www.sat.gob.mx/CartaPorte30\" Version=\"3.0\""
    " IdCCP=\"CCC5B1D0-1A2B-4C3D-8E4F-5A6B7C8D9E0F\" TranspInternac=\"No\" TotalDistRec=\"80\">\r\n"
    "  <cartaporte30:Ubicaciones>\r\n"
    "    <cartaporte30:Ubicacion TipoUbicacion=\"Origen\" RFCRemitenteDestinatario=\"EKU9003173C9\""
    " FechaHoraSalidaLlegada=\"2024-03-01T08:00:00\"/>\r\n"
    "    <cartaporte30:Ubicacion TipoUbicacion=\"Destino\" RFCRemitenteDestinatario=\"EKU9003173C9\""
    " FechaHoraSalidaLlegada=\"2024-03-01T12:00:00\" DistanciaRecorrida=\"80\"/>\r\n"
    "  </cartaporte30:Ubicaciones>\r\n"
    "  <cartaporte30:Mercancias PesoBrutoTotal=\"40.000\" UnidadPeso=\"KGM\" NumTotalMercancias=\"2\">\r\n"
    "    <cartaporte30:Mercancia BienesTransp=\"50202306\" Descripcion=\"Refresco\" Cantidad=\"24\""
    " ClaveUnidad=\"H87\" PesoEnKg=\"30.000\"/>\r\n"
    "    <cartaporte30:Mercancia BienesTransp=\"50181900\" Descripcion=\"Pan\" Cantidad=\"10\""
    " ClaveUnidad=\"H87\" PesoEnKg=\"10.000\"/>\r\n"
    "    <cartaporte30:Autotransporte PermSCT=\"TPAF01\" NumPermisoSCT=\"0X2XTXZ0X5X0X3X2X1X0\">\r\n"
    "      <cartaporte30:IdentificacionVehicular ConfigVehicular=\"C2\" PesoBrutoVehicular=\"8.5\""
    " PlacaVM=\"ABC1234\" AnioModeloVM=\"2020\"/>\r\n"
    "      <cartaporte30:Seguros AseguraRespCivil=\"Seguros del Norte\" PolizaRespCivil=\"POL-77\"/>\r\n"
    "    </cartaporte30:Autotransporte>\r\n"
    "  </cartaporte30:Mercancias>\r\n"
    "  <cartaporte30:FiguraTransporte>\r\n"
    "    <cartaporte30:TiposFigura TipoFigura=\"01\" RFCFigura=\"VAAM130719H60\" NumLicencia=\"A123\""
    " NombreFigura=\"Mario Vázquez\"/>\r\n"
    "  </cartaporte30:FiguraTransporte>\r\n"
    "</cartaporte30:CartaPorte>\r\n";

}  // namespace

// Built in the order the program fills a transfer's complement; each attribute lands in the
// order it was set, and the document has no prefix and one default namespace on its root.
TEST(CartaPorte30, BuiltComplementIsTheExactText)
{
    TXMLDocument doc;
    // The document is still empty, so binding it creates the CartaPorte root with its default
    // namespace.
    TXMLCartaPorte cp = GetCartaPorte30(doc);
    cp.Set_Version("3.0");
    cp.Set_TranspInternac("No");
    cp.Set_TotalDistRec("125.50");
    // Set last, so it is written last in the root tag; the stamped sample has it right after
    // Version.
    cp.Set_IdCCP("CCC5B1D0-1A2B-4C3D-8E4F-5A6B7C8D9E0F");

    TXMLCartaPorte_Ubicaciones ubicaciones = cp.Get_Ubicaciones();
    addUbicacion(ubicaciones, "Origen", "OR000001", "2024-03-01T08:00:00", "JAL", "44100");
    // Only the destination carries a distance. It is set after the helper has returned and so
    // becomes the last attribute of that location.
    addUbicacion(ubicaciones, "Destino", "DE000002", "2024-03-01T12:00:00", "COL", "28000")
        .Set_DistanciaRecorrida("125.50");

    TXMLCartaPorte_Mercancias mercancias = cp.Get_Mercancias();
    // Weights are passed as text so that their zeros survive: 31.500 is written as given. It is
    // the sum of the two goods' PesoEnKg, 1.500 + 30.000.
    mercancias.Set_PesoBrutoTotal("31.500");
    mercancias.Set_UnidadPeso("KGM");
    mercancias.Set_PesoNetoTotal("30.000");
    // An integer setter, unlike the weights; the attribute is written as "2". Nothing here derives
    // it from the goods, so it has to be kept equal to the number added below.
    mercancias.Set_NumTotalMercancias(2);
    // Get_Mercancia gives the list of goods, not one of them. Its Add appends a Mercancia directly
    // under Mercancias, with no list element in between.
    TXMLCartaPorte_Mercancias_Mercancia primera = mercancias.Get_Mercancia().Add();
    primera.Set_BienesTransp("50202306");
    primera.Set_Descripcion("Refresco");
    primera.Set_Cantidad("12");
    primera.Set_ClaveUnidad("H87");
    primera.Set_PesoEnKg("1.500");
    TXMLCartaPorte_Mercancias_Mercancia_CantidadTransporta cantidad = primera.Get_CantidadTransporta().Add();
    cantidad.Set_Cantidad("12");
    // Origin and destination refer to the IDUbicacion values given to the two locations above.
    cantidad.Set_IDOrigen("OR000001");
    cantidad.Set_IDDestino("DE000002");
    // Reached after CantidadTransporta and therefore written after it inside the good.
    TXMLCartaPorte_Mercancias_Mercancia_DetalleMercancia detalle = primera.Get_DetalleMercancia();
    detalle.Set_UnidadPesoMerc("KGM");
    detalle.Set_PesoBruto("1.500");
    detalle.Set_PesoNeto("1.400");
    detalle.Set_PesoTara("0.100");
    detalle.Set_NumPiezas(12);
    // A second request for the list works on the same elements, so this good follows the first
    // one.
    TXMLCartaPorte_Mercancias_Mercancia segunda = mercancias.Get_Mercancia().Add();
    segunda.Set_BienesTransp("50181900");
    segunda.Set_Descripcion("Pan");
    segunda.Set_Cantidad("10");
    segunda.Set_ClaveUnidad("H87");
    segunda.Set_PesoEnKg("30.000");

    // Reached once the goods are in place, which puts the transport after both of them in the
    // text.
    TXMLCartaPorte_Mercancias_Autotransporte auto_ = mercancias.Get_Autotransporte();
    auto_.Set_PermSCT("TPAF01");
    auto_.Set_NumPermisoSCT("0X2XTXZ0X5X0X3X2X1X0");
    TXMLCartaPorte_Mercancias_Autotransporte_IdentificacionVehicular vehiculo = auto_.Get_IdentificacionVehicular();
    vehiculo.Set_ConfigVehicular("C2");
    vehiculo.Set_PlacaVM("ABC1234");
    vehiculo.Set_AnioModeloVM(2019);
    vehiculo.Set_PesoBrutoVehicular("8.5");
    TXMLCartaPorte_Mercancias_Autotransporte_Seguros seguros = auto_.Get_Seguros();
    seguros.Set_AseguraRespCivil("Seguros del Norte");
    seguros.Set_PolizaRespCivil("POL-77");

    // Here Add on FiguraTransporte itself makes a TiposFigura child, the same pattern as Add on
    // Ubicaciones.
    TXMLCartaPorte_FiguraTransporte_TiposFigura figura = cp.Get_FiguraTransporte().Add();
    figura.Set_TipoFigura("01");
    figura.Set_RFCFigura("VAAM130719H60");
    figura.Set_NumLicencia("A123");
    figura.Set_NombreFigura("Mario Vázquez");

    // The whole document on one line, byte for byte. A change in attribute order, a repeated
    // namespace or an added line break would make the comparison fail, even where an XML reader
    // would see no difference.
    const QByteArray expected =
        kDeclaration
        + "<CartaPorte xmlns=\"http://www.sat.gob.mx/CartaPorte30\" Version=\"3.0\" TranspInternac=\"No\""
          " TotalDistRec=\"125.50\" IdCCP=\"CCC5B1D0-1A2B-4C3D-8E4F-5A6B7C8D9E0F\">"
          "<Ubicaciones>"
          "<Ubicacion TipoUbicacion=\"Origen\" IDUbicacion=\"OR000001\" RFCRemitenteDestinatario=\"EKU9003173C9\""
          " FechaHoraSalidaLlegada=\"2024-03-01T08:00:00\">"
          "<Domicilio Calle=\"Av. Juárez\" Municipio=\"039\" Estado=\"JAL\" Pais=\"MEX\" CodigoPostal=\"44100\"/>"
          "</Ubicacion>"
          "<Ubicacion TipoUbicacion=\"Destino\" IDUbicacion=\"DE000002\" RFCRemitenteDestinatario=\"EKU9003173C9\""
          " FechaHoraSalidaLlegada=\"2024-03-01T12:00:00\" DistanciaRecorrida=\"125.50\">"
          "<Domicilio Calle=\"Av. Juárez\" Municipio=\"039\" Estado=\"COL\" Pais=\"MEX\" CodigoPostal=\"28000\"/>"
          "</Ubicacion>"
          "</Ubicaciones>"
          "<Mercancias PesoBrutoTotal=\"31.500\" UnidadPeso=\"KGM\" PesoNetoTotal=\"30.000\" NumTotalMercancias=\"2\">"
          "<Mercancia BienesTransp=\"50202306\" Descripcion=\"Refresco\" Cantidad=\"12\" ClaveUnidad=\"H87\""
          " PesoEnKg=\"1.500\">"
          "<CantidadTransporta Cantidad=\"12\" IDOrigen=\"OR000001\" IDDestino=\"DE000002\"/>"
          "<DetalleMercancia UnidadPesoMerc=\"KGM\" PesoBruto=\"1.500\" PesoNeto=\"1.400\" PesoTara=\"0.100\""
          " NumPiezas=\"12\"/>"
          "</Mercancia>"
          "<Mercancia BienesTransp=\"50181900\" Descripcion=\"Pan\" Cantidad=\"10\" ClaveUnidad=\"H87\""
          " PesoEnKg=\"30.000\"/>"
          "<Autotransporte PermSCT=\"TPAF01\" NumPermisoSCT=\"0X2XTXZ0X5X0X3X2X1X0\">"
          "<IdentificacionVehicular ConfigVehicular=\"C2\" PlacaVM=\"ABC1234\" AnioModeloVM=\"2019\""
          " PesoBrutoVehicular=\"8.5\"/>"
          "<Seguros AseguraRespCivil=\"Seguros del Norte\" PolizaRespCivil=\"POL-77\"/>"
          "</Autotransporte>"
          "</Mercancias>"
          "<FiguraTransporte>"
          "<TiposFigura TipoFigura=\"01\" RFCFigura=\"VAAM130719H60\" NumLicencia=\"A123\" NombreFigura=\"Mario Vázquez\"/>"
          "</FiguraTransporte>"
          "</CartaPorte>";
    EXPECT_EQ(doc.XML(), expected);

    // Read back as text: no number is converted or reformatted.
    EXPECT_EQ(cp.Get_TotalDistRec(), "125.50");
    EXPECT_EQ(mercancias.Get_Mercancia().Get_Item(0).Get_PesoEnKg(), "1.500");
    EXPECT_EQ(mercancias.Get_NumTotalMercancias(), 2);
    // Binding the document again finds the existing root: the two handles compare equal, and the
    // next check shows that neither this nor the reads above altered the text.
    EXPECT_TRUE(GetCartaPorte30(doc) == cp);
    EXPECT_EQ(doc.XML(), expected);
}

// The binding keeps the order in which elements are first reached, never the schema's.
TEST(CartaPorte30, ElementsLandInTheOrderReached)
{
    TXMLDocument doc;
    TXMLCartaPorte cp = GetCartaPorte30(doc);
    // Reached before the locations on purpose; the check on the root's first child further down
    // depends on it.
    TXMLCartaPorte_Mercancias mercancias = cp.Get_Mercancias();

    TXMLCartaPorte_Mercancias_Autotransporte auto_ = mercancias.Get_Autotransporte();
    // The chained call creates Seguros just to set the policy, which fixes its place ahead of the
    // vehicle.
    auto_.Get_Seguros().Set_PolizaRespCivil("P1");
    auto_.Get_IdentificacionVehicular().Set_PlacaVM("ABC1234");
    EXPECT_EQ(auto_.ChildNode(0).NodeName(), "Seguros");
    EXPECT_EQ(auto_.ChildNode(1).NodeName(), "IdentificacionVehicular");

    // A good added after the road transport was reached lands after it; the list counts goods only.
    mercancias.Get_Mercancia().Add().Set_BienesTransp("1");
    EXPECT_EQ(mercancias.ChildNode(0).NodeName(), "Autotransporte");
    EXPECT_EQ(mercancias.ChildNode(1).NodeName(), "Mercancia");
    // Mercancias has two children at this point, but the road transport is not a good and is left
    // out of the count.
    EXPECT_EQ(mercancias.Get_Mercancia().Count(), 1);

    TXMLCartaPorte_Ubicaciones ubicaciones = cp.Get_Ubicaciones();
    ubicaciones.Add().Set_TipoUbicacion("Origen");
    ubicaciones.Add().Set_TipoUbicacion("Destino");
    // Insert shifts the others along: Primera takes index 0, Origen moves to 1 and Destino to 2.
    ubicaciones.Insert(0).Set_TipoUbicacion("Primera");
    EXPECT_EQ(ubicaciones.Count(), 3);
    EXPECT_EQ(ubicaciones.Get_Ubicacion(0).Get_TipoUbicacion(), "Primera");
    EXPECT_EQ(ubicaciones.Get_Ubicacion(2).Get_TipoUbicacion(), "Destino");
    // Index 3 equals the count, the first one out of range. Access by index throws and does not
    // create the missing location.
    EXPECT_THROW(ubicaciones.Get_Ubicacion(3), XmlIndexError);
    // Mercancias was reached first, so it stays before the locations.
    EXPECT_EQ(cp.ChildNode(0).NodeName(), "Mercancias");

    // A transport part added after the figure's address lands after it; the list ignores the address.
    TXMLCartaPorte_FiguraTransporte_TiposFigura figura = cp.Get_FiguraTransporte().Add();
    figura.Get_Domicilio().Set_Estado("JAL");
    figura.Get_PartesTransporte().Add().Set_ParteTransporte("PT01");
    EXPECT_EQ(figura.ChildNode(0).NodeName(), "Domicilio");
    EXPECT_EQ(figura.ChildNode(1).NodeName(), "PartesTransporte");
    // The figure has two children, Domicilio and PartesTransporte, and the list counts the second
    // alone. Index 0 in the list is therefore index 1 among the child nodes.
    EXPECT_EQ(figura.Get_PartesTransporte().Count(), 1);
    EXPECT_EQ(figura.Get_PartesTransporte().Get_Item(0).Get_ParteTransporte(), "PT01");

    // The two addresses are two classes: neither is taken as the other.
    EXPECT_THROW(xml_cast<TXMLCartaPorte_FiguraTransporte_TiposFigura_Domicilio>(
                     ubicaciones.Get_Ubicacion(0).Get_Domicilio()),
                 XmlCastError);
    EXPECT_THROW(xml_cast<TXMLCartaPorte_Ubicaciones_Ubicacion_Domicilio>(figura.Get_Domicilio()), XmlCastError);
    // The counterpart of the two refusals: both elements are named Domicilio, yet the cast to the
    // figure's own address class must succeed. The class decides here, not the element name.
    EXPECT_NO_THROW(xml_cast<TXMLCartaPorte_FiguraTransporte_TiposFigura_Domicilio>(figura.Get_Domicilio()));
}

// Covers the shapes that differ between transport modes: what hangs directly under the transport,
// what sits in a container element, and how an absent mode is probed. The modes share one
// Mercancias, which the binding allows.
TEST(CartaPorte30, RailMaritimeAndAirShapes)
{
    TXMLDocument doc;
    TXMLCartaPorte_Mercancias mercancias = GetCartaPorte30(doc).Get_Mercancias();

    // Rail: a car added after the rights of way lands after them; each list counts its own.
    TXMLCartaPorte_Mercancias_TransporteFerroviario tren = mercancias.Get_TransporteFerroviario();
    tren.Get_DerechosDePaso().Add().Set_TipoDerechoDePaso("CDP001");
    tren.Get_DerechosDePaso().Add().Set_TipoDerechoDePaso("CDP002");
    TXMLCartaPorte_Mercancias_TransporteFerroviario_Carro carro = tren.Get_Carro().Add();
    carro.Set_TipoCarro("TC01");
    // A car is itself the list of its containers, so Add on it makes a Contenedor.
    TXMLCartaPorte_Mercancias_TransporteFerroviario_Carro_Contenedor enCarro = carro.Add();
    enCarro.Set_TipoContenedor("TC01");
    enCarro.Set_PesoContenedorVacio("2.5");
    enCarro.Set_PesoNetoMercancia("20");
    // Index 2 because the two rights of way already hold 0 and 1.
    EXPECT_EQ(tren.ChildNode(2).NodeName(), "Carro");
    EXPECT_EQ(tren.Get_DerechosDePaso().Count(), 2);
    EXPECT_EQ(tren.Get_Carro().Count(), 1);
    EXPECT_EQ(carro.Count(), 1);
    // This check also adds a second, empty car. Its count of 0 shows that containers are counted
    // per car and not over the whole train; the next check still finds the first car at index 0.
    EXPECT_EQ(tren.Get_Carro().Add().Count(), 0);
    EXPECT_EQ(tren.Get_Carro().Get_Item(0).Get_Contenedor(0).Get_PesoNetoMercancia(), "20");
    // Info belongs to the class, not to an element, so this is the number of attributes the rail
    // container declares. The maritime container below is a separate class and declares 6.
    EXPECT_EQ(TXMLCartaPorte_Mercancias_TransporteFerroviario_Carro_Contenedor::Info.attributeCount, 3);

    // Maritime: six attributes on a container, the trailers under the transport itself.
    TXMLCartaPorte_Mercancias_TransporteMaritimo barco = mercancias.Get_TransporteMaritimo();
    TXMLCartaPorte_Mercancias_TransporteMaritimo_Contenedor contenedor = barco.Get_Contenedor().Add();
    contenedor.Set_TipoContenedor("CM001");
    contenedor.Set_FechaCertificacionCCP("2024-03-01T08:00:00");
    // Trailers have an element of their own, RemolquesCCP, unlike the containers, which hang
    // directly under the transport.
    barco.Get_RemolquesCCP().Add().Set_PlacaCCP("XYZ987");
    barco.Set_AnioEmbarcacion(2005);
    EXPECT_EQ(TXMLCartaPorte_Mercancias_TransporteMaritimo_Contenedor::Info.attributeCount, 6);
    EXPECT_EQ(barco.ChildNode(1).NodeName(), "RemolquesCCP");
    // Confirms that the trailer did not go under the container, which has attributes but no
    // children.
    EXPECT_EQ(contenedor.ChildCount(), 0);
    // The year was set as an integer after the children existed; read through the untyped access
    // it is plain text.
    EXPECT_EQ(barco.Attribute("AnioEmbarcacion"), "2005");
    EXPECT_EQ(barco.Get_RemolquesCCP().Get_RemolqueCCP(0).Get_PlacaCCP(), "XYZ987");

    // Probing a transport mode creates nothing; reaching it does.
    const QByteArray before = doc.XML();
    EXPECT_FALSE(mercancias.Find_TransporteAereo());
    // A handle that found nothing is false when tested, but reading through it is allowed and
    // gives an empty text.
    EXPECT_EQ(mercancias.Find_TransporteAereo().Get_NumeroGuia(), "");
    EXPECT_EQ(doc.XML(), before);
    mercancias.Get_TransporteAereo().Set_NumeroGuia("G1");
    EXPECT_TRUE(mercancias.Find_TransporteAereo());
}

// Typed getters give no value for an absent, empty or non-integer attribute, and reading one
// adds nothing to the element.
TEST(CartaPorte30, TypedAttributesAreReadWithoutWriting)
{
    TXMLDocument doc;
    TXMLCartaPorte_Mercancias mercancias = GetCartaPorte30(doc).Get_Mercancias();
    // The elements are created up front so that the checks below concern missing attributes, not
    // missing elements.
    TXMLCartaPorte_Mercancias_Autotransporte_IdentificacionVehicular vehiculo =
        mercancias.Get_Autotransporte().Get_IdentificacionVehicular();
    TXMLCartaPorte_Mercancias_Mercancia_DetalleMercancia detalle = mercancias.Get_Mercancia().Add().Get_DetalleMercancia();

    // An absent number is no value, not 0, so a caller can tell it from a real zero.
    EXPECT_EQ(vehiculo.Get_AnioModeloVM(), std::nullopt);
    EXPECT_EQ(detalle.Get_NumPiezas(), std::nullopt);
    EXPECT_EQ(mercancias.Get_NumTotalMercancias(), std::nullopt);
    // Looks for the side effect of the reads above: asking for the year must not leave an empty
    // attribute behind.
    EXPECT_FALSE(vehiculo.HasAttribute("AnioModeloVM"));
    EXPECT_FALSE(mercancias.HasAttribute("NumTotalMercancias"));
    // The untyped setter is needed here because the typed one takes an integer and cannot produce
    // an empty or malformed value.
    vehiculo.SetAttribute("AnioModeloVM", "");
    EXPECT_EQ(vehiculo.Get_AnioModeloVM(), std::nullopt);
    // Leading digits are not enough: the trailing letter makes the whole value invalid, and 2019
    // must not come back.
    vehiculo.SetAttribute("AnioModeloVM", "2019a");
    EXPECT_EQ(vehiculo.Get_AnioModeloVM(), std::nullopt);
    // The ordinary round trip, for contrast: 12 goes in as a number, is stored as the text "12"
    // and is read back as 12.
    detalle.Set_NumPiezas(12);
    EXPECT_EQ(detalle.Attribute("NumPiezas"), "12");
    EXPECT_EQ(detalle.Get_NumPiezas(), 12);
}

TEST(CartaPorte30, StampedComplementBindsAndWritesBackUnchanged)
{
    TXMLDocument doc;
    doc.LoadFromXML(kStamped);
    // The root here is written with the cartaporte30: prefix, which a built document does not
    // have; the same binding has to accept both.
    TXMLCartaPorte cp = GetCartaPorte30(doc);
    EXPECT_EQ(cp.Get_IdCCP(), "CCC5B1D0-1A2B-4C3D-8E4F-5A6B7C8D9E0F");
    TXMLCartaPorte_Mercancias mercancias = cp.Get_Mercancias();
    EXPECT_EQ(mercancias.Get_NumTotalMercancias(), 2);
    // The road transport is a third child of Mercancias in the sample and must not be counted as a
    // good.
    EXPECT_EQ(mercancias.Get_Mercancia().Count(), 2);
    EXPECT_EQ(mercancias.Get_Mercancia().Get_Item(1).Get_Descripcion(), "Pan");
    // Get_ is harmless here because both elements exist in the sample; on an absent one it would
    // add an element and break the last comparison.
    EXPECT_EQ(mercancias.Get_Autotransporte().Get_IdentificacionVehicular().Get_PlacaVM(), "ABC1234");
    EXPECT_EQ(mercancias.Get_Autotransporte().Get_IdentificacionVehicular().Get_AnioModeloVM(), 2020);
    EXPECT_EQ(cp.Get_Ubicaciones().Count(), 2);
    EXPECT_EQ(cp.Get_Ubicaciones().Get_Ubicacion(1).Get_DistanciaRecorrida(), "80");
    EXPECT_EQ(cp.Get_FiguraTransporte().Get_TiposFigura(0).Get_NombreFigura(), "Mario Vázquez");
    // Rail is absent from the sample, so it is probed with Find_, which leaves the document as it
    // was.
    EXPECT_FALSE(mercancias.Find_TransporteFerroviario());
    // Compared with the loaded bytes themselves: prefixes, attribute order, indentation and the
    // \r\n line ends must all survive loading and reading.
    EXPECT_EQ(doc.XML(), kStamped);
}
