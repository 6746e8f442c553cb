/*
 * Builds small shared widgets and ties the current rows of two grids together.
 */
#include "core/ui/ScreenParts.h"
#include "core/ui/TGridModel.h"
#include <QDateEdit>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTableView>

namespace screenparts {

QDateEdit* datePicker(const QDate& date)
{
    auto* picker = new QDateEdit(date);
    picker->setDisplayFormat("dd/MM/yyyy");
    picker->setCalendarPopup(true);
    return picker;
}

QLabel* colourLegend(const QString& caption, int bgr)
{
    auto* l = new QLabel(caption);
    // Without this the label doesn't paint its palette background, and the colour wouldn't show.
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, TGridModel::windowsColour(bgr));
    l->setPalette(p);
    return l;
}

// Red 255, green 128 and blue 0 give 0x0080FF, which is 33023.
int bgrOf(const QColor& colour) { return (colour.blue() << 16) | (colour.green() << 8) | colour.red(); }

namespace {

// The row comparison ends the echo between two views that follow each other. The leader needs its
// model set beforehand, because the connection is made to the selection model it has now.
void follow(QTableView* leader, QTableView* follower)
{
    QObject::connect(leader->selectionModel(), &QItemSelectionModel::currentRowChanged, follower,
                     [follower](const QModelIndex& current) {
                         if (current.isValid() && follower->currentIndex().row() != current.row())
                             follower->selectRow(current.row());
                     });
}

}  // namespace

void keepOnSameRow(QTableView* first, QTableView* second)
{
    follow(first, second);
    follow(second, first);
}

}  // namespace screenparts
