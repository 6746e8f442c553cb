#pragma once
#include <QString>

// The global-information values (SAT periodicity, months and year) that the next invoices to
// the general public carry; kept by the run.
struct GlobalInvoiceValues {
    QString periodicidad;
    QString meses;
    QString anio;

    void clear() { *this = GlobalInvoiceValues(); }
};
