#include "einvoice_admin/rules/InvoiceGlobalData.h"
#include "cfdi/data/TEXTRADATADAO.h"
#include "core/base/TCON_DB.h"

TEXTRADATABEAN InvoiceGlobalData::SET_DATA_INI(int vcia, int vtd, int vfolio, const QString& vserie, type_mood mode)
{
    mode_ = mode;
    if (mode == m_factura) {
        bean_ = TEXTRADATADAO::getDataBean(vcia, vtd, vfolio, vserie, conn_);
    } else {
        bean_ = TEXTRADATABEAN();
        bean_.periodicidad = run_.periodicidad;
        bean_.meses = run_.meses;
        bean_.anio = run_.anio;
    }
    return bean_;
}

void InvoiceGlobalData::save(const QString& periodicidad, const QString& meses, const QString& anio)
{
    if (mode_ == m_preventa) {
        run_ = {periodicidad, meses, anio};
        return;
    }
    bean_.periodicidad = periodicidad;
    bean_.meses = meses;
    bean_.anio = anio;
    TEXTRADATADAO::insertUpdate(bean_, conn_);
    TCON_DB::COMMIT(&conn_, false);
}
