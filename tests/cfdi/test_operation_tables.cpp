#include "cfdi/records/cfdv33.h"
#include "cfdi/records/cfdv40.h"
#include <QStringList>
#include <gtest/gtest.h>

namespace {

QStringList operationNames(const TXMLClassInfo& info)
{
    QStringList names;
    for (int i = 0; i < info.operationCount; ++i)
        names << QString::fromUtf8(info.operations[i].name);
    return names;
}

}  // namespace

TEST(OperationTables, RootPositionsOfCfdi40)
{
    const TXMLClassInfo& root = cfdv40::TXMLComprobante::Info;
    EXPECT_EQ(root.operationCount, 46);
    EXPECT_EQ(root.operationPosition("Get_Version"), 1);
    EXPECT_EQ(root.operationPosition("Get_Confirmacion"), 19);
    EXPECT_EQ(root.operationPosition("Get_InformacionGlobal"), 20);
    EXPECT_EQ(root.operationPosition("Get_CfdiRelacionados"), 21);
    EXPECT_EQ(root.operations[20].kind, TXMLOperationKind::GetList);
    EXPECT_EQ(root.operationPosition("Get_Addenda"), 27);
    EXPECT_EQ(root.operationPosition("Set_Version"), 28);
    EXPECT_EQ(root.operationPosition("Set_Sello"), 32);
    EXPECT_EQ(root.operationPosition("Set_Confirmacion"), 46);
    EXPECT_EQ(root.operationPosition("Find_Emisor"), 0);
}

TEST(OperationTables, RootPositionsOfCfdi33)
{
    const TXMLClassInfo& root = cfdv33::TXMLComprobante::Info;
    EXPECT_EQ(root.operationCount, 43);
    EXPECT_EQ(root.operationPosition("Get_CfdiRelacionados"), 19);
    EXPECT_EQ(root.operations[18].kind, TXMLOperationKind::GetChild);
    EXPECT_EQ(root.operationPosition("Get_Complemento"), 24);
    EXPECT_EQ(root.operations[23].kind, TXMLOperationKind::GetList);
    EXPECT_EQ(root.operationPosition("Set_Version"), 26);
    EXPECT_EQ(root.operationPosition("Set_Sello"), 30);
}

TEST(OperationTables, CollectionListAndNodeOrder)
{
    EXPECT_EQ(operationNames(cfdv40::TXMLComprobante_CfdiRelacionados::Info),
              QStringList({"Get_TipoRelacion", "Get_CfdiRelacionado", "Set_TipoRelacion", "Add", "Insert"}));
    EXPECT_EQ(operationNames(cfdv40::TXMLComprobante_CfdiRelacionadosList::Info),
              QStringList({"Add", "Insert", "Get_Item"}));
    EXPECT_EQ(operationNames(cfdv40::TXMLComprobante_Conceptos::Info), QStringList({"Get_Concepto", "Add", "Insert"}));
    EXPECT_EQ(operationNames(cfdv40::TXMLComprobante_InformacionGlobal::Info),
              QStringList({"Get_Periodicidad", "Get_Meses", "Get_Anio", "Set_Periodicidad", "Set_Meses", "Set_Anio"}));
    EXPECT_EQ(cfdv40::TXMLComprobante_InformacionGlobal::Info.attributes[2].type, TXMLAttrType::Int16);
    const QStringList parte = operationNames(cfdv40::TXMLComprobante_Conceptos_Concepto_Parte::Info);
    EXPECT_EQ(parte.mid(6, 3), QStringList({"Get_Importe", "Get_InformacionAduanera", "Set_ClaveProdServ"}));
    EXPECT_EQ(parte.mid(15), QStringList({"Add", "Insert"}));
    // The concept's taxes: transfers before retentions; the document's: retentions first.
    EXPECT_EQ(operationNames(cfdv40::TXMLComprobante_Conceptos_Concepto_Impuestos::Info),
              QStringList({"Get_Traslados", "Get_Retenciones"}));
    EXPECT_EQ(operationNames(cfdv40::TXMLComprobante_Impuestos::Info).mid(2, 2),
              QStringList({"Get_Retenciones", "Get_Traslados"}));
}

// Own operation counts of every class with a count the module descriptions fix.
TEST(OperationTables, CountsOfEveryClass)
{
    using namespace cfdv40;
    namespace v33 = cfdv33;
    const struct {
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
    for (const auto& c : cases)
        EXPECT_EQ(c.info->operationCount, c.count) << c.info->name;
}
