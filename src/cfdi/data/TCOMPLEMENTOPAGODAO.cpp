#include "cfdi/data/TCOMPLEMENTOPAGODAO.h"
#include "core/base/FormatFloat.h"
#include "core/base/Rounding.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"

namespace {

// A stored amount as the complement writes it: rounded to the currency's decimals, no
// thousands separator; empty stays empty.
QString moneyText(const db::Field& field, int decimals)
{
    if (field.isNull())
        return QString();
    const QString mask = "############0." + QString(decimals, '0');
    return formatFloat(mask, roundHalfAwayFromZero(field.asDouble(), decimals));
}

QString text(const db::Query& q, const char* column) { return q.field(column).asString().trimmed(); }

int currencyDecimals(const QString& monedaP, TCON_DB& con)
{
    db::Query q;
    con.SET_PROPERTIES(q);
    q.setSQL("SELECT DATO_SAT FROM MONEDA WHERE ID_MON_SAT=:VMONEDA");
    q.bind("VMONEDA", monedaP);
    q.open();
    return sysfmt::toIntOrRaise(q.eof() ? QString() : q.field("DATO_SAT").asString().trimmed());
}

}  // namespace

QList<tcomplemento_pago> TCOMPLEMENTOPAGODAO::GET_FILL_COMP_PAGOS(int VFOL_SAL, TCON_DB& CON)
{
    QList<tcomplemento_pago> pagos = GET_ALL_COMP_PAGOS_DATOS(VFOL_SAL, CON);
    for (tcomplemento_pago& pago : pagos)
        pago.DoctosRelacionados =
            TCOMPLEMENTOPAGODETDAO::GET_ALL_COMP_PAGOS_DET_DATOS(VFOL_SAL, pago.CTRL, CON, pago.num_dec);
    return pagos;
}

QList<tcomplemento_pago> TCOMPLEMENTOPAGODAO::GET_ALL_COMP_PAGOS_DATOS(int VFOL_SAL, TCON_DB& CON)
{
    db::Query q;
    CON.SET_PROPERTIES(q);
    q.setSQL("SELECT * FROM FAC_ELEC_PAGO WHERE FOL_SAL=:VFOL_SAL");
    q.bind("VFOL_SAL", VFOL_SAL);
    q.open();
    QList<tcomplemento_pago> pagos;
    for (; !q.eof(); q.next()) {
        tcomplemento_pago p;
        p.FOL_SAL = q.field("FOL_SAL").asInt();
        p.CTRL = q.field("CTRL").asInt();
        p.MonedaP = text(q, "MONEDAP");
        p.num_dec = currencyDecimals(p.MonedaP, CON);
        const db::Field fecha = q.field("FECHA_PAGO");
        p.FechaPago = fecha.isNull() ? QString() : fecha.asDateTime().toString("yyyy-MM-ddTHH:mm:ss");
        p.FormaDePagoP = text(q, "FORMADEPAGO");
        p.TipoCambioP = text(q, "TIPO_CAMBIO");
        p.Monto = moneyText(q.field("MONTO"), p.num_dec);
        p.NumOperacion = text(q, "NUM_OPERACION");
        p.RfcEmisorCtaOrd = text(q, "RFCEMISORCTAORD");
        p.NomBancoOrdExt = text(q, "NOMBANCOORDEXT");
        p.CtaOrdenante = text(q, "CTAORDENANTE");
        p.RfcEmisorCtaBen = text(q, "RFCEMISORCTABEN");
        p.CtaBeneficiario = text(q, "CTABENEFICIARIO");
        p.TipoCadPago = text(q, "TIPOCADPAGO");
        p.CertPago = text(q, "CERTPAGO");
        p.SelloPago = text(q, "SELLOPAGO");
        pagos << p;
    }
    return pagos;
}

QList<tpago_docto_rel> TCOMPLEMENTOPAGODETDAO::GET_ALL_COMP_PAGOS_DET_DATOS(int VFOL_SAL, int VCTRL, TCON_DB& CON,
                                                                            int NUM_DEC)
{
    db::Query q;
    CON.SET_PROPERTIES(q);
    q.setSQL("SELECT * FROM FAC_ELEC_PAGO_DET WHERE FOL_SAL=:VFOL_SAL AND CTRL=:VCTRL ORDER BY CTRL_DET");
    q.bind("VFOL_SAL", VFOL_SAL).bind("VCTRL", VCTRL);
    q.open();
    QList<tpago_docto_rel> docs;
    for (; !q.eof(); q.next()) {
        tpago_docto_rel d;
        d.FOL_SAL = q.field("FOL_SAL").asInt();
        d.CTRL = q.field("CTRL").asInt();
        d.CTRL_DET = q.field("CTRL_DET").asInt();
        d.IdDocumento = text(q, "IDDOCUMENTO");
        d.Serie = text(q, "SERIE");
        d.Folio = q.field("FOLIO").asString();
        d.TD = q.field("TD").asInt();
        d.MonedaDR = q.field("MONEDADR").asString();
        d.TipoCambioDR = q.field("TIPOCAMBIODR").asString();
        d.MetodoDePagoDR = q.field("METODODEPAGODR").asString();
        if (!q.field("NUMPARCIALIDAD").isNull())
            d.NumParcialidad = q.field("NUMPARCIALIDAD").asInt();
        d.ImpSaldoAnt = moneyText(q.field("IMPSALDOANT"), NUM_DEC);
        d.ImpPagado = moneyText(q.field("IMPPAGADO"), NUM_DEC);
        d.ImpSaldoInsoluto = moneyText(q.field("IMPSALDOINS"), NUM_DEC);
        d.fecha_mov = q.field("FECHA_PAGO").asDateTime();
        d.tipo_pago = q.field("TIPO_PAGO").asInt();
        docs << d;
    }
    return docs;
}
