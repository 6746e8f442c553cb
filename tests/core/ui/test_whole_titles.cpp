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

// Columns a screen sizes from the shop's settings keep the width set, narrow or 0, whenever the
// grid shows, sorts or reads its rows again; the grid's other titles stay whole.
TEST(WholeTitles, ColumnsLeftAloneKeepTheWidthSet)
{
    WholeTitles watching;
    Grid grid;
    grid.view.hide();
    WholeTitles::leaveAlone(grid.header(), {1, 2});
    grid.view.setColumnWidth(0, 10);
    grid.view.setColumnWidth(1, 10);
    grid.view.setColumnWidth(2, 0);
    grid.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid.view));
    grid.view.sortByColumn(1, Qt::AscendingOrder);
    grid.model.setRowCount(3);
    grid.model.setHorizontalHeaderItem(1, new QStandardItem("PRECIO DE PROMOCION"));
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.header()->sectionSize(1), 10);
    EXPECT_EQ(grid.header()->sectionSize(2), 0);
    EXPECT_GE(grid.header()->sectionSize(0), WholeTitles::titleWidth(grid.header(), 0));
}
