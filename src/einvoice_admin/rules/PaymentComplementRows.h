#pragma once
#include "finance/records/TPAGOS.h"
#include <QDate>
#include <QString>
#include <QVariantMap>

class TCON_DB;

// The rows of a payment document's complement (FAC_ELEC_PAGO and FAC_ELEC_PAGO_DET) as its
// editor writes them, on the caller's connection; nothing is committed.
class PaymentComplementRows {
public:
    // A new payment's defaults: the day chosen, pesos at rate 1.
    static QVariantMap newPayment(const QDate& fecha);

    // A paid document's values from a received payment, with the texts shown beside its currency
    // and payment method. The currency is read on conn, the method on the SAT catalogs.
    struct Documento {
        QVariantMap campos;
        QString descMoneda;
        QString descMetodo;
    };
    static Documento fromPayment(const TPAGOS& pago, TCON_DB& conn, TCON_DB& conSat);

    // The balance a paid document is left with: its balance before less what is paid, at the 3
    // decimals its values are kept with; no value while either is no number.
    static QVariant balanceLeft(const QVariant& saldoAnterior, const QVariant& pagado);

    // The documents of payment ctrl go with it.
    static void deletePaymentDocuments(int folSal, int ctrl, TCON_DB& conn);
};
