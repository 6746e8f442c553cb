#include "einvoice_admin/rules/CfdiStatusQuery.h"
#include "cfdi/data/TEXTRADATADAO.h"
#include "cfdi/rules/TraceFile.h"
#include "cfdi/rules/tCFDIFactory.h"
#include "platform/base/AppError.h"

CfdiStatusQuery::Respuesta CfdiStatusQuery::consultar(TCON_DB& conn, const Documento& doc, ICFDIPtr& builder)
{
    const QString uuid = doc.uuid.trimmed();
    if (uuid.isEmpty())
        throw AppError(kSIN_TIMBRE);
    const TEXTRADATABEAN extra = TEXTRADATADAO::getDataBean(doc.cia, doc.tipoDoc, doc.folio, doc.serie.trimmed(), conn);
    TTypeCFDI type = TTypeCFDI::m_CFDI_3_3;
    builder = tCFDIFactory::getVersionCFD(extra.version, conn, type);

    TraceFile trace("LOGBTN.TXT");
    trace.add("BEFORE BTN STATUS");
    const TRESULT_WS result = builder->GET_STATUS_CFDI(doc.tipoDoc, uuid);
    trace.add("AFTER BTN STATUS");

    if (result.CORRECTO)
        return {true, result.CODIGO + "\n\n" + result.RESULTADO, kEXITO};
    return {false, result.LIST_ERRORS.value_or(QStringList{result.ERROR}).join("\n"), kERROR};
}
