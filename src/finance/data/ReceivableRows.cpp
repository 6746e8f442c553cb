#include "finance/data/ReceivableRows.h"
#include "finance/records/TPAGOS.h"
#include "platform/db/Query.h"

namespace {
constexpr int PAYMENT = 2;
constexpr int CREDIT_NOTE_FORM = 3;
QVariant nullWhenZero(int value) { return value == 0 ? QVariant() : QVariant(value); }
QVariant nullWhenEmpty(const QString& value) { return value.isEmpty() ? QVariant() : QVariant(value); }
}  // namespace

PagoRow ReceivableRows::pagoOf(const TPAGOS& pago)
{
    PagoRow row;
    row.CIA = pago.VCIA;
    row.TIPO_DOC = pago.VTD_OR;
    row.SERIE = pago.VSERIE_OR;
    row.FOLIO = pago.VFOLIO_OR;
    row.TIPO_PAGO = pago.VTIPO_PAGO;
    row.ID_BANCO = pago.VID_BANCO;
    row.FECHA = pago.VFECHA_PAGO;
    row.FECHA_COB = pago.VFECHA_PAGO.date();
    row.NO_CHEQUE = pago.VNO_CHEQUE;
    row.REFERENCIA = pago.VREF;
    row.PUNTO_VENTA = pago.VPV;
    row.IMPORTE = pago.VMONTO_ABONO;
    row.TIPO_MOV = pago.VTIPO_MOV;
    row.N_CORTE = nullWhenZero(pago.VNUM_CORTE);
    row.FAC_ALM = pago.VALMACEN;
    row.TIPO_CAMBIO = pago.VTC;
    row.TD_REL = nullWhenZero(pago.vTD_PAGO);
    row.FOLIO_PAGO = nullWhenZero(pago.VFOLIO_PAGO);
    row.SERIE_FOLIO_PAGOS = nullWhenEmpty(pago.VSERIE_FOLIO_PAGO);
    return row;
}

void ReceivableRows::insertPago(db::Query& query, const PagoRow& row)
{
    query.setSQL("INSERT INTO PAGOS (CIA,TIPO_DOC,SERIE,FOLIO,FAC_ALM,TIPO_PAGO,ID_BANCO,FECHA,FECHA_COB,NO_CHEQUE,"
                 "REFERENCIA,IMPORTE,TIPO_MOV,N_CORTE,PUNTO_VENTA,TIPO_CAMBIO,TD_REL,FOLIO_PAGO,SERIE_FOLIO_PAGOS,"
                 "ACARREO) VALUES (:VCIA,:VTIPO_DOC,:VSERIE,:VFOLIO,:VALM,:VTIPO_PAGO,:VID_BANCO,:VFECHA,:VFECHA_COB,"
                 ":VNO_CHEQUE,:VREF,:VIMPORTE,:VTIPO_MOV,:VN_CORTE,:VPV,:VTC,:VTD_REL,:VFOLIO_PAGO,:VSERIE_PAGO,"
                 ":VACARREO)");
    query.bind("VCIA", row.CIA).bind("VTIPO_DOC", row.TIPO_DOC).bind("VSERIE", row.SERIE).bind("VFOLIO", row.FOLIO);
    query.bind("VALM", row.FAC_ALM).bind("VTIPO_PAGO", row.TIPO_PAGO).bind("VID_BANCO", row.ID_BANCO);
    query.bind("VFECHA", row.FECHA).bind("VFECHA_COB", ReceivedMoney::collectionDate(row));
    query.bind("VNO_CHEQUE", row.NO_CHEQUE);
    query.bind("VREF", row.REFERENCIA).bind("VIMPORTE", row.IMPORTE).bind("VTIPO_MOV", row.TIPO_MOV);
    query.bind("VN_CORTE", row.N_CORTE.isNull() ? QVariant() : QVariant(row.N_CORTE.toInt()));
    query.bind("VPV", row.PUNTO_VENTA).bind("VTC", row.TIPO_CAMBIO).bind("VTD_REL", row.TD_REL);
    query.bind("VFOLIO_PAGO", row.FOLIO_PAGO).bind("VSERIE_PAGO", row.SERIE_FOLIO_PAGOS);
    query.bind("VACARREO", row.ACARREO);
    query.exec();
}

void ReceivableRows::insertCartera(db::Query& query, const CarteraRow& row)
{
    query.setSQL("INSERT INTO CARTERA (CIA,TIPO_DOC,SERIE,FOLIO,CLIENTE,HABILI,FECHA,FECHA_VCTO,IMPORTE,PAGADO,ORIGEN,"
                 "TIPO_PAGO,FAC_ALM,TIPO_FAC) VALUES (:VCIA,:VTIPO_DOC,:VSERIE,:VFOLIO,:VCLIENTE,:VHABILI,:VFECHA,"
                 ":VFECHA_VCTO,:VIMPORTE,:VPAGADO,:VORIGEN,:VTIPO_PAGO,:VALM,:VTIPO_FAC)");
    query.bind("VCIA", row.CIA).bind("VTIPO_DOC", row.TIPO_DOC).bind("VSERIE", row.SERIE).bind("VFOLIO", row.FOLIO);
    query.bind("VCLIENTE", row.CLIENTE).bind("VHABILI", row.HABILI).bind("VFECHA", row.FECHA);
    query.bind("VFECHA_VCTO", row.FECHA_VCTO).bind("VIMPORTE", row.IMPORTE).bind("VPAGADO", row.PAGADO);
    query.bind("VORIGEN", row.ORIGEN).bind("VTIPO_PAGO", row.TIPO_PAGO).bind("VALM", row.FAC_ALM);
    query.bind("VTIPO_FAC", row.TIPO_FAC);
    query.exec();
}

QString ReceivedMoney::condition(const QString& alias)
{
    return QString("%1.TIPO_MOV=%2 AND %1.ACARREO=0").arg(alias).arg(PAYMENT);
}

QString StatedPayments::condition(const QString& alias)
{
    return QString(
               "%1.TIPO_MOV=%2 AND %1.IMPORTE>=0.005 AND %1.TIPO_PAGO IS DISTINCT FROM %3 AND %1.ACARREO IN (%4,%5)")
        .arg(alias)
        .arg(PAYMENT)
        .arg(CREDIT_NOTE_FORM)
        .arg(Carried::NOTHING)
        .arg(Carried::INVOICE_PAYMENT);
}

bool StatedPayments::isStated(int tipoMov, int tipoPago, double importe, int acarreo)
{
    return tipoMov == PAYMENT && importe >= 0.005 && tipoPago != CREDIT_NOTE_FORM
           && (acarreo == Carried::NOTHING || acarreo == Carried::INVOICE_PAYMENT);
}

bool ReceivedMoney::isReceived(int tipoMov, int acarreo) { return tipoMov == PAYMENT && acarreo == Carried::NOTHING; }

QDate ReceivedMoney::collectionDate(const PagoRow& row)
{
    if (row.FECHA_COB.isValid() || !isReceived(row.TIPO_MOV, row.ACARREO) || row.TIPO_PAGO == CREDIT_NOTE_FORM)
        return row.FECHA_COB;
    return row.FECHA.date();
}

void ReceivedMoney::carriedOntoInvoice(PagoRow& row, int carried)
{
    row.ACARREO = carried;
    row.N_CORTE = -1;
}
