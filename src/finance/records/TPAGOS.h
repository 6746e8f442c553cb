#pragma once
#include <QDateTime>
#include <QString>

// A payment to apply to a receivable document, or one to record against it.
class TPAGOS {
public:
    int VCIA = 0;
    QString VALMACEN;
    int VTD_OR = 0;
    int VFOLIO_OR = 0;
    QString VSERIE_OR;
    QDateTime VFECHA_MOV;
    QDateTime VFECHA_PAGO;
    QString VTIPO_PAGO_DESC;
    int VTIPO_PAGO = 0;
    int VCLIENTE = 0;
    QString VREF;
    int VTIPO_MOV = 0;
    double VMONTO_ABONO = 0;
    double VMONTO_FACTURA = 0;
    int VNUM_PAGOS = 0;
    int VID_BANCO = 0;
    QString VNO_CHEQUE;
    int VNUM_CORTE = 0;
    QString VPV;
    double VTC = 0;  // exchange rate
    int VIDMONEDA = 0;
    QString VUUID;  // of the paid document's CFDI
    // The document that pays this one (credit note or payment document); 0 or empty: none.
    int VFOLIO_PAGO = 0;
    QString VSERIE_FOLIO_PAGO;
    int vTD_PAGO = 0;
};

// One paid document of a payment complement: the payment and the balance it leaves.
class TPAGO_DOCTOREL {
public:
    int VCIA = 0;
    QString VALMACEN;
    QString VUUID;
    int VTD_OR = 0;
    int VFOLIO_OR = 0;
    double VIMPORTE_FAC = 0;  // the document's total
    QString VSERIE_OR;
    QDateTime VFECHA_PAGO;
    QString VTIPO_PAGO_DESC;
    int VTIPO_PAGO = 0;
    double VMONTO_PAGO = 0;
    int VMONEDA_DOCTO_OR = 0;
    double VTIPO_CAMBIO_DOCTO_OR = 0;
    QString VMETODOPAGO_DOCTO_OR;
    qint16 VNUM_PARCIALIDAD = 0;  // instalment number
    double VIMP_SAL_ANT = 0;      // balance before this payment
    double vImpPagado = 0;
    double vImpSaldoInsoluto = 0;  // balance after it
};

// One collected amount of a sale: the payment type, the amount and its exchange rate.
class TPAGOS_MONTO {
public:
    int ID_FORMAPAGO = 0;
    double MONTO = 0;
    double TC = 0;
};
