#pragma once
#include "core/base/RowTypes.h"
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

private:
    QString documentKind() const;
    QString folio() const;
    QString paymentTerms() const;
    QString currency() const;
    QString exchangeRate() const;

    const TVENTA_& venta_;
    const TMapString& vars_;
    TCON_DB& conn_;
};
