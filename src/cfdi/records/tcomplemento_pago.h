#pragma once
#include "cfdi/records/TImpuestosCP.h"
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// One document paid by one payment of a payment complement, as stored for the payment
// document or read back from a stamped complement. The texts are the complement's attributes.
class tpago_docto_rel {
public:
    int FOL_SAL = 0;   // exit folio of the payment document
    int CTRL = 0;      // the payment
    int CTRL_DET = 0;  // this paid document within the payment
    QString IdDocumento;
    QString Serie;
    QString Folio;
    int TD = 0;  // document kind of the paid document
    QString MonedaDR;
    QString TipoCambioDR;  // Pagos 2.0: its EquivalenciaDR
    QString MetodoDePagoDR;
    std::optional<qint32> NumParcialidad;  // no value when a stamped Pagos 1.0 document has none
    QString ImpSaldoAnt;
    QString ImpPagado;
    QString ImpSaldoInsoluto;
    QString objetoImpuesto;  // Pagos 2.0 ObjetoImpDR
    QDateTime fecha_mov;     // with tipo_pago, the receivable payment this entry came from
    int tipo_pago = 0;
    TImpuestosCP_bean ImpuestosCP_ByCfdi;  // its taxes in proportion to the amount paid
};

// One payment of a payment complement.
class tcomplemento_pago {
public:
    int FOL_SAL = 0;
    int CTRL = 0;     // payment number within the document, 1-based
    int num_dec = 0;  // decimals of the payment's currency
    QString FechaPago;
    QString FormaDePagoP;
    QString MonedaP;
    QString TipoCambioP;
    QString Monto;
    QString NumOperacion;
    QString RfcEmisorCtaOrd;
    QString NomBancoOrdExt;
    QString CtaOrdenante;
    QString RfcEmisorCtaBen;
    QString CtaBeneficiario;
    QString TipoCadPago;
    QString CertPago;
    QString CadPago;
    QString SelloPago;
    QList<tpago_docto_rel> DoctosRelacionados;
    TImpuestosCP_ALL_DR impuestosPago_ALL_DR;  // the taxes of its paid documents and their grouping
};
