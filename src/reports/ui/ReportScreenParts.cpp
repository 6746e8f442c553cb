/*
 * Supplies the date range box, its starting dates and a grid without view sorting, so that several
 * report screens build these parts alike.
 */
#include "reports/ui/ReportScreenParts.h"
#include "core/base/TUTILS_DB.h"
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>

namespace reportui {

// Overwrites both pointers with new editors that the box's layout takes over; the returned box
// itself has no parent until the caller places it.
QGroupBox* dateRangeBox(QDateEdit*& first, QDateEdit*& last)
{
    auto* range = new QGroupBox("RANGO DE FECHA");
    auto* rangeLayout = new QGridLayout(range);
    first = new QDateEdit;
    last = new QDateEdit;
    for (QDateEdit* date : {first, last}) {
        date->setCalendarPopup(true);
        date->setDisplayFormat("dd/MM/yyyy");
    }
    rangeLayout->addWidget(new QLabel("FECHA INICIAL"), 0, 0);
    rangeLayout->addWidget(first, 1, 0);
    rangeLayout->addWidget(new QLabel("FECHA FINAL"), 0, 1);
    rangeLayout->addWidget(last, 1, 1);
    return range;
}

void startOnServerDate(TCON_DB& conn, QDateEdit* first, QDateEdit* last)
{
    const QDate today = TUTILS_DB::SERVER_DATETIME(conn).date();
    first->setDate(today);
    last->setDate(today);
}

QTableView* unsortedGrid(TGridModel* model, const QList<TGridModel::Column>& columns)
{
    model->setColumns(columns);
    auto* view = new QTableView;
    TGridModel::setUp(view, model, false);
    // Comes after setUp so that sorting ends up off whatever setUp did to the view.
    view->setSortingEnabled(false);
    view->verticalHeader()->hide();
    return view;
}

}  // namespace reportui
