#include "finance/ui/PaymentForm.h"
#include "core/base/FormatFloat.h"
#include "core/rules/TDMod.h"
#include "platform/base/AppError.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace paymentform {

namespace {

double shownAmount(const QString& text)
{
    try {
        return TDMod::unformatfloat(text);
    } catch (const AppError&) {
        return 0.0;
    }
}

}  // namespace

QGridLayout* fields(const QList<std::pair<const char*, QWidget*>>& captioned, QPushButton* save, QPushButton* print)
{
    auto* form = new QGridLayout;
    int line = 0;
    for (const auto& [caption, widget] : captioned) {
        form->addWidget(new QLabel(caption), line, 0);
        form->addWidget(widget, line++, 1);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(save);
    buttons->addWidget(print);
    form->addLayout(buttons, line, 0, 1, 2);
    form->setRowStretch(line + 1, 1);
    return form;
}

void showPaid(const QString& typed, const QLabel* balance, QLabel* paid, QLabel* total)
{
    if (typed.isEmpty()) {
        paid->setText("0");
        total->setText("0");
        return;
    }
    paid->setText(typed);
    total->setText(formatFloat("###,###,###.00", shownAmount(balance->text()) - shownAmount(typed)));
}

}  // namespace paymentform
