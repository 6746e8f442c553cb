#pragma once
#include "sales/records/CollectionResult.h"
#include <QString>

class TCAMBIO;

// The arithmetic of the cash dialog: cash received and vouchers against the sale's amount.
class CashCollection {
public:
    static const char* const kVouchersAboveTotal;

    explicit CashCollection(double amount) : amount_(amount) {}

    // The largest amount the collection dialogs take.
    static constexpr double kMaxAmount = 1000000000;

    // A typed amount; empty, not a number, below 0 or above kMaxAmount reads 0.
    static double readAmount(const QString& text);
    // Amounts as the dialogs show them: "###,###,###.00".
    static QString format(double value);

    void setReceived(const QString& text) { received_ = text; }
    void setVouchers(const QString& text) { vouchers_ = text; }

    double amount() const { return amount_; }
    // The commission on vouchers, at the voucher rate (0: nothing sets another).
    double commission() const { return readAmount(vouchers_) * kVoucherRate; }
    double total() const { return amount_ + commission(); }
    // received + vouchers - total; may be negative.
    double change() const { return readAmount(received_) + readAmount(vouchers_) - total(); }
    bool vouchersExceedTotal() const { return readAmount(vouchers_) > total(); }

    // Accepts the collection into the run's record and gives the save its values. Raises
    // "Error FAVOR DE INGRESAR LA CANTIDAD RECIBIDA DEL CLIENTE " when checkReceived is on and
    // neither cash nor vouchers were given, kVouchersAboveTotal for vouchers above the total and
    // "ERROR EL CAMBIO ES NEGATIVO" when the cash given does not cover the total; the record is
    // left alone then.
    CollectionResult accept(bool checkReceived, TCAMBIO& record) const;

private:
    static constexpr double kVoucherRate = 0;
    double amount_;
    QString received_;
    QString vouchers_;
};
