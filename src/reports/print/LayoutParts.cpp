#include "reports/print/LayoutParts.h"
#include "core/base/Rounding.h"
#include "core/base/SystemFormat.h"
#include "core/base/TFFunctions.h"
#include "core/data/TCiaDao.h"
#include "reports/print/PrintItems.h"

namespace layoutparts {

QString amountInWords(double total, const QString& words1, const QString& words2)
{
    return TFFunctions::cantidad_letra(QString::number(roundHalfAwayFromZero(total, 2), 'f', 2), words1, words2);
}

QString general(double value) { return QString::number(value, 'g', 15); }

double numberOrZero(const QString& text) { return sysfmt::toFloat(text.trimmed()).value_or(0); }

TMapVariant companyRow(TCON_DB& conn, int cia, QImage* logo)
{
    const TListMapVariant rows = TCiaDao(conn).GET_PROD_DATOS_CIA(cia, logo);
    return rows.isEmpty() ? TMapVariant() : rows.first();
}

rpt::Label& labelOf(const rpt::Report& report, const QString& name)
{
    return PrintItems::itemOf<rpt::Label>(report, name);
}

void setCaption(const rpt::Report& report, const QString& name, const QString& text)
{
    labelOf(report, name).caption = text;
}

}  // namespace layoutparts
