#pragma once
#include "cfdi/data/TUTILS_CFDI.h"
#include "cfdi/records/RecordList.h"
#include "cfdi/records/TDATOS.h"
#include "cfdi/rules/CfdiTexts.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TaxRate.h"
#include "platform/base/AppError.h"
#include "platform/db/EngineErrors.h"
#include <QHash>
#include <QStringList>

// How both CFDI builders read the resolved fields of a layout node.
namespace cfdilayout {

// The values of one node's fields by alias, and the wrapper of the node's failures, which
// names the node and the alias last read (none for a node that names no alias).
class NodeValues {
public:
    NodeValues(const TLIST_DATOS& datos, QString label, bool namesAlias = true)
            : datos_(datos), label_(std::move(label)), namesAlias_(namesAlias)
    {
    }

    QStringList values(const QString& alias)
    {
        setAlias(alias);
        return TUTILS_CFDI::GET_VAL(datos_, alias).VALOR_F;
    }
    // The first value; empty when the alias has none.
    QString value(const QString& alias) { return values(alias).value(0); }
    // The first value; an alias without values fails.
    QString required(const QString& alias) { return listItem(values(alias), 0); }
    // Gives the first value to set when it is not empty.
    template <class Set>
    void whenPresent(const QString& alias, Set set)
    {
        const QString v = value(alias);
        if (!v.isEmpty())
            set(v);
    }
    template <class Work>
    void run(Work work)
    {
        try {
            work();
        } catch (const std::exception& e) {
            throw db::retold(e,
                             [&](const QString& shown) { return shown + ":NODO-" + label_ + ",PROPIEDAD:" + alias_; });
        }
    }
    void setAlias(const QString& alias)
    {
        if (namesAlias_)
            alias_ = alias;
    }

private:
    const TLIST_DATOS& datos_;
    QString label_;
    bool namesAlias_;
    QString alias_;
};

// The values of the concept node's fields by alias, each list read once; a line beyond an
// alias's values fails with the list-index error.
class LineValues {
public:
    explicit LineValues(const TLIST_DATOS& datos) : datos_(datos) {}

    const QStringList& values(const QString& alias)
    {
        auto known = values_.find(alias);
        if (known == values_.end())
            known = values_.insert(alias, TUTILS_CFDI::GET_VAL(datos_, alias).VALOR_F);
        return *known;
    }
    QString at(const QString& alias, int line) { return listItem(values(alias), line); }
    double number(const QString& alias, int line) { return cfditext::number(at(alias, line)); }

private:
    const TLIST_DATOS& datos_;
    QHash<QString, QStringList> values_;
};

// A percentage as a rate: "16" gives "0.160000", "0" gives "0.000000"; an empty text gives none.
inline QString rateOf(const QString& text, double* value = nullptr)
{
    if (text.isEmpty())
        return QString();
    const double rate = taxrate::fractionOfPercent(cfditext::number(text));
    if (value)
        *value = rate;
    return cfditext::rate(rate);
}

// The code of a retained tax: "002" IVA, "001" ISR, none for another.
inline QString retainedTaxCode(const QString& id)
{
    if (id == "IVA")
        return "002";
    if (id == "ISR")
        return "001";
    return QString();
}

}  // namespace cfdilayout
