#include "finance/ui/DueChoices.h"
#include "core/ui/ScreenParts.h"
#include "finance/rules/ReceivablesQuery.h"
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>

DueChoices::DueChoices()
        : all(new QRadioButton("TODAS")), overdue(new QRadioButton("VENCIDAS")),
          dueSoon(new QRadioButton("POR VENCER")), days(new QSpinBox), paid(new QCheckBox("PAGADAS"))
{
    all->setChecked(true);
    days->setRange(0, 9999);
    days->setValue(0);
    days->hide();
}

QList<QLabel*> dueLegends()
{
    using screenparts::colourLegend;
    return {
        colourLegend("PAGADAS", ReceivablesQuery::PAID), colourLegend("VARIOS DIAS ", ReceivablesQuery::SEVERAL_DAYS),
        colourLegend("POR VENCER", ReceivablesQuery::DUE_SOON), colourLegend("VENCIDAS", ReceivablesQuery::OVERDUE)};
}
