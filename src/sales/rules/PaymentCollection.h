#pragma once
#include "core/records/TCAMBIO.h"
#include "sales/records/CollectionResult.h"
#include <QList>

// The arithmetic of the payment-lines dialog: one line per payment type against the debt,
// with an optional commission of the payment type on top of the debt.
class PaymentCollection {
public:
    static constexpr qint16 kCash = 0;  // payment type "EFECTIVO"

    // 0 cash, 1 credit.
    void setSaleKind(int tipoVenta) { tipoVenta_ = tipoVenta; }
    bool credit() const { return tipoVenta_ == 1; }
    // The debt before any commission, and the debt to collect.
    void setDebtBeforeCommission(double debt) { debtOr_ = debt; }
    void setDebt(double debt) { debt_ = debt; }
    double debt() const { return debt_; }
    double commission() const { return commission_; }

    // The commission of a payment type: rate x debt before commission, the debt growing by it,
    // both rounded to one decimal (ties to even). A rate of 0 or less takes it off again.
    void applyCommissionRate(double rate);

    static inline const QString kNotAnAmount = "Error: IMPORTE NO VALIDO, FAVOR DE VERIFICAR";

    // Adds a line of that payment type. Raises kNotAnAmount for an amount that is not a finite
    // number and "Error NO SE PUEDE REBASAR EL IMPORTE CON OTRO
    // TIPO DE PAGO..." when a type other than cash would pay more than the debt; adds nothing
    // for an amount of 0 or less or when the debt is paid. Of a cash amount above what is owed
    // only the owed part is applied (IMPORTE_REAL).
    void add(qint16 typeId, const QString& typeText, double amount);
    // Takes a line out; the parts applied of the others follow, as when the debt changes.
    void remove(int index);
    const QList<TDATA_PAGO>& lines() const { return lines_; }

    // The sum of the amounts given.
    double paid() const;
    // What is still owed and the change, with an amount typed but not yet added.
    double owed() const;
    double change(double typed = 0) const;
    // A credit sale accepts always; a cash one once the debt is paid.
    bool canAccept() const;

    // Accepts into the run's record: its payment list becomes these lines, R_RECIBO what was
    // given and R_CAMBIO the change. Raises "Validacion no puede haber dos o mas tipos de la
    // misma forma de pago" for two lines of one type (the record untouched) and, when
    // canAccept refuses, "NO ESTA COMPLETO EL PAGO, VERIFICAR " (the record emptied).
    CollectionResult accept(TCAMBIO& record) const;

private:
    // The part of an amount that pays the debt after what was given before it.
    double applied(double given, double amount) const;
    void reapply();

    int tipoVenta_ = 0;
    double debtOr_ = 0;
    double debt_ = 0;
    double commission_ = 0;
    QList<TDATA_PAGO> lines_;
};
