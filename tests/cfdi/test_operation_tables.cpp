/*
 * Pins the operation tables that the CFDI binding classes expose through their static Info: the
 * names, their order, the kind of some entries and how many there are. The layout checked is
 * attribute getters, child getters, attribute setters in the same order as the getters, and then
 * Add and Insert when the class is a collection; list classes hold Add, Insert and Get_Item. Some
 * tests look up positions by name and others compare slices of the name list or totals, so adding,
 * removing or moving one operation shows up as a shifted position or a changed count.
 */
#include "cfdi/records/cartaporte30.h"
#include "cfdi/records/cfdv32.h"
#include "cfdi/records/cfdv33.h"
#include "cfdi/records/cfdv40.h"
#include "cfdi/records/comercioexterior11.h"
#include "cfdi/records/ine11.h"
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>
#include <iterator>

namespace {

// Returns the names in table order, so comparing the list checks sequence as well as content. Its
// indexes start at 0, one less than what operationPosition gives.
QStringList operationNames(const TXMLClassInfo& info)
{
    QStringList names;
    for (int i = 0; i < info.operationCount; ++i)
        names << QString::fromUtf8(info.operations[i].name);
    return names;
}

}  // namespace

// The positions fix the size of each block: 19 attribute getters at 1 to 19, 8 child getters at 20
// to 27 and 19 setters at 28 to 46, which add up to the 46 operations. A setter therefore sits 27
// places after its getter.
TEST(OperationTables, RootPositionsOfCfdi40)
{
    const TXMLClassInfo& root = cfdv40::TXMLComprobante::Info;
    EXPECT_EQ(root.operationCount, 46);
    EXPECT_EQ(root.operationPosition("Get_Version"), 1);
    EXPECT_EQ(root.operationPosition("Get_Confirmacion"), 19);
    EXPECT_EQ(root.operationPosition("Get_InformacionGlobal"), 20);
    EXPECT_EQ(root.operationPosition("Get_CfdiRelacionados"), 21);
    // The array counts from 0 and operationPosition from 1, so index 20 is the entry at position
    // 21, Get_CfdiRelacionados.
    EXPECT_EQ(root.operations[20].kind, TXMLOperationKind::GetList);
    EXPECT_EQ(root.operationPosition("Get_Addenda"), 27);
    EXPECT_EQ(root.operationPosition("Set_Version"), 28);
    EXPECT_EQ(root.operationPosition("Set_Sello"), 32);
    EXPECT_EQ(root.operationPosition("Set_Confirmacion"), 46);
    // Position 0 is the answer for a name the table does not have, which is why real positions
    // start at 1.
    EXPECT_EQ(root.operationPosition("Find_Emisor"), 0);
}

// Here the blocks are 18 getters, 7 children and 18 setters, 43 in all, so a setter lies 25 places
// after its getter.
TEST(OperationTables, RootPositionsOfCfdi33)
{
    const TXMLClassInfo& root = cfdv33::TXMLComprobante::Info;
    EXPECT_EQ(root.operationCount, 43);
    EXPECT_EQ(root.operationPosition("Get_CfdiRelacionados"), 19);
    // Same child name as in CFDI 4.0 but another kind: a single child in this version, a list in
    // 4.0. The reverse care applies to Get_Complemento, which is a list here.
    EXPECT_EQ(root.operations[18].kind, TXMLOperationKind::GetChild);
    EXPECT_EQ(root.operationPosition("Get_Complemento"), 24);
    EXPECT_EQ(root.operations[23].kind, TXMLOperationKind::GetList);
    EXPECT_EQ(root.operationPosition("Set_Version"), 26);
    EXPECT_EQ(root.operationPosition("Set_Sello"), 30);
}

// Compares complete name lists for small classes and slices for larger ones, covering a collection
// with an attribute, a bare collection, a list class and a class with attributes only.
TEST(OperationTables, CollectionListAndNodeOrder)
{
    // One attribute, so one getter and one setter, with the getter of the repeated item between
    // them and the two collection operations last: five in all.
    EXPECT_EQ(operationNames(cfdv40::TXMLComprobante_CfdiRelacionados::Info),
              QStringList({"Get_TipoRelacion", "Get_CfdiRelacionado", "Set_TipoRelacion", "Add", "Insert"}));
    EXPECT_EQ(operationNames(cfdv40::TXMLComprobante_CfdiRelacionadosList::Info),
              QStringList({"Add", "Insert", "Get_Item"}));
    EXPECT_EQ(operationNames(cfdv40::TXMLComprobante_Conceptos::Info), QStringList({"Get_Concepto", "Add", "Insert"}));
    EXPECT_EQ(operationNames(cfdv40::TXMLComprobante_InformacionGlobal::Info),
              QStringList({"Get_Periodicidad", "Get_Meses", "Get_Anio", "Set_Periodicidad", "Set_Meses", "Set_Anio"}));
    // Attributes follow the getter order, so index 2 is the one read by the third getter,
    // Get_Anio.
    EXPECT_EQ(cfdv40::TXMLComprobante_InformacionGlobal::Info.attributes[2].type, TXMLAttrType::Int16);
    const QStringList parte = operationNames(cfdv40::TXMLComprobante_Conceptos_Concepto_Parte::Info);
    // The slice straddles two block borders: the last of seven attribute getters, the one child
    // getter, and the first setter.
    EXPECT_EQ(parte.mid(6, 3), QStringList({"Get_Importe", "Get_InformacionAduanera", "Set_ClaveProdServ"}));
    // Seven getters, one child and seven setters fill indexes 0 to 14, so the collection
    // operations start at 15 and the total is 17, as the counts test expects.
    EXPECT_EQ(parte.mid(15), QStringList({"Add", "Insert"}));
    // The concept's taxes: transfers before retentions; the document's: retentions first.
    EXPECT_EQ(operationNames(cfdv40::TXMLComprobante_Conceptos_Concepto_Impuestos::Info),
              QStringList({"Get_Traslados", "Get_Retenciones"}));
    // Skips the two attribute getters that come first in this class.
    EXPECT_EQ(operationNames(cfdv40::TXMLComprobante_Impuestos::Info).mid(2, 2),
              QStringList({"Get_Retenciones", "Get_Traslados"}));
}

// Own operation counts of every class with a count the module descriptions fix.
TEST(OperationTables, CountsOfEveryClass)
{
    using namespace cfdv40;
    namespace v33 = cfdv33;
    // A count is twice the number of attributes, plus one per child getter, plus two for Add and
    // Insert in a collection. CfdiRelacionados gives 2 + 1 + 2 = 5 and the document's Impuestos 4
    // + 2 = 6. List classes have 3, and a class with neither attributes nor children has 0.
    const struct {
        // Points at the class's own static table, so nothing is copied and the name is at hand for
        // the failure message.
        const TXMLClassInfo* info;
        int count;
    } cases[] = {
        {&TXMLComprobante_InformacionGlobal::Info, 6},
        {&TXMLComprobante_CfdiRelacionados::Info, 5},
        {&TXMLComprobante_CfdiRelacionadosList::Info, 3},
        {&TXMLComprobante_CfdiRelacionados_CfdiRelacionado::Info, 2},
        {&TXMLComprobante_Emisor::Info, 8},
        {&TXMLComprobante_Receptor::Info, 14},
        {&TXMLComprobante_Conceptos::Info, 3},
        {&TXMLComprobante_Conceptos_Concepto::Info, 26},
        {&TXMLComprobante_Conceptos_Concepto_Impuestos::Info, 2},
        {&TXMLComprobante_Conceptos_Concepto_Impuestos_Traslados::Info, 3},
        {&TXMLComprobante_Conceptos_Concepto_Impuestos_Traslados_Traslado::Info, 10},
        {&TXMLComprobante_Conceptos_Concepto_Impuestos_Retenciones::Info, 3},
        {&TXMLComprobante_Conceptos_Concepto_Impuestos_Retenciones_Retencion::Info, 10},
        {&TXMLComprobante_Conceptos_Concepto_ACuentaTerceros::Info, 8},
        {&TXMLComprobante_Conceptos_Concepto_InformacionAduanera::Info, 2},
        {&TXMLComprobante_Conceptos_Concepto_InformacionAduaneraList::Info, 3},
        {&TXMLComprobante_Conceptos_Concepto_CuentaPredial::Info, 2},
        {&TXMLComprobante_Conceptos_Concepto_CuentaPredialList::Info, 3},
        {&TXMLComprobante_Conceptos_Concepto_ComplementoConcepto::Info, 0},
        {&TXMLComprobante_Conceptos_Concepto_Parte::Info, 17},
        {&TXMLComprobante_Conceptos_Concepto_ParteList::Info, 3},
        {&TXMLComprobante_Conceptos_Concepto_Parte_InformacionAduanera::Info, 2},
        {&TXMLComprobante_Impuestos::Info, 6},
        {&TXMLComprobante_Impuestos_Retenciones::Info, 3},
        {&TXMLComprobante_Impuestos_Retenciones_Retencion::Info, 4},
        {&TXMLComprobante_Impuestos_Traslados::Info, 3},
        {&TXMLComprobante_Impuestos_Traslados_Traslado::Info, 10},
        {&TXMLComprobante_Complemento::Info, 0},
        {&TXMLComprobante_Addenda::Info, 0},
        {&v33::TXMLComprobante_CfdiRelacionados::Info, 5},
        {&v33::TXMLComprobante_CfdiRelacionados_CfdiRelacionado::Info, 2},
        {&v33::TXMLComprobante_Emisor::Info, 6},
        {&v33::TXMLComprobante_Receptor::Info, 10},
        {&v33::TXMLComprobante_Conceptos::Info, 3},
        {&v33::TXMLComprobante_Conceptos_Concepto::Info, 23},
        {&v33::TXMLComprobante_Conceptos_Concepto_Impuestos::Info, 2},
        {&v33::TXMLComprobante_Conceptos_Concepto_Impuestos_Traslados::Info, 3},
        {&v33::TXMLComprobante_Conceptos_Concepto_Impuestos_Traslados_Traslado::Info, 10},
        {&v33::TXMLComprobante_Conceptos_Concepto_Impuestos_Retenciones_Retencion::Info, 10},
        {&v33::TXMLComprobante_Conceptos_Concepto_InformacionAduanera::Info, 2},
        {&v33::TXMLComprobante_Conceptos_Concepto_CuentaPredial::Info, 2},
        {&v33::TXMLComprobante_Conceptos_Concepto_Parte::Info, 17},
        {&v33::TXMLComprobante_Conceptos_Concepto_Parte_InformacionAduanera::Info, 2},
        {&v33::TXMLComprobante_Impuestos::Info, 6},
        {&v33::TXMLComprobante_Impuestos_Retenciones_Retencion::Info, 4},
        {&v33::TXMLComprobante_Impuestos_Traslados_Traslado::Info, 8},
        {&v33::TXMLComprobante_ComplementoList::Info, 3},
        {&v33::TXMLComprobante_Complemento::Info, 0},
        {&v33::TXMLComprobante_Addenda::Info, 0},
    };
    // Not fatal, so a single run reports each class whose count differs, by name.
    for (const auto& c : cases)
        EXPECT_EQ(c.info->operationCount, c.count) << c.info->name;
}

// Blocks of 23 getters, 6 children and 23 setters make 52. Operation names keep the spelling of
// the schema's attributes, which start in lower case for most of this version, hence Get_version
// beside Get_MontoFolioFiscalOrig.
TEST(OperationTables, RootPositionsOfCfdi32)
{
    const TXMLClassInfo& root = cfdv32::TXMLComprobante::Info;
    EXPECT_EQ(root.operationCount, 52);
    EXPECT_EQ(root.operationPosition("Get_version"), 1);
    EXPECT_EQ(root.operationPosition("Get_total"), 15);
    EXPECT_EQ(root.operationPosition("Get_MontoFolioFiscalOrig"), 23);
    EXPECT_EQ(root.operationPosition("Get_Emisor"), 24);
    EXPECT_EQ(root.operationPosition("Get_Receptor"), 25);
    EXPECT_EQ(root.operationPosition("Get_Complemento"), 28);
    // Position 28 is index 27; Complemento is a single child here, whereas CFDI 3.3 has it as a
    // list.
    EXPECT_EQ(root.operations[27].kind, TXMLOperationKind::GetChild);
    EXPECT_EQ(root.operationPosition("Set_version"), 30);
    EXPECT_EQ(root.operationPosition("Set_MontoFolioFiscalOrig"), 52);
    EXPECT_EQ(cfdv32::TXMLComprobante_Emisor::Info.operationPosition("Get_rfc"), 1);
    EXPECT_EQ(cfdv32::TXMLComprobante_Receptor::Info.operationPosition("Get_rfc"), 1);
}

// The order rule on the shapes of the complements: collections with attributes of their own,
// a root that is a collection, an item of a list that is itself a collection.
TEST(OperationTables, ComplementShapes)
{
    // A collection with two attributes: two getters, the item getter, two setters, then Add and
    // Insert.
    EXPECT_EQ(operationNames(ComercioExterior11::TXMLComercioExterior_Destinatario::Info),
              QStringList({"Get_NumRegIdTrib", "Get_Nombre", "Get_Domicilio", "Set_NumRegIdTrib", "Set_Nombre", "Add",
                           "Insert"}));
    // Twelve attribute getters come first, so the children start at index 12; with twelve setters
    // after them the class reaches its 29 operations.
    EXPECT_EQ(operationNames(ComercioExterior11::TXMLComercioExterior::Info).mid(12, 5),
              QStringList({"Get_Emisor", "Get_Propietario", "Get_Receptor", "Get_Destinatario", "Get_Mercancias"}));
    // The root itself is the collection of Entidad, so Add and Insert appear at the top level: 4 +
    // 1 + 4 + 2 = 11.
    EXPECT_EQ(operationNames(ine11::TXMLINE::Info),
              QStringList({"Get_Version", "Get_TipoProceso", "Get_TipoComite", "Get_IdContabilidad", "Get_Entidad",
                           "Set_Version", "Set_TipoProceso", "Set_TipoComite", "Set_IdContabilidad", "Add", "Insert"}));
    // An item of the root's collection that in turn collects Contabilidad, so it carries both its
    // own attributes and the collection operations.
    EXPECT_EQ(operationNames(ine11::TXMLINE_Entidad::Info),
              QStringList({"Get_ClaveEntidad", "Get_Ambito", "Get_Contabilidad", "Set_ClaveEntidad", "Set_Ambito",
                           "Add", "Insert"}));
    EXPECT_EQ(operationNames(CartaPorte30::TXMLCartaPorte_Mercancias_TransporteFerroviario_Carro::Info),
              QStringList({"Get_TipoCarro", "Get_MatriculaCarro", "Get_GuiaCarro", "Get_ToneladasNetasCarro",
                           "Get_Contenedor", "Set_TipoCarro", "Set_MatriculaCarro", "Set_GuiaCarro",
                           "Set_ToneladasNetasCarro", "Add", "Insert"}));
    // Although Mercancia repeats, this class has other children as well and is no collection: 6
    // getters, 5 children and 6 setters already make its 17, leaving no room for Add and Insert.
    // Those belong to MercanciaList.
    EXPECT_EQ(operationNames(CartaPorte30::TXMLCartaPorte_Mercancias::Info).mid(6, 5),
              QStringList({"Get_Mercancia", "Get_Autotransporte", "Get_TransporteMaritimo", "Get_TransporteAereo",
                           "Get_TransporteFerroviario"}));
    // Eleven attributes on each side of these three children give the 25 operations of the root.
    EXPECT_EQ(operationNames(CartaPorte30::TXMLCartaPorte::Info).mid(11, 3),
              QStringList({"Get_Ubicaciones", "Get_Mercancias", "Get_FiguraTransporte"}));

    // Pairs an attribute's index with the name expected there and its type. Indexes count from 0,
    // so total, whose getter is at position 15 in CFDI 3.2, is attributes[14].
    const struct {
        // Binds to the entry inside the static Info, which outlives the test.
        const TXMLAttrInfo& attribute;
        const char* name;
        TXMLAttrType type;
    } typed[] = {
        {CartaPorte30::TXMLCartaPorte_Mercancias::Info.attributes[3], "NumTotalMercancias", TXMLAttrType::Int32},
        {CartaPorte30::TXMLCartaPorte_Mercancias_Mercancia_DetalleMercancia::Info.attributes[4], "NumPiezas",
         TXMLAttrType::Int32},
        {CartaPorte30::TXMLCartaPorte_Mercancias_Autotransporte_IdentificacionVehicular::Info.attributes[3],
         "AnioModeloVM", TXMLAttrType::Int32},
        {CartaPorte30::TXMLCartaPorte_Mercancias_TransporteMaritimo::Info.attributes[7], "AnioEmbarcacion",
         TXMLAttrType::Int32},
        {ComercioExterior11::TXMLComercioExterior::Info.attributes[4], "CertificadoOrigen", TXMLAttrType::Int32},
        {ComercioExterior11::TXMLComercioExterior::Info.attributes[8], "Subdivision", TXMLAttrType::Int32},
        {ine11::TXMLINE::Info.attributes[3], "IdContabilidad", TXMLAttrType::Int32},
        {ine11::TXMLINE_Entidad_Contabilidad::Info.attributes[0], "IdContabilidad", TXMLAttrType::Int32},
        {cfdv32::TXMLComprobante::Info.attributes[14], "total", TXMLAttrType::Text},
    };
    for (const auto& t : typed) {
        // Checks the name first, so that when attributes are reordered the failure says which one
        // moved, not just that a type is wrong.
        EXPECT_STREQ(t.attribute.name, t.name);
        EXPECT_EQ(t.attribute.type, t.type) << t.name;
    }
}

// Own operation counts of the complements' and the CFDI 3.2's classes.
TEST(OperationTables, CountsOfTheOtherModules)
{
    namespace cp = CartaPorte30;
    namespace cce = ComercioExterior11;
    namespace v32 = cfdv32;
    // The same arithmetic as for CFDI 4.0 applies: ComercioExterior's Destinatario is 2 × 2 + 1 +
    // 2 = 7 and INE's root 2 × 4 + 1 + 2 = 11. The CFDI 3.2 and ComercioExterior11 rows, together
    // with the root that RootPositionsOfCfdi32 counts, are as many as ClassesOfEachModule expects
    // of those modules.
    const struct {
        const TXMLClassInfo* info;
        int count;
    } cases[] = {
        {&v32::TXMLComprobante_Emisor::Info, 7},
        {&v32::TXMLT_UbicacionFiscal::Info, 20},
        {&v32::TXMLT_Ubicacion::Info, 20},
        {&v32::TXMLComprobante_Emisor_RegimenFiscal::Info, 2},
        {&v32::TXMLComprobante_Emisor_RegimenFiscalList::Info, 3},
        {&v32::TXMLComprobante_Receptor::Info, 5},
        {&v32::TXMLComprobante_Conceptos::Info, 3},
        {&v32::TXMLComprobante_Conceptos_Concepto::Info, 16},
        {&v32::TXMLT_InformacionAduanera::Info, 6},
        {&v32::TXMLT_InformacionAduaneraList::Info, 3},
        {&v32::TXMLComprobante_Conceptos_Concepto_CuentaPredial::Info, 2},
        {&v32::TXMLComprobante_Conceptos_Concepto_ComplementoConcepto::Info, 0},
        {&v32::TXMLComprobante_Conceptos_Concepto_Parte::Info, 15},
        {&v32::TXMLComprobante_Conceptos_Concepto_ParteList::Info, 3},
        {&v32::TXMLComprobante_Impuestos::Info, 6},
        {&v32::TXMLComprobante_Impuestos_Retenciones::Info, 3},
        {&v32::TXMLComprobante_Impuestos_Retenciones_Retencion::Info, 4},
        {&v32::TXMLComprobante_Impuestos_Traslados::Info, 3},
        {&v32::TXMLComprobante_Impuestos_Traslados_Traslado::Info, 6},
        {&v32::TXMLComprobante_Complemento::Info, 0},
        {&v32::TXMLComprobante_Addenda::Info, 0},
        {&cp::TXMLCartaPorte::Info, 25},
        {&cp::TXMLCartaPorte_Ubicaciones::Info, 3},
        {&cp::TXMLCartaPorte_Ubicaciones_Ubicacion::Info, 25},
        {&cp::TXMLCartaPorte_Ubicaciones_Ubicacion_Domicilio::Info, 20},
        {&cp::TXMLCartaPorte_FiguraTransporte::Info, 3},
        {&cp::TXMLCartaPorte_FiguraTransporte_TiposFigura::Info, 14},
        {&cp::TXMLCartaPorte_FiguraTransporte_TiposFigura_PartesTransporte::Info, 2},
        {&cp::TXMLCartaPorte_FiguraTransporte_TiposFigura_PartesTransporteList::Info, 3},
        {&cp::TXMLCartaPorte_FiguraTransporte_TiposFigura_Domicilio::Info, 20},
        {&cp::TXMLCartaPorte_Mercancias::Info, 17},
        {&cp::TXMLCartaPorte_Mercancias_Mercancia::Info, 80},
        {&cp::TXMLCartaPorte_Mercancias_MercanciaList::Info, 3},
        {&cp::TXMLCartaPorte_Mercancias_Mercancia_DocumentacionAduanera::Info, 8},
        {&cp::TXMLCartaPorte_Mercancias_Mercancia_GuiasIdentificacion::Info, 6},
        {&cp::TXMLCartaPorte_Mercancias_Mercancia_CantidadTransporta::Info, 8},
        {&cp::TXMLCartaPorte_Mercancias_Mercancia_DetalleMercancia::Info, 10},
        {&cp::TXMLCartaPorte_Mercancias_Autotransporte::Info, 7},
        {&cp::TXMLCartaPorte_Mercancias_Autotransporte_IdentificacionVehicular::Info, 8},
        {&cp::TXMLCartaPorte_Mercancias_Autotransporte_Seguros::Info, 14},
        {&cp::TXMLCartaPorte_Mercancias_Autotransporte_Remolques::Info, 3},
        {&cp::TXMLCartaPorte_Mercancias_Autotransporte_Remolques_Remolque::Info, 4},
        {&cp::TXMLCartaPorte_Mercancias_TransporteMaritimo::Info, 46},
        {&cp::TXMLCartaPorte_Mercancias_TransporteMaritimo_Contenedor::Info, 12},
        {&cp::TXMLCartaPorte_Mercancias_TransporteMaritimo_ContenedorList::Info, 3},
        {&cp::TXMLCartaPorte_Mercancias_TransporteMaritimo_RemolquesCCP::Info, 3},
        {&cp::TXMLCartaPorte_Mercancias_TransporteMaritimo_RemolquesCCP_RemolqueCCP::Info, 4},
        {&cp::TXMLCartaPorte_Mercancias_TransporteAereo::Info, 24},
        {&cp::TXMLCartaPorte_Mercancias_TransporteFerroviario::Info, 10},
        {&cp::TXMLCartaPorte_Mercancias_TransporteFerroviario_DerechosDePaso::Info, 4},
        {&cp::TXMLCartaPorte_Mercancias_TransporteFerroviario_Carro::Info, 11},
        {&cp::TXMLCartaPorte_Mercancias_TransporteFerroviario_Carro_Contenedor::Info, 6},
        {&cce::TXMLComercioExterior::Info, 29},
        {&cce::TXMLComercioExterior_Emisor::Info, 3},
        {&cce::TXMLComercioExterior_Emisor_Domicilio::Info, 20},
        {&cce::TXMLComercioExterior_Propietario::Info, 4},
        {&cce::TXMLComercioExterior_PropietarioList::Info, 3},
        {&cce::TXMLComercioExterior_Receptor::Info, 3},
        {&cce::TXMLComercioExterior_Receptor_Domicilio::Info, 20},
        {&cce::TXMLComercioExterior_Destinatario::Info, 7},
        {&cce::TXMLComercioExterior_DestinatarioList::Info, 3},
        {&cce::TXMLComercioExterior_Destinatario_Domicilio::Info, 20},
        {&cce::TXMLComercioExterior_Mercancias::Info, 3},
        {&cce::TXMLComercioExterior_Mercancias_Mercancia::Info, 15},
        {&cce::TXMLComercioExterior_Mercancias_Mercancia_DescripcionesEspecificas::Info, 8},
        {&ine11::TXMLINE::Info, 11},
        {&ine11::TXMLINE_Entidad::Info, 7},
        {&ine11::TXMLINE_Entidad_Contabilidad::Info, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.info->operationCount, c.count) << c.info->name;
}

// Each module's classes by name: as many as the module has, none named twice.
TEST(OperationTables, ClassesOfEachModule)
{
    // Generic because the Classes arrays differ in length and so in type. The set drops repeated
    // names, which is what reveals them: two classes under one name leave it smaller than the
    // array.
    const auto names = [](const auto& classes) {
        QSet<QString> out;
        for (const TXMLClassInfo* c : classes)
            out.insert(QString::fromUtf8(c->name));
        return out;
    };
    const struct {
        const char* module;
        QSet<QString> names;
        // The raw length of the array, kept apart from the set so that a missing class and a
        // repeated name can be told from each other.
        size_t declared;
        qsizetype count;
    } modules[] = {
        {"CartaPorte30", names(CartaPorte30::Classes), std::size(CartaPorte30::Classes), 36},
        {"ComercioExterior11", names(ComercioExterior11::Classes), std::size(ComercioExterior11::Classes), 13},
        {"cfdv32", names(cfdv32::Classes), std::size(cfdv32::Classes), 22},
        {"ine11", names(ine11::Classes), std::size(ine11::Classes), 3},
    };
    for (const auto& m : modules) {
        // Both comparisons are needed. If one of the 36 entries repeated another's name, this one
        // would still pass while the set below held 35. The cast avoids comparing signed with
        // unsigned.
        EXPECT_EQ(qsizetype(m.declared), m.count) << m.module;
        EXPECT_EQ(m.names.size(), m.count) << m.module;
    }
    // The indexes follow the row order above: 2 is cfdv32 and 0 is CartaPorte30, so a new row goes
    // at the end or these change too.
    EXPECT_TRUE(modules[2].names.contains("TXMLT_InformacionAduaneraList"));
    // Class names carry the full path of parents, which keeps the railway Contenedor and the
    // maritime one on the next line distinct in the set.
    EXPECT_TRUE(modules[0].names.contains("TXMLCartaPorte_Mercancias_TransporteFerroviario_Carro_Contenedor"));
    EXPECT_TRUE(modules[0].names.contains("TXMLCartaPorte_Mercancias_TransporteMaritimo_Contenedor"));
}
