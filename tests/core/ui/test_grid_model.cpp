#include "core/test_product_fixture.h"
#include "core/ui/TGridModel.h"
#include "platform/db/DbError.h"
#include "support/TestUi.h"
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QList<TGridModel::Column> columns()
{
    return {{"CB", "CB", 90, ""},
            {"nombre", "NOMBRE", 0, ""},
            {"P_V_MOST", "$ MOSTRADOR", 0, "###,###.00"},
            {"", "", 0, ""}};
}

TListMapString rows()
{
    return {{{"CB", "3"}, {"NOMBRE", "COCO"}, {"P_V_MOST", "1234.5"}, {"STATUS", "1"}},
            {{"CB", "1"}, {"NOMBRE", "ARROZ"}, {"P_V_MOST", "0"}, {"STATUS", "0"}},
            {{"CB", "20"}, {"NOMBRE", "BETABEL"}, {"P_V_MOST", "9.999"}, {"STATUS", "1"}}};
}

QStringList column(const TGridModel& m, int c)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.data(m.index(r, c), Qt::DisplayRole).toString();
    return out;
}

TEST(GridModel, MasksColoursAndSorting)
{
    TGridModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m.setColumns(columns());
    m.setRows(rows());
    m.setColourRule([](const TMapString& row, const QString& field) {
        TGridModel::Colours c;
        if (row.value("STATUS") == "0")
            c.text = 0x0000FF;  // red
        if (field == "P_V_MOST")
            c.back = 0x800000;  // navy
        return c;
    });
    EXPECT_EQ(m.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "$ MOSTRADOR");
    EXPECT_EQ(column(m, 2), (QStringList{"1,234.50", ".00", "10.00"}));
    EXPECT_EQ(m.data(m.index(1, 0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_FALSE(m.data(m.index(0, 0), Qt::ForegroundRole).isValid());
    EXPECT_EQ(m.data(m.index(0, 2), Qt::BackgroundRole).value<QColor>(), QColor(0, 0, 0x80));
    EXPECT_EQ(m.value(0, "nombre"), "COCO");

    m.sort(0, Qt::AscendingOrder);  // numbers in numeric order
    EXPECT_EQ(column(m, 0), (QStringList{"1", "3", "20"}));
    m.sort(2, Qt::DescendingOrder);
    EXPECT_EQ(column(m, 1), (QStringList{"COCO", "BETABEL", "ARROZ"}));
    m.sort(1, Qt::AscendingOrder);
    EXPECT_EQ(column(m, 1), (QStringList{"ARROZ", "BETABEL", "COCO"}));
    EXPECT_EQ(m.data(m.index(0, 0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));  // colour follows its row
}

TEST(GridModel, QueryPagesAndViewSelection)
{
    ProductDb db("grid_model");
    auto conn = db.connect();
    db::Query block;
    conn->SET_PROPERTIES(block);
    block.setParamCheck(false);
    block.setSQL("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 250) DO BEGIN "
                 "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, P_V_MOST) VALUES (1, 'G' || LPAD(:I, 5, '0'), "
                 "'99' || LPAD(:I, 5, '0'), 'GRID ' || :I, :I); I = I + 1; END END");
    block.exec();
    db::Query q;
    conn->SET_PROPERTIES(q);
    q.setSQL("SELECT CB, NOMBRE, P_V_MOST FROM MATERIA ORDER BY CB");
    q.open();

    TGridModel m;
    m.setColumns(columns());
    m.setQuery(&q);
    EXPECT_EQ(m.rowCount(), TGridModel::PAGE);
    EXPECT_TRUE(m.canFetchMore({}));
    // Attached after the reset: the tester fetches more from inside its reset handler.
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);

    QTableView view;
    TGridModel::setUp(&view, &m, true);
    EXPECT_TRUE(view.isColumnHidden(3));
    EXPECT_EQ(view.columnWidth(0), 90);
    view.resize(600, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_EQ(column(m, 0).first(), "9900000");  // no order until a title is clicked

    view.selectRow(4);
    view.selectionModel()->select(m.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(view.selectionModel()->selectedRows().size(), 2);

    // A title click orders the whole result.
    QTest::mouseClick(view.horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(view.horizontalHeader()->sectionViewportPosition(2) + 5, 5));
    EXPECT_EQ(m.rowCount(), 250);
    EXPECT_FALSE(m.canFetchMore({}));
    EXPECT_EQ(m.value(0, "P_V_MOST"), "0");
    EXPECT_EQ(m.value(249, "P_V_MOST"), "249");
    EXPECT_EQ(view.selectionModel()->selectedRows().size(), 2);  // the selection moves with its rows
    TCON_DB::COMMIT(conn.get(), true);
}

// The whole numbers from 1 to 300, in order.
const char* const kNumbers = "WITH RECURSIVE N AS (SELECT 1 AS I FROM RDB$DATABASE UNION ALL "
                             "SELECT I + 1 FROM N WHERE I < 300) SELECT I FROM N";

// Shows the numbers of kNumbers in m, read through q on conn.
void showNumbers(TCON_DB& conn, db::Query& q, TGridModel& m)
{
    conn.SET_PROPERTIES(q);
    q.setSQL(kNumbers);
    q.open();
    m.setColumns({{"I", "I", 0, {}}});
    m.setQuery(&q);
}

// Others read the query a grid shows (an export walks it to its end, a total or a printout part
// of it) and leave it where they stopped: at its first row, amid the rows shown, past them or at
// its end. Scrolled to its end, the grid still shows every row of the result, each once, in order.
TEST(GridModel, EveryRowStaysReachableWhereverAnotherReaderLeftItsQuery)
{
    ProductDb db("grid_model_readers");
    auto conn = db.connect();
    QStringList all;
    for (int i = 1; i <= 300; ++i)
        all << QString::number(i);
    const struct {
        const char* reader;
        int rowsRead;
    } readers[] = {{"back to the first row", 0},
                   {"amid the rows shown", 50},
                   {"past the rows shown", 150},
                   {"to the end, as an export", 300}};
    for (const auto& r : readers) {
        SCOPED_TRACE(r.reader);
        db::Query q;
        TGridModel m;
        showNumbers(*conn, q, m);
        ASSERT_EQ(m.rowCount(), TGridModel::PAGE);
        q.first();
        for (int i = 0; i < r.rowsRead && !q.eof(); ++i)
            q.next();
        while (m.canFetchMore({}))
            m.fetchMore({});
        EXPECT_EQ(column(m, 0), all);
    }
    TCON_DB::COMMIT(conn.get(), true);
}

// The attachment of the query a grid shows ends while the user scrolls: nothing escapes the view's
// request for more rows, the rows shown stay, no more are asked for, and the user reads why.
TEST(GridModel, AQueryLostWhileScrollingKeepsTheRowsShownAndSaysWhy)
{
    ProductDb db("grid_model_lost");
    auto conn = db.connect();
    db::Query q;
    TGridModel m;
    showNumbers(*conn, q, m);
    execCommitted(db.path, "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
    QStringList messages;
    CapturedUi capture(messages);
    EXPECT_NO_THROW(m.fetchMore({}));
    EXPECT_EQ(m.rowCount(), TGridModel::PAGE);
    EXPECT_FALSE(m.canFetchMore({}));
    EXPECT_EQ(messages, QStringList{db::kEngineEnded});
}

// Work that takes the whole list (a batch over its rows) reads them all, or stops: rows that stop
// coming raise instead of leaving the work a part of the list; the rows read stay shown.
TEST(GridModel, WorkOverTheWholeListGetsEveryRowOrStops)
{
    ProductDb db("grid_model_whole");
    auto conn = db.connect();
    db::Query q;
    TGridModel m;
    showNumbers(*conn, q, m);
    m.fetchAll();
    EXPECT_EQ(m.rowCount(), 300);

    q.close();
    q.open();
    m.setQuery(&q);
    execCommitted(db.path, "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
    QStringList messages;
    CapturedUi capture(messages);
    EXPECT_THROW(m.fetchAll(), db::DbError);
    EXPECT_EQ(m.rowCount(), TGridModel::PAGE);
    EXPECT_FALSE(m.canFetchMore({}));
    EXPECT_EQ(messages, QStringList());
}

// A row the screen looks for (the route it stood on, a counted product) is found past the rows
// shown, reading on only as far as it.
TEST(GridModel, ARowPastTheRowsShownIsFound)
{
    ProductDb db("grid_model_find");
    auto conn = db.connect();
    db::Query q;
    TGridModel m;
    showNumbers(*conn, q, m);
    EXPECT_EQ(m.findRow("i", "42"), 41);
    EXPECT_EQ(m.rowCount(), TGridModel::PAGE);
    EXPECT_EQ(m.findRow("I", "250"), 249);
    EXPECT_EQ(m.rowCount(), 3 * TGridModel::PAGE);
    EXPECT_EQ(m.findRow("I", "301"), -1);
    EXPECT_EQ(m.rowCount(), 300);
    TCON_DB::COMMIT(conn.get(), true);
}

}  // namespace
