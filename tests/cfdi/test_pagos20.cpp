/*
 * Checks the Pagos 2.0 payment complement: building it node by node, reading a stamped one back
 * without changing it, and the static class tables. GetPagos20 binds or creates the root, and the
 * objects taken from it are views on the same document, so what one writes shows in doc.XML().
 * Get_ calls on single elements create what is absent, which makes the order of calls the order of
 * the text; Find_ calls are used for reading, as they add nothing. Here payments hang on a list
 * fetched from the root, not on the root itself.
 */
#include "cfdi/records/pagos10.h"
#include "cfdi/records/pagos20.h"
#include <QStringList>
#include <gtest/gtest.h>

using namespace Pagos20;

namespace {

const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// A Pagos 2.0 complement taken out of a stamped CFDI: "pago20:" prefixes, line breaks between
// elements, and a paid document without NumParcialidad.
const QByteArray kStampedPagos20 =
    "<pago20:Pagos xmlns:pago20=\"http://www.sat.gob.mx/Pagos20\" Version=\"2.0\">\r\n"
    "  <pago20:Totales TotalTrasladosBaseIVA16=\"500.00\" TotalTrasladosImpuestoIVA16=\"80.00\""
    " MontoTotalPagos=\"800.00\"/>\r\n"
    "  <pago20:Pago FechaPago=\"2024-05-10T12:00:00\" FormaDePagoP=\"03\" MonedaP=\"MXN\" Monto=\"580.00\">\r\n"
    "    <pago20:DoctoRelacionado IdDocumento=\"6F2E8C1A-3B4D-4E5F-9A0B-1C2D3E4F5A6B\" Serie=\"F\" Folio=\"2001\""
    " MonedaDR=\"MXN\" EquivalenciaDR=\"1\" NumParcialidad=\"1\" ImpSaldoAnt=\"1160.00\" ImpPagado=\"580.00\""
    " ImpSaldoInsoluto=\"580.00\" ObjetoImpDR=\"02\">\r\n"
    "      <pago20:ImpuestosDR>\r\n"
    "        <pago20:TrasladosDR>\r\n"
    "          <pago20:TrasladoDR BaseDR=\"500.00\" ImpuestoDR=\"002\" TipoFactorDR=\"Tasa\" TasaOCuotaDR=\"0.160000\""
    " ImporteDR=\"80.00\"/>\r\n"
    "        </pago20:TrasladosDR>\r\n"
    "      </pago20:ImpuestosDR>\r\n"
    "    </pago20:DoctoRelacionado>\r\n"
    "    <pago20:ImpuestosP>\r\n"
    "      <pago20:TrasladosP>\r\n"
    "        <pago20:TrasladoP BaseP=\"500.00\" ImpuestoP=\"002\" TipoFactorP=\"Tasa\" TasaOCuotaP=\"0.160000\""
    " ImporteP=\"80.00\"/>\r\n"
    "      </pago20:TrasladosP>\r\n"
    "    </pago20:ImpuestosP>\r\n"
    "  </pago20:Pago>\r\n"
    "  <pago20:Pago FechaPago=\"2024-05-20T12:00:00\" FormaDePagoP=\"01\" MonedaP=\"MXN\" Monto=\"220.00\">\r\n"
    "    <pago20:DoctoRelacionado IdDocumento=\"0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D\" MonedaDR=\"MXN\""
    " ImpSaldoAnt=\"220.00\" ImpPagado=\"220.00\" ImpSaldoInsoluto=\"0.00\" ObjetoImpDR=\"01\"/>\r\n"
    "    <pago20:ImpuestosP/>\r\n"
    "  </pago20:Pago>\r\n"
    "</pago20:Pagos>\r\n";

// Names come out in table order, so the comparisons below also catch entries that changed places.
QStringList operationNames(const TXMLClassInfo& info)
{
    QStringList names;
    for (int i = 0; i < info.operationCount; ++i)
        names << QString::fromUtf8(info.operations[i].name);
    return names;
}

}  // namespace

// Built in the order the CFDI 4.0 payment document reaches its nodes: Totales first, then each
// payment with its paid documents and their taxes, then the payment's taxes, then Totales again.
TEST(Pagos20, BuiltComplementIsTheExactText)
{
    TXMLDocument doc;
    TXMLPagos pagos = GetPagos20(doc);
    pagos.Set_Version("2.0");
    // Called before and after the payment is built. Get_Totales must return the existing element
    // the second time and the setters must replace its attributes; otherwise the text would hold a
    // second Totales after Pago.
    auto writeTotales = [&] {
        TXMLPagos_Totales totales = pagos.Get_Totales();
        totales.Set_TotalTrasladosBaseIVA16("500.00");
        totales.Set_TotalTrasladosImpuestoIVA16("80.00");
        totales.Set_MontoTotalPagos("580.00");
    };
    writeTotales();

    TXMLPagos_Pago pago = pagos.Get_Pago().Add();
    pago.Set_FechaPago("2024-05-10T12:00:00");
    pago.Set_FormaDePagoP("03");
    pago.Set_MonedaP("MXN");
    pago.Set_Monto("580.00");
    TXMLPagos_Pago_DoctoRelacionado docto = pago.Get_DoctoRelacionado().Add();
    docto.Set_IdDocumento("6F2E8C1A-3B4D-4E5F-9A0B-1C2D3E4F5A6B");
    docto.Set_Serie("F");
    docto.Set_Folio("2001");
    docto.Set_MonedaDR("MXN");
    docto.Set_EquivalenciaDR("1");
    docto.Set_NumParcialidad(1);
    docto.Set_ImpSaldoAnt("1160.00");
    docto.Set_ImpPagado("580.00");
    docto.Set_ImpSaldoInsoluto("580.00");
    // Get_ImpuestosDR and Get_TrasladosDR create their containers on the way, and Add appends the
    // tax line inside the second.
    TXMLPagos_Pago_DoctoRelacionado_ImpuestosDR_TrasladosDR_TrasladoDR trasladoDR =
        docto.Get_ImpuestosDR().Get_TrasladosDR().Add();
    trasladoDR.Set_BaseDR("500.00");
    // ImporteDR is set second here but ImporteP last below; attributes are written in the order
    // they are set, and the expected text shows both orders.
    trasladoDR.Set_ImporteDR("80.00");
    trasladoDR.Set_ImpuestoDR("002");
    trasladoDR.Set_TipoFactorDR("Tasa");
    trasladoDR.Set_TasaOCuotaDR("0.160000");
    // Set after the child elements exist, and still the last attribute of the DoctoRelacionado
    // start tag.
    docto.Set_ObjetoImpDR("02");
    TXMLPagos_Pago_ImpuestosP_TrasladosP_TrasladoP trasladoP = pago.Get_ImpuestosP().Get_TrasladosP().Add();
    trasladoP.Set_BaseP("500.00");
    trasladoP.Set_ImpuestoP("002");
    trasladoP.Set_TipoFactorP("Tasa");
    trasladoP.Set_TasaOCuotaP("0.160000");
    trasladoP.Set_ImporteP("80.00");
    writeTotales();

    // The root declares its namespace as the default one and has no prefix, so the elements below
    // it need no xmlns of their own.
    EXPECT_EQ(doc.XML(),
              kDeclaration
                  + "<Pagos xmlns=\"http://www.sat.gob.mx/Pagos20\" Version=\"2.0\">"
                    "<Totales TotalTrasladosBaseIVA16=\"500.00\" TotalTrasladosImpuestoIVA16=\"80.00\""
                    " MontoTotalPagos=\"580.00\"/>"
                    "<Pago FechaPago=\"2024-05-10T12:00:00\" FormaDePagoP=\"03\" MonedaP=\"MXN\" Monto=\"580.00\">"
                    "<DoctoRelacionado IdDocumento=\"6F2E8C1A-3B4D-4E5F-9A0B-1C2D3E4F5A6B\" Serie=\"F\" Folio=\"2001\""
                    " MonedaDR=\"MXN\" EquivalenciaDR=\"1\" NumParcialidad=\"1\" ImpSaldoAnt=\"1160.00\""
                    " ImpPagado=\"580.00\" ImpSaldoInsoluto=\"580.00\" ObjetoImpDR=\"02\">"
                    "<ImpuestosDR><TrasladosDR><TrasladoDR BaseDR=\"500.00\" ImporteDR=\"80.00\" ImpuestoDR=\"002\""
                    " TipoFactorDR=\"Tasa\" TasaOCuotaDR=\"0.160000\"/></TrasladosDR></ImpuestosDR>"
                    "</DoctoRelacionado>"
                    "<ImpuestosP><TrasladosP><TrasladoP BaseP=\"500.00\" ImpuestoP=\"002\" TipoFactorP=\"Tasa\""
                    " TasaOCuotaP=\"0.160000\" ImporteP=\"80.00\"/></TrasladosP></ImpuestosP>"
                    "</Pago></Pagos>");
}

// The binding never reorders: elements land in the order they are first reached.
TEST(Pagos20, ElementsLandInTheOrderFirstReached)
{
    TXMLDocument doc;
    TXMLPagos pagos = GetPagos20(doc);
    TXMLPagos_Pago pago = pagos.Get_Pago().Add();
    // The result is dropped, but the call alone creates Totales, here after Pago.
    pagos.Get_Totales();
    // Both calls reach the same ImpuestosP, so the text holds one element with two empty
    // containers.
    pago.Get_ImpuestosP().Get_RetencionesP();
    pago.Get_ImpuestosP().Get_TrasladosP();
    TXMLPagos_Pago_DoctoRelacionado_ImpuestosDR impuestosDR = pago.Get_DoctoRelacionado().Add().Get_ImpuestosDR();
    impuestosDR.Get_TrasladosDR().Add().Set_ImpuestoDR("002");
    impuestosDR.Get_RetencionesDR().Add().Set_ImpuestoDR("001");
    EXPECT_EQ(doc.XML(),
              kDeclaration
                  + "<Pagos xmlns=\"http://www.sat.gob.mx/Pagos20\"><Pago>"
                    "<ImpuestosP><RetencionesP/><TrasladosP/></ImpuestosP>"
                    "<DoctoRelacionado><ImpuestosDR><TrasladosDR><TrasladoDR ImpuestoDR=\"002\"/></TrasladosDR>"
                    "<RetencionesDR><RetencionDR ImpuestoDR=\"001\"/></RetencionesDR></ImpuestosDR>"
                    "</DoctoRelacionado></Pago><Totales/></Pagos>");

    TXMLDocument schemaOrder;
    TXMLPagos_Pago_DoctoRelacionado_ImpuestosDR dr =
        GetPagos20(schemaOrder).Get_Pago().Add().Get_DoctoRelacionado().Add().Get_ImpuestosDR();
    // A caller that needs the retenciones first, as this text has them, must ask for them first.
    dr.Get_RetencionesDR();
    dr.Get_TrasladosDR();
    EXPECT_EQ(schemaOrder.XML(), kDeclaration
                                     + "<Pagos xmlns=\"http://www.sat.gob.mx/Pagos20\"><Pago><DoctoRelacionado>"
                                       "<ImpuestosDR><RetencionesDR/><TrasladosDR/></ImpuestosDR>"
                                       "</DoctoRelacionado></Pago></Pagos>");
}

TEST(Pagos20, StampedComplementReadsAndWritesBackUnchanged)
{
    TXMLDocument doc;
    // Binding comes after loading: GetPagos20 on a document still empty creates a root of its own.
    doc.LoadFromXML(kStampedPagos20);
    TXMLPagos pagos = GetPagos20(doc);
    EXPECT_EQ(pagos.Get_Version(), "2.0");

    // Get_Totales finds the prefixed element that was loaded, and its name keeps the prefix; a
    // Totales built by this module has none.
    TXMLPagos_Totales totales = pagos.Get_Totales();
    EXPECT_EQ(totales.NodeName(), "pago20:Totales");
    EXPECT_EQ(totales.Get_MontoTotalPagos(), "800.00");
    EXPECT_EQ(totales.Get_TotalTrasladosBaseIVA8(), "");

    TXMLPagos_PagoList lista = pagos.Get_Pago();
    ASSERT_EQ(lista.Count(), 2);  // Totales is not a payment
    EXPECT_EQ(lista.Get_Item(1).Get_Monto(), "220.00");
    EXPECT_THROW(lista.Get_Item(2), XmlIndexError);

    TXMLPagos_Pago_DoctoRelacionado primero = lista.Get_Item(0).Get_DoctoRelacionado().Get_Item(0);
    EXPECT_EQ(primero.Get_NumParcialidad(), 1);
    // Find_ walks down without creating, so the chain can be used on a document that must stay
    // unchanged.
    TXMLPagos_Pago_DoctoRelacionado_ImpuestosDR_TrasladosDR_TrasladoDR trasladoDR =
        primero.Find_ImpuestosDR().Find_TrasladosDR().Get_TrasladoDR(0);
    EXPECT_EQ(trasladoDR.Get_TasaOCuotaDR(), "0.160000");
    EXPECT_EQ(lista.Get_Item(0).Find_ImpuestosP().Find_TrasladosP().Get_TrasladoP(0).Get_ImporteP(), "80.00");

    TXMLPagos_Pago_DoctoRelacionado sinParcialidad = lista.Get_Item(1).Get_DoctoRelacionado().Get_Item(0);
    // The paid document has no NumParcialidad, and nullopt tells that apart from a stored number
    // such as 0.
    EXPECT_EQ(sinParcialidad.Get_NumParcialidad(), std::nullopt);
    // No ImpuestosDR exists here, yet the chain goes on through the absent element and ends in a
    // count of 0.
    EXPECT_EQ(sinParcialidad.Find_ImpuestosDR().Find_RetencionesDR().Count(), 0);
    // Here ImpuestosP exists but is empty, so the chain runs out one level further down, again
    // with 0.
    EXPECT_EQ(lista.Get_Item(1).Find_ImpuestosP().Find_TrasladosP().Count(), 0);

    // Would fail if one of the reads above had added an element or touched the line breaks.
    EXPECT_EQ(doc.XML(), kDeclaration + kStampedPagos20);
    EXPECT_THROW(Pagos10::GetPagos10(doc), XmlCastError);
}

// NumParcialidad is the module's only typed attribute; reading it where it is absent creates nothing.
TEST(Pagos20, NumParcialidadIsTheOnlyTypedAttribute)
{
    TXMLDocument doc;
    TXMLPagos_Pago_DoctoRelacionado docto = GetPagos20(doc).Get_Pago().Add().Get_DoctoRelacionado().Add();
    EXPECT_EQ(docto.Get_NumParcialidad(), std::nullopt);
    EXPECT_FALSE(docto.HasAttribute("NumParcialidad"));
    docto.Set_NumParcialidad(1);
    EXPECT_EQ(docto.Attribute("NumParcialidad"), "1");
    EXPECT_EQ(docto.Get_NumParcialidad(), 1);

    // The scan covers the classes named here, so a class added to the module must be added to this
    // table as well or its attributes go unchecked.
    const TXMLClassInfo* classes[] = {
        &TXMLPagos::Info,
        &TXMLPagos_Totales::Info,
        &TXMLPagos_Pago::Info,
        &TXMLPagos_PagoList::Info,
        &TXMLPagos_Pago_DoctoRelacionado::Info,
        &TXMLPagos_Pago_DoctoRelacionadoList::Info,
        &TXMLPagos_Pago_DoctoRelacionado_ImpuestosDR::Info,
        &TXMLPagos_Pago_DoctoRelacionado_ImpuestosDR_RetencionesDR::Info,
        &TXMLPagos_Pago_DoctoRelacionado_ImpuestosDR_RetencionesDR_RetencionDR::Info,
        &TXMLPagos_Pago_DoctoRelacionado_ImpuestosDR_TrasladosDR::Info,
        &TXMLPagos_Pago_DoctoRelacionado_ImpuestosDR_TrasladosDR_TrasladoDR::Info,
        &TXMLPagos_Pago_ImpuestosP::Info,
        &TXMLPagos_Pago_ImpuestosP_RetencionesP::Info,
        &TXMLPagos_Pago_ImpuestosP_RetencionesP_RetencionP::Info,
        &TXMLPagos_Pago_ImpuestosP_TrasladosP::Info,
        &TXMLPagos_Pago_ImpuestosP_TrasladosP_TrasladoP::Info,
    };
    // Collects class and attribute as one text, for example
    // TXMLPagos_Pago_DoctoRelacionado.NumParcialidad, so a failure names the attribute whose type
    // changed.
    QStringList typed;
    for (const TXMLClassInfo* info : classes) {
        for (int i = 0; i < info->attributeCount; ++i) {
            if (info->attributes[i].type != TXMLAttrType::Text)
                typed << QString::fromUtf8(info->name) + "." + info->attributes[i].name;
        }
    }
    EXPECT_EQ(typed, QStringList({"TXMLPagos_Pago_DoctoRelacionado.NumParcialidad"}));
    // Index 5 is the sixth attribute; in the 1.0 module the same attribute stands at index 6.
    EXPECT_EQ(TXMLPagos_Pago_DoctoRelacionado::Info.attributes[5].type, TXMLAttrType::Int32);
}

TEST(Pagos20, OperationTables)
{
    EXPECT_EQ(operationNames(TXMLPagos::Info), QStringList({"Get_Version", "Get_Totales", "Get_Pago", "Set_Version"}));
    // Index 2 is Get_Pago, which returns a list; Add and Insert belong to that list and not to the
    // root.
    EXPECT_EQ(TXMLPagos::Info.operations[2].kind, TXMLOperationKind::GetList);
    EXPECT_EQ(operationNames(TXMLPagos_PagoList::Info), QStringList({"Add", "Insert", "Get_Item"}));
    EXPECT_EQ(operationNames(TXMLPagos_Pago_DoctoRelacionadoList::Info), QStringList({"Add", "Insert", "Get_Item"}));

    const TXMLClassInfo& pago = TXMLPagos_Pago::Info;
    // Positions count from 1: the attribute getters end at 15, the two child getters stand at 16
    // and 17, and the setters run from 18 to 32, so the last position equals the count.
    EXPECT_EQ(pago.operationCount, 32);
    EXPECT_EQ(pago.operationPosition("Get_SelloPago"), 15);
    EXPECT_EQ(pago.operationPosition("Get_DoctoRelacionado"), 16);
    EXPECT_EQ(pago.operationPosition("Get_ImpuestosP"), 17);
    EXPECT_EQ(pago.operationPosition("Set_FechaPago"), 18);
    EXPECT_EQ(pago.operationPosition("Set_SelloPago"), 32);

    EXPECT_EQ(operationNames(TXMLPagos_Pago_DoctoRelacionado_ImpuestosDR::Info),
              QStringList({"Get_RetencionesDR", "Get_TrasladosDR"}));
    // A container inside the tree is its own collection: its item getter comes first, then Add and
    // Insert.
    EXPECT_EQ(operationNames(TXMLPagos_Pago_ImpuestosP_RetencionesP::Info),
              QStringList({"Get_RetencionP", "Add", "Insert"}));
    // The counts follow from the attributes, with a getter and a setter for each: DoctoRelacionado
    // has 10 attributes and Get_ImpuestosDR, so 10 + 10 + 1 = 21, and a TrasladoDR with 5 gives
    // 10. ImpuestosP has 2 because it holds nothing but its two container getters.
    const struct {
        const TXMLClassInfo* info;
        int count;
    } counts[] = {
        {&TXMLPagos_Totales::Info, 22},
        {&TXMLPagos_Pago_DoctoRelacionado::Info, 21},
        {&TXMLPagos_Pago_DoctoRelacionado_ImpuestosDR_RetencionesDR_RetencionDR::Info, 10},
        {&TXMLPagos_Pago_DoctoRelacionado_ImpuestosDR_TrasladosDR_TrasladoDR::Info, 10},
        {&TXMLPagos_Pago_ImpuestosP::Info, 2},
        {&TXMLPagos_Pago_ImpuestosP_RetencionesP_RetencionP::Info, 4},
        {&TXMLPagos_Pago_ImpuestosP_TrasladosP_TrasladoP::Info, 10},
    };
    for (const auto& c : counts)
        EXPECT_EQ(c.info->operationCount, c.count) << c.info->name;
}
