#pragma once
#include "core/base/RowTypes.h"
#include <QDate>
#include <QString>

class TCON_DB;
class TVENTA_;

// The values of the layout fields that come from no table ("SIN_TABLA"), computed from the sale
// being built and the builder's variables, by the field's name.
class LayoutComputedValues {
public:
    LayoutComputedValues(const TVENTA_& venta, const TMapString& vars, TCON_DB& conn);

    // The value named (exactly); an unknown name gives an empty value.
    QString value(const QString& name) const;

    // The TipoDeComprobante of a document kind: I (invoice, advance, charge note), E (credit
    // note), T (transfer), P (payment document); empty for a kind that gets no CFDI.
    static QString tipoDeComprobante(int tipoDoc);
    // The SAT key of a currency of the catalog; empty when it is not there.
    static QString currency(int moneda, TCON_DB& conn);
    // The rate of a currency other than the national one (0) on a day, as the catalog holds it;
    // empty when the day has none.
    static QString exchangeRate(int moneda, const QDate& day, TCON_DB& conn);

private:
    QString documentKind() const;
    QString folio() const;
    QString paymentTerms() const;

    const TVENTA_& venta_;
    const TMapString& vars_;
    TCON_DB& conn_;
};
