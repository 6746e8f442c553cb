#include "cfdi/rules/TUTILERIAS_CFDI.h"
#include "cfdi/data/TCFDI_DAO.h"
#include "core/base/TPARAMS_DAO.h"
#include "platform/base/AppError.h"
#include "platform/xml/TXMLDocument.h"

namespace {

// The total as the SAT's expression wants it: no leading zeros, one to six decimals.
QString verificationTotal(const QString& text)
{
    bool ok = false;
    const double total = text.trimmed().toDouble(&ok);
    if (!ok)
        throw AppError("'" + text + "' no es un valor numérico válido");
    QString digits = QString::number(total, 'f', 6);
    while (digits.endsWith('0') && !digits.endsWith(".0"))
        digits.chop(1);
    return digits;
}

QString escapedRfc(QString rfc) { return rfc.replace("&", "&amp;"); }

}  // namespace

QString TUTILERIAS_CFDI::GET_CBB(const QString& URL_VER, const QString& RFC_E, const QString& RFC_R,
                                 const QString& VTOT, const QString& VUUID, const QString& /*PATH_APP*/,
                                 const QString& sello)
{
    return URL_VER + "?id=" + VUUID + "&re=" + escapedRfc(RFC_E) + "&rr=" + escapedRfc(RFC_R)
           + "&tt=" + verificationTotal(VTOT) + "&fe=" + sello.right(8);
}

QString TUTILERIAS_CFDI::LOAD_CAD_FOR_CBB(int VTD, const QString& VSERIE, const QString& VNOT_REM, TCON_DB& VCONN)
{
    const auto stored = TCFDI_DAO::GET_FAC_CFDI(VTD, VSERIE, VNOT_REM, TCFDI_DAO::BY_NOTE, VCONN);
    if (!stored)
        throw AppError("Error no se encontro el CFDI timbrado de la nota " + VSERIE + "-" + VNOT_REM);
    const QString url = TPARAMS_DAO::GET_PARAM_TO_STRING(VCONN, "URL_VERIFICAION_CFDI", "ALL_MODULS");
    TXMLDocument doc;
    doc.LoadFromXML(stored->XML.toUtf8());
    const TXMLNode root = doc.DocumentElement();
    return GET_CBB(url, root.FindChild("Emisor").Attribute("Rfc"), root.FindChild("Receptor").Attribute("Rfc"),
                   root.Attribute("Total"), stored->UUID, {}, root.Attribute("Sello"));
}
