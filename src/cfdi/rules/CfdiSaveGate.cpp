#include "cfdi/rules/CfdiSaveGate.h"
#include "cfdi/data/LayoutComputedValues.h"
#include "cfdi/rules/CfdiTrial.h"
#include "cfdi/rules/TCFDI_3_3.h"
#include "cfdi/rules/TCFDI_4_0.h"
#include "sales/records/TVENTAGRAL.h"

namespace cfdigate {

namespace {

template <class Builder>
void build(const TVENTAGRAL& venta, TTypeCFDI type, TCON_DB& conn)
{
    const QString folio = QString::number(venta.vfolio);
    const TWHERE job{{"SERIE", venta.VSERIE},
                     {"FOLIO", folio},
                     {"TIPO_DOC", QString::number(venta.vtipo_doc)},
                     {"CIA", QString::number(venta.vcia)},
                     {"VAL_LAST_NOT", "0"},
                     {"CLAVE", QString::number(venta.VCLIENTE)},
                     {"ID_CLAVE", venta.VALM_MOV}};
    const cfditrial::Scope trial;
    Builder builder(conn);
    builder.GENERAR_CFD({}, type, job, {{"FOL_CFDI_ASSIG", folio}}, nullptr);
}

}  // namespace

void refuseUnbuildable(const TVENTAGRAL& venta, TCON_DB& conn)
{
    if (LayoutComputedValues::tipoDeComprobante(venta.vtipo_doc).isEmpty())
        return;
    if (venta.VVERSION.trimmed() == "4.0")
        build<TCFDI_4_0>(venta, TTypeCFDI::m_CFDI_4_0, conn);
    else
        build<TCFDI_3_3>(venta, TTypeCFDI::m_CFDI_3_3, conn);
}

}  // namespace cfdigate
