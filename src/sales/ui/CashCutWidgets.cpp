#include "sales/ui/CashCutWidgets.h"
#include "core/ui/TGridModel.h"
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace cashcut {

QTableView* breakdownGrid(TGridModel* model)
{
    model->setColumns({{"T_IMPORTE", "IMPORTE", 100, MONEY}, {"TPAGO", "TIPO PAGO", 130, {}}});
    auto* view = new QTableView;
    TGridModel::setUp(view, model, false);
    view->verticalHeader()->hide();
    return view;
}

QPushButton* link(const QString& caption)
{
    auto* button = new QPushButton(caption);
    button->setFlat(true);
    button->setStyleSheet("color: blue; text-decoration: underline; text-align: left;");
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QLineEdit* amountField()
{
    auto* field = new QLineEdit(".00");
    field->setReadOnly(true);
    field->setAlignment(Qt::AlignRight);
    return field;
}

}  // namespace cashcut
