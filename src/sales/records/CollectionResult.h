#pragma once

// What a collection dialog hands the sale's save besides the run's collection record. A save
// without the dialog that sets a value has it at 0.
struct CollectionResult {
    bool goAhead = false;          // accepted: the save may go on
    double vouchers = 0;           // vouchers received (cash dialog)
    double voucherCommission = 0;  // commission on the vouchers (cash dialog)
    double cardCommission = 0;     // commission of the payment type (payment-lines dialog)
    double cashPart = 0;           // cash line of the sale: amount - vouchers, never below 0 (cash dialog)
};
