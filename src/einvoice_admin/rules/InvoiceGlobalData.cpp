#include "einvoice_admin/rules/InvoiceGlobalData.h"
#include "cfdi/data/TEXTRADATADAO.h"
#include "cfdi/rules/CfdiSatRefusals.h"
#include "core/base/TCON_DB.h"
#include "core/base/TUTILS_DB.h"
#include "platform/base/AppError.h"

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

QDate InvoiceGlobalData::documentDate() const
{
    if (mode_ == m_factura) {
        db::Query q;
        conn_.SET_PROPERTIES(q);
        q.setSQL("SELECT FECHA FROM VENTA WHERE CIA=:VCIA AND TIPO_DOC=:VTD AND SERIE=:VSERIE AND FOLIO=:VFOLIO");
        q.bind("VCIA", bean_.cia).bind("VTD", bean_.tipoDoc).bind("VSERIE", bean_.serie).bind("VFOLIO", bean_.folio);
        q.open();
        if (!q.eof())
            return q.field("FECHA").asDateTime().date();
    }
    return TUTILS_DB::SERVER_DATETIME(conn_).date();
}

void InvoiceGlobalData::save(const QString& periodicidad, const QString& meses, const QString& anio)
{
    if (!periodicidad.isEmpty() || !meses.isEmpty() || !anio.isEmpty()) {
        const QString refused = cfdirefusal::globalInformation(periodicidad, meses, anio, documentDate());
        if (!refused.isEmpty())
            throw AppError("Error: " + refused);
    }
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
