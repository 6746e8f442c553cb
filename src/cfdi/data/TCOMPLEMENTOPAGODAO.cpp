#include "cfdi/data/TCOMPLEMENTOPAGODAO.h"
#include "core/base/FormatFloat.h"
#include "core/base/Rounding.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"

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

// Highest value of the statement's one column + 1, or 1 when it gives null.
int nextNumber(db::Query& q)
{
    q.open();
    return q.field(0).isNull() ? 1 : q.field(0).asInt() + 1;
}

void reopen(db::Query& q, const char* sql)
{
    q.close();
    q.setSQL(sql);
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
        // The document's balances are in its own currency, with that currency's decimals.
        const QString monedaDR = d.MonedaDR.trimmed();
        const int decimales = monedaDR.isEmpty() ? NUM_DEC : currencyDecimals(monedaDR, CON);
        d.ImpSaldoAnt = moneyText(q.field("IMPSALDOANT"), decimales);
        d.ImpPagado = moneyText(q.field("IMPPAGADO"), decimales);
        d.ImpSaldoInsoluto = moneyText(q.field("IMPSALDOINS"), decimales);
        d.fecha_mov = q.field("FECHA_PAGO").asDateTime();
        d.tipo_pago = q.field("TIPO_PAGO").asInt();
        docs << d;
    }
    return docs;
}

int TCOMPLEMENTOPAGODAO::GET_CTRL(int VFOL_SAL, TCON_DB& CON)
{
    db::Query q;
    CON.SET_PROPERTIES(q);
    q.setSQL("SELECT MAX(CTRL) FROM FAC_ELEC_PAGO WHERE FOL_SAL=:VFOL_SAL");
    q.bind("VFOL_SAL", VFOL_SAL);
    return nextNumber(q);
}

TListMapString TCOMPLEMENTOPAGODAO::GET_ALL_COMPL_PAGOS_CTRL(int VFOLSAL, TCON_DB& CON)
{
    db::Query q;
    CON.SET_PROPERTIES(q);
    q.setSQL("SELECT CTRL FROM FAC_ELEC_PAGO WHERE FOL_SAL=:VFOL_SAL ORDER BY CTRL");
    q.bind("VFOL_SAL", VFOLSAL);
    q.open();
    return TIBQ_CONV::IBQTOLIST(q);
}

void TCOMPLEMENTOPAGODAO::GET_ALL_COMPL_PAGOS_CTRL_TO_QRY(db::Query& VIBQ, int VFOLSAL)
{
    reopen(VIBQ, "SELECT CTRL FROM FAC_ELEC_PAGO WHERE FOL_SAL=:VFOL_SAL ORDER BY CTRL");
    VIBQ.bind("VFOL_SAL", VFOLSAL);
    VIBQ.open();
}

void TCOMPLEMENTOPAGODAO::GET_PAGO_GEN(db::Query& VIBQ, int VFOL_SAL, int VCTRL)
{
    reopen(VIBQ, "SELECT * FROM FAC_ELEC_PAGO WHERE FOL_SAL=:VFOL_SAL AND CTRL=:VCTRL");
    VIBQ.bind("VFOL_SAL", VFOL_SAL).bind("VCTRL", VCTRL);
    VIBQ.open();
}

void TCOMPLEMENTOPAGODAO::UPDATE_REL_DOC_ONCANCELPAGO(int VTD, int VFOLIO, const QString& VSERIE, TCON_DB& CON)
{
    db::Query q;
    CON.SET_PROPERTIES(q);
    q.setSQL("UPDATE PAGOS SET TD_REL=NULL,FOLIO_PAGO=NULL,SERIE_FOLIO_PAGOS=NULL "
             "WHERE TD_REL=:VTD AND FOLIO_PAGO=:VFOLIO AND SERIE_FOLIO_PAGOS=:VSERIE");
    q.bind("VTD", VTD).bind("VFOLIO", VFOLIO).bind("VSERIE", VSERIE);
    q.exec();
}

int TCOMPLEMENTOPAGODETDAO::GET_CTRL(int VFOL_SAL, int VCTRL, TCON_DB& CON)
{
    db::Query q;
    CON.SET_PROPERTIES(q);
    q.setSQL("SELECT MAX(CTRL_DET) FROM FAC_ELEC_PAGO_DET WHERE FOL_SAL=:VFOL_SAL AND CTRL=:VCTRL");
    q.bind("VFOL_SAL", VFOL_SAL).bind("VCTRL", VCTRL);
    return nextNumber(q);
}

double TCOMPLEMENTOPAGODETDAO::TOTAL_PAGOS(int VFOL_SAL, int VCTRL, TCON_DB& CON)
{
    db::Query q;
    CON.SET_PROPERTIES(q);
    q.setSQL("SELECT COALESCE(SUM(IMPPAGADO),0) FROM FAC_ELEC_PAGO_DET WHERE FOL_SAL=:VFOL_SAL AND CTRL=:VCTRL");
    q.bind("VFOL_SAL", VFOL_SAL).bind("VCTRL", VCTRL);
    q.open();
    return q.field(0).asDouble();
}

void TCOMPLEMENTOPAGODETDAO::GET_ALL_COMPL_PAGOS_DET_CTRL_TO_QRY(db::Query& VIBQ2, int VFOLSAL, int vctrl)
{
    reopen(VIBQ2, "SELECT CTRL_DET FROM FAC_ELEC_PAGO_DET WHERE FOL_SAL=:VFOL_SAL AND CTRL=:VCTRL ORDER BY CTRL_DET");
    VIBQ2.bind("VFOL_SAL", VFOLSAL).bind("VCTRL", vctrl);
    VIBQ2.open();
}

void TCOMPLEMENTOPAGODETDAO::GET_DOCTO_REL_DET(db::Query& VIBQ, int VFOLSAL, int vctrl, int VCTRLDET)
{
    reopen(VIBQ, "SELECT * FROM FAC_ELEC_PAGO_DET WHERE FOL_SAL=:VFOL_SAL AND CTRL=:VCTRL AND CTRL_DET=:VCTRL_DET");
    VIBQ.bind("VFOL_SAL", VFOLSAL).bind("VCTRL", vctrl).bind("VCTRL_DET", VCTRLDET);
    VIBQ.open();
}
