/*
 * Lets the user pick one row from the presentations passed in. The row is copied into selected_
 * before accept(), so the caller can read it once exec() returns.
 */
#include "sales/ui/TFPRODUCTOS.h"
#include "core/ui/TGridModel.h"
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TFPRODUCTOS::TFPRODUCTOS(const TListMapString& presentations, QWidget* parent)
        : QDialog(parent), presentations_(presentations)
{
    setWindowTitle("PRODUCTOS");
    auto* layout = new QVBoxLayout(this);
    model_ = new TGridModel(this);
    model_->setColumns({{"CB", "CODIGO DE BARRAS", 130, {}}, {"NOMBRE", "NOMBRE DEL PRODUCTO", 260, {}}, {"UNIDAD", "UNIDAD DE MEDIDA", 70, {}}});
    model_->setRows(presentations_);
    DBG = new QTableView;
    TGridModel::setUp(DBG, model_, false);
    // The first row starts as current, so SELECCIONAR works without a click in the grid first.
    if (model_->rowCount() > 0)
        DBG->setCurrentIndex(model_->index(0, 0));
    layout->addWidget(DBG);
    BBSELECCIONAR = new QPushButton("SELECCIONAR");
    layout->addWidget(BBSELECCIONAR);
    resize(520, 320);
    connect(BBSELECCIONAR, &QPushButton::clicked, this, &TFPRODUCTOS::pick);
    connect(DBG, &QTableView::doubleClicked, this, &TFPRODUCTOS::pick);
}

void TFPRODUCTOS::pick()
{
    const QModelIndex current = DBG->currentIndex();
    // With an empty list there is no current row; the dialog stays open and selected_ stays empty.
    if (!current.isValid())
        return;
    selected_ = model_->row(current.row());
    accept();
}
