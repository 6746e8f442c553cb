#include "cfdi/rules/TCFDI_4_0_SERVICE.h"
#include "cfdi/data/TCFDI_DAO.h"
#include "platform/base/AppError.h"

cfdv40::TXMLComprobante TCFDI_4_0_SERVICE::LOAD_COMPROBANTE(int VTD, const QString& VUUID, TCON_DB& CONN)
{
    const std::optional<TFCDI_BEAN> stored = TCFDI_DAO::GET_FAC_CFDI(VTD, {}, VUUID, TCFDI_DAO::BY_UUID, CONN);
    if (!stored)
        throw AppError("Error- NO EXISTE EL CFDI FAVOR DE VERIFICAR, NOTA REMISION: ");
    document_.LoadFromXML(stored->XML.toUtf8());
    return ROOT_OF(document_);
}

QString TCFDI_4_0_SERVICE::GET_SELLO_EMISOR(const cfdv40::TXMLComprobante& root) { return root.Get_Sello().right(8); }

cfdv40::TXMLComprobante TCFDI_4_0_SERVICE::ROOT_OF(TXMLDocument& doc)
{
    const TXMLNode root = doc.DocumentElement();
    if (!root || root.LocalName() != "Comprobante"
        || root.NamespaceURI() != QString::fromLatin1(cfdv40::TargetNamespace))
        throw AppError("Error: EL XML NO ES UN CFDI 4.0");
    return cfdv40::GetComprobante40(doc);
}
