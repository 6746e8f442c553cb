#pragma once
#include <QDateTime>
#include <QString>

// A payment to apply to a receivable document.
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
};
