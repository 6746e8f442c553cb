#include "einvoice_admin/rules/PaymentComplementRows.h"
#include "core/base/TCON_DB.h"
#include "core/data/TCFDI3_3_CAT.h"
#include "finance/rules/TCTAXCOB.h"
#include <cmath>

namespace {

double round3(double value) { return std::round(value * 1000.0) / 1000.0; }

}  // namespace

QVariantMap PaymentComplementRows::newPayment(const QDate& fecha)
{
    return {{"FECHA_PAGO", QDateTime(fecha, QTime(0, 0))}, {"MONEDAP", "MXN"}, {"TIPO_CAMBIO", "1"}};
}

PaymentComplementRows::Documento PaymentComplementRows::fromPayment(const TPAGOS& pago, TCON_DB& conn, TCON_DB& conSat)
{
    TCTAXCOB cxc(conn, pago.VCIA);
    const TPAGO_DOCTOREL rel = cxc.GET_DATOS_PAGO_DOC_REL(pago);
    const TPROD_SATBEAN moneda = TCFDI3_3_CAT::GET_MONEDA_FROM_IDSYS(static_cast<qint16>(rel.VMONEDA_DOCTO_OR), conn);
    const TPROD_SATBEAN metodo = TCFDI3_3_CAT::GET_MetodoPago_FROM_ID(rel.VMETODOPAGO_DOCTO_OR, conSat);
    Documento d;
    d.campos = {{"IDDOCUMENTO", pago.VUUID},
                {"SERIE", rel.VSERIE_OR},
                {"FOLIO", QString::number(rel.VFOLIO_OR)},
                {"TD", rel.VTD_OR},
                {"MONEDADR", moneda.ID_CAT_SAT},
                {"METODODEPAGODR", rel.VMETODOPAGO_DOCTO_OR},
                {"NUMPARCIALIDAD", rel.VNUM_PARCIALIDAD},
                {"IMPSALDOANT", round3(rel.VIMP_SAL_ANT)},
                {"IMPPAGADO", round3(rel.vImpPagado)},
                {"IMPSALDOINS", round3(rel.vImpSaldoInsoluto)},
                {"FECHA_PAGO", pago.VFECHA_MOV},
                {"TIPO_PAGO", pago.VTIPO_PAGO}};
    d.descMoneda = moneda.DESC_CAT_SAT;
    d.descMetodo = metodo.DESC_CAT_SAT;
    return d;
}

QVariant PaymentComplementRows::balanceLeft(const QVariant& saldoAnterior, const QVariant& pagado)
{
    bool anteriorIsNumber = false, pagadoIsNumber = false;
    const double anterior = saldoAnterior.toDouble(&anteriorIsNumber), importe = pagado.toDouble(&pagadoIsNumber);
    if (saldoAnterior.isNull() || pagado.isNull() || !anteriorIsNumber || !pagadoIsNumber)
        return {};
    return round3(anterior - importe);
}

void PaymentComplementRows::deletePaymentDocuments(int folSal, int ctrl, TCON_DB& conn)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("DELETE FROM FAC_ELEC_PAGO_DET WHERE FOL_SAL=:VFOLSAL AND CTRL=:VCTRL");
    q.bind("VFOLSAL", folSal).bind("VCTRL", ctrl);
    q.exec();
}
