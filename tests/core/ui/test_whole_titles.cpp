#include "core/ui/grid/WholeTitles.h"
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A shown grid of three columns with long titles, 600 wide, every column 40 wide when made.
struct Grid {
    QStandardItemModel model{1, 3};
    QTableView view;
    Grid()
    {
        model.setHorizontalHeaderLabels({"NOMBRE DEL PRODUCTO", "PRECIO PROMOCION", "FACTOR DE CONVERSION"});
        view.setModel(&model);
        view.horizontalHeader()->setDefaultSectionSize(40);
        view.horizontalHeader()->setSortIndicatorShown(true);
        view.setSortingEnabled(true);
        view.resize(600, 200);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    QHeaderView* header() { return view.horizontalHeader(); }
    // The titles drawn narrower than their text.
    QStringList cut()
    {
        QStringList cut;
        for (int i = 0; i < header()->count(); ++i)
            if (!header()->isSectionHidden(i) && header()->sectionSize(i) < WholeTitles::titleWidth(header(), i))
                cut << model.horizontalHeaderItem(i)->text();
        return cut;
    }
    // Whether the header takes more room than its shown columns, drawing an empty one.
    bool blankRoom()
    {
        int shown = 0;
        for (int i = 0; i < header()->count(); ++i)
            shown += header()->isSectionHidden(i) ? 0 : header()->sectionSize(i);
        return header()->length() != shown;
    }
};

}  // namespace

// Whatever sets a column's width, and whenever, its title stays whole; a grid without room for
// every title scrolls sideways.
TEST(WholeTitles, EveryTitleStaysWholeWhateverSizesTheColumns)
{
    WholeTitles watching;
    const struct {
        const char* what;
        std::function<void(Grid&)> change;
    } cases[] = {
        {"shown as made", [](Grid&) {}},
        {"a column set narrow after it shows", [](Grid& g) { g.view.setColumnWidth(1, 10); }},
        {"a column the user drags narrow", [](Grid& g) { g.header()->resizeSection(0, 5); }},
        {"sorted by a column, whose arrow takes room",
         [](Grid& g) {
             g.view.setColumnWidth(2, WholeTitles::titleWidth(g.header(), 2));
             g.view.sortByColumn(2, Qt::AscendingOrder);
         }},
        {"columns added after it shows",
         [](Grid& g) {
             g.model.setColumnCount(4);
             g.model.setHorizontalHeaderItem(3, new QStandardItem("DESCRIPCION DE LA PROMOCION"));
         }},
        {"the last column stretched over the grid", [](Grid& g) { g.header()->setStretchLastSection(true); }},
        {"a column hidden after it shows", [](Grid& g) { g.view.setColumnHidden(1, true); }},
        {"a column hidden and shown again",
         [](Grid& g) {
             g.view.setColumnHidden(1, true);
             g.view.setColumnHidden(1, false);
         }},
    };
    for (const auto& c : cases) {
        Grid grid;
        c.change(grid);
        QCoreApplication::processEvents();
        EXPECT_EQ(grid.cut(), QStringList()) << c.what;
        EXPECT_FALSE(grid.blankRoom()) << c.what;
    }

    Grid narrow;
    narrow.header()->setStretchLastSection(true);
    narrow.view.resize(200, 200);
    QCoreApplication::processEvents();
    EXPECT_EQ(narrow.cut(), QStringList());
    EXPECT_GT(narrow.view.horizontalScrollBar()->maximum(), 0);
}
