/*
 * Adds to the work order screen a double-click that opens the raw material screen for a line. The
 * line's values are copied into a Linea, so the new screen gets no reference to this grid.
 */
#include "inventory/ui/TFORDENTR2ADMMATERIAL.h"
#include "core/ui/TFMAIN.h"
#include "core/ui/grid/EditGridModel.h"
#include "inventory/ui/TFOT_ADM_MAT.h"
#include "platform/base/AppError.h"
#include "platform/ui/UiMessages.h"
#include <QTableView>

TFORDENTR2ADMMATERIAL::TFORDENTR2ADMMATERIAL(QWidget* parent) : TFORDENT_ADM(parent)
{
    setWindowTitle("FORDENTR2ADMMATERIAL");
    // DoubleClicked is left out of the triggers, since a double-click opens the material screen
    // and must not also start a cell editor.
    DBGDET->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    connect(DBGDET, &QTableView::doubleClicked, this,
            [this](const QModelIndex& i) { ui::guarded(this, [&] { abrirMaterial(i.row()); }); });
}

TFOT_ADM_MAT* TFORDENTR2ADMMATERIAL::abrirMaterial(int row)
{
    if (row < 0 || row >= lines_->recordCount())
        return nullptr;
    // Material leaves stock at once: its line must be stored, not in a unit that may be rolled back.
    if (admin_->mode() != WorkOrderAdmin::Mode::Browse)
        throw AppError("GUARDE LA ORDEN DE TRABAJO ANTES DE ASIGNAR MATERIAL");
    TFOT_ADM_MAT::Linea linea;
    linea.OT = lines_->valueAt(row, "FOLIO_OT").toInt();
    linea.CTRL_OT = lines_->valueAt(row, "CTRL").toInt();
    linea.PRODFINAL = lines_->valueAt(row, "CB").toString().trimmed();
    linea.descripcion = lines_->valueAt(row, "NOMBRE").toString().trimmed();
    linea.CANTIDADPF = lines_->valueAt(row, "CANTIDAD").toDouble();
    // Created without a parent. The main window takes it as a child screen when there is one;
    // otherwise it shows as a window of its own.
    auto* screen = new TFOT_ADM_MAT(linea);
    if (TFMAIN* main = TFMAIN::instance())
        main->openChild(screen);
    else
        screen->show();
    return screen;
}
