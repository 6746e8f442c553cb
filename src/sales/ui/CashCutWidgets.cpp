/*
 * Builds the grid, link button and amount field that the cash-cut screens share, and opens the
 * payment detail window.
 */
#include "sales/ui/CashCutWidgets.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFMAIN.h"
#include "core/ui/TGridModel.h"
#include "sales/ui/TFDETALLECC.h"
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <memory>

namespace cashcut {

QTableView* breakdownGrid(TGridModel* model)
{
    model->setColumns({{"T_IMPORTE", "IMPORTE", 100, MONEY}, {"TPAGO", "TIPO PAGO", 130, {}}});
    // Created without a parent: the caller has to place it in a layout or delete it.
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

void openDetail(TCON_DB& conn, int cut, int selection, const QString& pv)
{
    const TDMod& dmod = TDMod::current();
    // The pointer owns the window while its data loads, so an exception there frees it and nothing
    // half filled is shown. Once released, the window deletes itself on closing.
    auto window = std::make_unique<TFDETALLECC>();
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->GET_DETALLE_CC(conn, dmod.CIA, cut, selection, dmod.ALMACEN.GET_ALM(), pv);
    // Without a main window the detail opens as a top-level window.
    if (TFMAIN* main = TFMAIN::instance())
        main->openChild(window.release());
    else
        window.release()->show();
}

}  // namespace cashcut
