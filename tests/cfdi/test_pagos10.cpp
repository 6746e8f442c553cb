/*
 * Checks the Pagos 1.0 payment complement both ways: built from nothing through the record
 * classes, and loaded from text and read back. GetPagos10 binds the root of a TXMLDocument, and
 * the objects reached from it write straight into that document, so the tests judge the result by
 * the text of doc.XML(). A root of another name or namespace must be refused. The last test pins
 * the static operation tables, where the order of entries matters as much as their names.
 */
#include "cfdi/records/pagos10.h"
#include "cfdi/records/pagos20.h"
#include <QStringList>
#include <gtest/gtest.h>

using namespace Pagos10;

namespace {

const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// A Pagos 1.0 complement of a stamped CFDI 3.3; the second paid document has no NumParcialidad,
// which the schema allows.
const QByteArray kStampedPagos10 =
    "<pago10:Pagos xmlns:pago10=\"http://www.sat.gob.mx/Pagos\" Version=\"1.0\">\r\n"
    "  <pago10:Pago FechaPago=\"2021-03-15T12:00:00\" FormaDePagoP=\"03\" MonedaP=\"MXN\" Monto=\"1160.00\">\r\n"
    "    <pago10:DoctoRelacionado IdDocumento=\"1A2B3C4D-5E6F-4A7B-8C9D-0E1F2A3B4C5D\" Serie=\"F\" Folio=\"88\""
    " MonedaDR=\"MXN\" MetodoDePagoDR=\"PPD\" NumParcialidad=\"2\" ImpSaldoAnt=\"1160.00\" ImpPagado=\"580.00\""
    " ImpSaldoInsoluto=\"580.00\"/>\r\n"
    "    <pago10:DoctoRelacionado IdDocumento=\"9F8E7D6C-5B4A-4938-8271-605F4E3D2C1B\" MonedaDR=\"MXN\""
    " MetodoDePagoDR=\"PUE\"/>\r\n"
    "  </pago10:Pago>\r\n"
    "  <pago10:Pago FechaPago=\"2021-03-20T12:00:00\" FormaDePagoP=\"01\" MonedaP=\"MXN\" Monto=\"100.00\"/>\r\n"
    "</pago10:Pagos>\r\n";

// Keeps the order of the table, so a comparison fails on a moved entry as well as on a missing
// one.
QStringList operationNames(const TXMLClassInfo& info)
{
    QStringList names;
    for (int i = 0; i < info.operationCount; ++i)
        names << QString::fromUtf8(info.operations[i].name);
    return names;
}

}  // namespace

// The root keeps the prefix its tag carries; items added below it have none.
TEST(Pagos10, BuiltComplement)
{
    TXMLDocument doc;
    TXMLPagos pagos = GetPagos10(doc);
    pagos.Set_Version("1.0");
    // The root already stands in the document after GetPagos10, and its Version is an attribute,
    // so the collection still counts 0 payments.
    EXPECT_EQ(pagos.Count(), 0);
    EXPECT_EQ(doc.XML(), kDeclaration + "<pago10:Pagos xmlns:pago10=\"http://www.sat.gob.mx/Pagos\" Version=\"1.0\"/>");

    pagos.Add().Set_Monto("100.00");
    TXMLPagos_Pago pago = pagos.Add();
    pago.Set_Monto("200.00");
    ASSERT_EQ(pagos.Count(), 2);
    EXPECT_EQ(pagos.Get_Pago(1).Get_Monto(), "200.00");
    EXPECT_THROW(pagos.Get_Pago(2), XmlIndexError);
    EXPECT_EQ(pago.NodeName(), "Pago");
    EXPECT_EQ(pago.NamespaceURI(), TargetNamespace);

    // The list is fetched while the payment has no paid document, yet it follows later additions
    // and counts 3 at the end.
    TXMLPagos_Pago_DoctoRelacionadoList doctos = pago.Get_DoctoRelacionado();
    doctos.Add().Set_NumParcialidad(2);
    // Impuestos is added between the first and second DoctoRelacionado and stays there in the
    // text; the two lists count their own elements, 3 and 1.
    pago.Get_Impuestos().Add().Get_Traslados().Add().Set_Impuesto("002");
    doctos.Add();
    doctos.Add();
    EXPECT_EQ(doctos.Count(), 3);
    EXPECT_EQ(pago.Get_Impuestos().Count(), 1);
    EXPECT_EQ(doctos.Get_Item(0).Get_NumParcialidad(), 2);
    EXPECT_EQ(doc.XML(), kDeclaration
                             + "<pago10:Pagos xmlns:pago10=\"http://www.sat.gob.mx/Pagos\" Version=\"1.0\">"
                               "<Pago xmlns=\"http://www.sat.gob.mx/Pagos\" Monto=\"100.00\"/>"
                               "<Pago xmlns=\"http://www.sat.gob.mx/Pagos\" Monto=\"200.00\">"
                               "<DoctoRelacionado NumParcialidad=\"2\"/>"
                               "<Impuestos><Traslados><Traslado Impuesto=\"002\"/></Traslados></Impuestos>"
                               "<DoctoRelacionado/><DoctoRelacionado/></Pago></pago10:Pagos>");
}

// A paid document without NumParcialidad reads "no value" and the document is left as loaded.
TEST(Pagos10, StampedComplementReadsAndWritesBackUnchanged)
{
    TXMLDocument doc;
    doc.LoadFromXML(kStampedPagos10);
    TXMLPagos pagos = GetPagos10(doc);
    EXPECT_EQ(pagos.Get_Version(), "1.0");
    ASSERT_EQ(pagos.Count(), 2);
    TXMLPagos_Pago_DoctoRelacionadoList doctos = pagos.Get_Pago(0).Get_DoctoRelacionado();
    ASSERT_EQ(doctos.Count(), 2);
    EXPECT_EQ(doctos.Get_Item(0).Get_NumParcialidad(), 2);
    EXPECT_EQ(doctos.Get_Item(0).Get_MetodoDePagoDR(), "PPD");
    // An absent typed attribute reads nullopt, an absent text attribute the empty string.
    EXPECT_EQ(doctos.Get_Item(1).Get_NumParcialidad(), std::nullopt);
    EXPECT_EQ(doctos.Get_Item(1).Get_ImpPagado(), "");
    // Asking for a list the payment lacks gives count 0 and adds no element; the text comparison
    // below would show one.
    EXPECT_EQ(pagos.Get_Pago(0).Get_Impuestos().Count(), 0);
    EXPECT_EQ(pagos.Get_Pago(1).Get_DoctoRelacionado().Count(), 0);
    // The loaded text has no declaration, so XML() puts one in front; the CRLF breaks, the
    // indentation and the final line end must survive.
    EXPECT_EQ(doc.XML(), kDeclaration + kStampedPagos10);
}

// The root binds only under its qualified name "pago10:Pagos" in the Pagos 1.0 namespace.
TEST(Pagos10, OtherRootsAreCastErrors)
{
    const QByteArray others[] = {
        "<Pagos xmlns=\"http://www.sat.gob.mx/Pagos\" Version=\"1.0\"/>",
        "<p:Pagos xmlns:p=\"http://www.sat.gob.mx/Pagos\" Version=\"1.0\"/>",
        "<pago10:Pagos xmlns:pago10=\"http://www.sat.gob.mx/Pagos20\" Version=\"2.0\"/>",
        "<pago20:Pagos xmlns:pago20=\"http://www.sat.gob.mx/Pagos20\" Version=\"2.0\"/>",
    };
    for (const QByteArray& text : others) {
        TXMLDocument doc;
        doc.LoadFromXML(text);
        EXPECT_THROW(GetPagos10(doc), XmlCastError) << text.constData();
        EXPECT_EQ(doc.XML(), kDeclaration + text);
    }

    // Here the document was not loaded but built, and its Pagos 2.0 root also keeps GetPagos10
    // from making its own.
    TXMLDocument built20;
    Pagos20::GetPagos20(built20).Set_Version("2.0");
    EXPECT_THROW(GetPagos10(built20), XmlCastError);
}

TEST(Pagos10, OperationTables)
{
    // The root is itself the payment collection, so Add and Insert sit in its own table.
    EXPECT_EQ(operationNames(TXMLPagos::Info),
              QStringList({"Get_Version", "Get_Pago", "Set_Version", "Add", "Insert"}));
    EXPECT_EQ(TXMLPagos::Info.kind, TXMLClassKind::Collection);
    EXPECT_EQ(operationNames(TXMLPagos_Pago_DoctoRelacionadoList::Info), QStringList({"Add", "Insert", "Get_Item"}));
    EXPECT_EQ(operationNames(TXMLPagos_Pago_ImpuestosList::Info), QStringList({"Add", "Insert", "Get_Item"}));

    const TXMLClassInfo& pago = TXMLPagos_Pago::Info;
    EXPECT_EQ(pago.operationCount, 32);
    EXPECT_EQ(pago.operationPosition("Get_DoctoRelacionado"), 16);
    EXPECT_EQ(pago.operationPosition("Get_Impuestos"), 17);
    // Positions count from 1 but the array from 0: operations[16] is position 17, Get_Impuestos.
    EXPECT_EQ(pago.operations[16].kind, TXMLOperationKind::GetList);
    EXPECT_EQ(pago.operationPosition("Set_FechaPago"), 18);

    const TXMLClassInfo& docto = TXMLPagos_Pago_DoctoRelacionado::Info;
    EXPECT_EQ(docto.operationCount, 20);
    EXPECT_EQ(docto.operationPosition("Get_NumParcialidad"), 7);
    // Index 6 is the seventh attribute, matching position 7 of its getter.
    EXPECT_EQ(docto.attributes[6].type, TXMLAttrType::Int32);
    EXPECT_EQ(operationNames(TXMLPagos_Pago_Impuestos::Info).mid(2, 2),
              QStringList({"Get_Retenciones", "Get_Traslados"}));
    EXPECT_EQ(TXMLPagos_Pago_Impuestos_Retenciones_Retencion::Info.operationCount, 4);
    EXPECT_EQ(TXMLPagos_Pago_Impuestos_Traslados_Traslado::Info.operationCount, 8);
}
