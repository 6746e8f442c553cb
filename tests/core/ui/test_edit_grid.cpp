#include "core/base/TCON_DB.h"
#include "core/ui/grid/DbNavigator.h"
#include "core/ui/grid/EditGridModel.h"
#include "core/ui/grid/FieldBinder.h"
#include "platform/base/AppError.h"
#include "platform/ui/UiMessages.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include "support/TestUi.h"
#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class EditGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = TestDb::freshCopy("edit_grid");
        conn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        run("INSERT INTO BANCOS (ID_BANCO, DESCRIPCION) VALUES (1, 'BANAMEX')");
        run("INSERT INTO BANCOS (ID_BANCO, DESCRIPCION) VALUES (2, 'BANORTE')");
        run("INSERT INTO BANCOS (ID_BANCO, DESCRIPCION) VALUES (3, 'HSBC')");
        model.setConnection(conn.get());
        model.setSource({"SELECT ID_BANCO, DESCRIPCION FROM BANCOS WHERE ID_BANCO >= :VDESDE ORDER BY ID_BANCO",
                         "BANCOS",
                         {"ID_BANCO"},
                         {"ID_BANCO", "DESCRIPCION"}});
        model.setColumns({{"ID_BANCO", "CLAVE", {}, {}}, {"DESCRIPCION", "BANCO", {}, {}}});
        model.bindParam("vdesde", 1);
    }
    void run(const QString& sql)
    {
        db::Query q;
        conn->SET_PROPERTIES(q);
        q.setSQL(sql);
        q.exec();
    }
    QString bankName(int id)
    {
        db::Query q;
        conn->SET_PROPERTIES(q);
        q.setSQL("SELECT DESCRIPCION FROM BANCOS WHERE ID_BANCO = :V");
        q.bind("V", id);
        q.open();
        return q.eof() ? QString("<none>") : q.field("DESCRIPCION").asString();
    }
    // The bank's name as another workstation sees it (only committed data counts).
    QString committedName(int id)
    {
        const QVariant v = readCommitted(path, "SELECT DESCRIPCION FROM BANCOS WHERE ID_BANCO = :V", {{"V", id}});
        return v.isNull() ? QString("<none>") : v.toString();
    }
    QString path;
    std::unique_ptr<TCON_DB> conn;
    EditGridModel model;
};

TEST_F(EditGridTest, PassesTheModelTesterThroughEveryOperation)
{
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.open();
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "BANCO");
    model.insert();
    model.setValue("ID_BANCO", 9);
    model.setValue("DESCRIPCION", "SANTANDER");
    model.post();
    EXPECT_TRUE(model.setData(model.index(0, 1), "BANAMEX SA"));
    model.cancel();
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "BANAMEX");
    model.insert();
    model.cancel();
    EXPECT_EQ(model.rowCount(), 4);
    model.last();
    model.remove();
    EXPECT_EQ(model.rowCount(), 3);
    model.refresh();
    model.close();
    EXPECT_EQ(bankName(9), "<none>");
}

TEST_F(EditGridTest, EditedKeyUpdatesTheRowFoundByItsOldKey)
{
    model.open();
    model.locate("ID_BANCO", 2);
    model.setValue("ID_BANCO", 20);
    model.setValue("DESCRIPCION", "BANORTE IXE");
    model.post();
    EXPECT_EQ(bankName(2), "<none>");
    EXPECT_EQ(bankName(20), "BANORTE IXE");
    EXPECT_EQ(bankName(1), "BANAMEX");
    // The written key is now the row's key: a second edit finds it under 20.
    model.setValue("DESCRIPCION", "IXE");
    model.post();
    EXPECT_EQ(bankName(20), "IXE");
    model.remove();
    EXPECT_EQ(bankName(20), "<none>");
    EXPECT_EQ(bankName(3), "HSBC");
}

TEST_F(EditGridTest, RowChangedElsewhereIsNotSilentlyLost)
{
    model.open();
    run("DELETE FROM BANCOS WHERE ID_BANCO = 1");
    model.setValue("DESCRIPCION", "OTRO");
    EXPECT_THROW(model.post(), AppError);
    EXPECT_EQ(model.state(), EditGridModel::State::Edit);
}

TEST_F(EditGridTest, EveryPostAndDeleteIsCommittedAtOnce)
{
    TCON_DB::COMMIT(conn.get(), false);  // the fixture's rows
    model.open();
    model.insert();
    model.setValue("ID_BANCO", 9);
    model.setValue("DESCRIPCION", "SANTANDER");
    model.post();
    EXPECT_EQ(committedName(9), "SANTANDER");
    model.locate("ID_BANCO", 1);
    model.setValue("DESCRIPCION", "BANAMEX SA");
    model.next();  // moving posts the edit
    EXPECT_EQ(committedName(1), "BANAMEX SA");
    model.locate("ID_BANCO", 9);
    model.remove();
    EXPECT_EQ(committedName(9), "<none>");
    EXPECT_FALSE(conn->DBT_->inTransaction());  // nothing is left pending on the screen's connection
}

TEST_F(EditGridTest, RefusedPostIsRolledBackAndKeepsTheRowInEdit)
{
    // Keys that do not tell two rows apart: the update reaches both, and must not stay.
    run("UPDATE BANCOS SET DESCRIPCION = 'BANORTE' WHERE ID_BANCO = 3");
    TCON_DB::COMMIT(conn.get(), false);
    model.setSource(
        {"SELECT ID_BANCO, DESCRIPCION FROM BANCOS ORDER BY ID_BANCO", "BANCOS", {"DESCRIPCION"}, {"DESCRIPCION"}});
    model.open();
    model.locate("ID_BANCO", 2);
    model.setValue("DESCRIPCION", "IXE");
    EXPECT_THROW(model.post(), AppError);
    EXPECT_EQ(model.state(), EditGridModel::State::Edit);
    EXPECT_EQ(model.text("DESCRIPCION"), "IXE");
    EXPECT_EQ(bankName(2), "BANORTE");  // rolled back on the screen's own connection too
    EXPECT_EQ(committedName(3), "BANORTE");

    // A value the engine refuses: the message names the fault in Spanish, the row stays.
    model.setSource({"SELECT ID_BANCO, DESCRIPCION FROM BANCOS ORDER BY ID_BANCO",
                     "BANCOS",
                     {"ID_BANCO"},
                     {"ID_BANCO", "DESCRIPCION"}});
    model.open();
    model.insert();
    model.setValue("ID_BANCO", 1);
    model.setValue("DESCRIPCION", "REPETIDO");
    QStringList messages;
    CapturedUi capture(messages);
    DbNavigator nav(&model);
    nav.button(DbNavigator::Post)->click();
    EXPECT_EQ(messages, QStringList({"YA EXISTE UN REGISTRO CON ESA CLAVE (ID_BANCO = 1)"}));
    EXPECT_EQ(model.state(), EditGridModel::State::Insert);
    EXPECT_EQ(committedName(1), "BANAMEX");
}

TEST_F(EditGridTest, DeleteIsAskedFirst)
{
    TCON_DB::COMMIT(conn.get(), false);
    model.open();
    DbNavigator nav(&model);
    QStringList questions;
    bool answer = false;
    ui::setMessageHandler([&](ui::Kind kind, const QString& text) {
        if (kind == ui::Kind::Question)
            questions << text;
        return answer;
    });
    nav.button(DbNavigator::Delete)->click();
    EXPECT_EQ(model.recordCount(), 3);
    EXPECT_EQ(committedName(1), "BANAMEX");
    answer = true;
    nav.button(DbNavigator::Delete)->click();
    ui::setMessageHandler(nullptr);
    EXPECT_EQ(questions, QStringList({"¿ELIMINAR EL REGISTRO?", "¿ELIMINAR EL REGISTRO?"}));
    EXPECT_EQ(model.recordCount(), 2);
    EXPECT_EQ(committedName(1), "<none>");
}

TEST_F(EditGridTest, HooksAroundPostingAndMovingPostsPendingEdits)
{
    QStringList calls;
    model.onNewRecord = [&](EditGridModel& m) {
        m.setValue("DESCRIPCION", "NUEVO");
        calls << "new";
    };
    model.beforePost = [&](EditGridModel& m) {
        calls << "before";
        if (m.value("ID_BANCO").isNull())
            throw AppError("FALTA CLAVE");
    };
    model.afterPost = [&](EditGridModel&) { calls << "after"; };
    model.open();
    model.insert();
    EXPECT_THROW(model.post(), AppError);
    EXPECT_EQ(model.state(), EditGridModel::State::Insert);
    EXPECT_THROW(model.first(), AppError);  // a refused post keeps the row
    EXPECT_EQ(model.currentRow(), 3);
    model.setValue("ID_BANCO", 7);
    model.first();
    EXPECT_EQ(model.currentRow(), 0);
    EXPECT_EQ(bankName(7), "NUEVO");
    EXPECT_EQ(calls, QStringList({"new", "before", "before", "before", "after"}));

    model.beforeEdit = [](EditGridModel&) { throw AppError("SIN PERMISO"); };
    EXPECT_THROW(model.setValue("DESCRIPCION", "X"), AppError);
    EXPECT_EQ(model.state(), EditGridModel::State::Browse);
    QString reported;
    QObject::connect(&model, &EditGridModel::errorRaised, [&](const QString& m) { reported = m; });
    EXPECT_FALSE(model.setData(model.index(0, 1), "X"));
    EXPECT_EQ(reported, "SIN PERMISO");
}

// A cell entered and left empty through its editor leaves no value in a number or date column,
// as a cell never entered: null where the column takes it, a message naming a column that does
// not.
TEST_F(EditGridTest, AnEditorLeftEmptyOnANumberOrDateColumnStoresNull)
{
    execCommitted(path, "CREATE TABLE CELDAS (ID INTEGER NOT NULL PRIMARY KEY, OPCIONAL DOUBLE PRECISION, "
                        "MINIMO INTEGER NOT NULL, FECHA DATE)");
    TCON_DB cells(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    EditGridModel grid;
    grid.setConnection(&cells);
    grid.setSource({"SELECT ID, OPCIONAL, MINIMO, FECHA FROM CELDAS ORDER BY ID",
                    "CELDAS",
                    {"ID"},
                    {"ID", "OPCIONAL", "MINIMO", "FECHA"}});
    grid.setColumns({{"OPCIONAL", "OPCIONAL", {}, {}}, {"MINIMO", "MINIMO", {}, {}}, {"FECHA", "FECHA", {}, {}}});
    grid.setFieldLabel("MINIMO", "CANTIDAD MINIMA");
    grid.open();
    grid.insert();
    grid.setValue("ID", 1);
    QTableView view;
    view.setModel(&grid);
    view.show();
    for (int column = 0; column < grid.columnCount(); ++column) {
        const QModelIndex cell = grid.index(0, column);
        view.setCurrentIndex(cell);
        view.edit(cell);
        auto* editor = qobject_cast<QLineEdit*>(view.indexWidget(cell));
        ASSERT_NE(editor, nullptr) << column;
        editor->clear();
        QTest::keyClick(editor, Qt::Key_Tab);
    }
    QStringList messages;
    CapturedUi capture(messages);
    DbNavigator nav(&grid);
    nav.button(DbNavigator::Post)->click();
    EXPECT_EQ(messages, QStringList({"EL CAMPO CANTIDAD MINIMA ES OBLIGATORIO"}));
    EXPECT_EQ(grid.state(), EditGridModel::State::Insert);

    grid.setValue("MINIMO", 3);
    nav.button(DbNavigator::Post)->click();
    EXPECT_EQ(messages.size(), 1) << messages.join('|').toStdString();
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM CELDAS WHERE ID=1 AND OPCIONAL IS NULL AND MINIMO=3 AND "
                                  "FECHA IS NULL")
                  .toInt(),
              1);
}

TEST_F(EditGridTest, LookupColumnShowsTheTextOfItsKey)
{
    model.setColumns(
        {{"ID_BANCO", "CLAVE", {}, {}}, {"", "TIPO", "ID_BANCO", {{"1", "NACIONAL"}, {"3", "EXTRANJERO"}}}});
    model.open();
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "NACIONAL");
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), "");
    EXPECT_EQ(model.data(model.index(2, 1)).toString(), "EXTRANJERO");
    EXPECT_EQ(model.data(model.index(2, 1), Qt::EditRole).toInt(), 3);
    EXPECT_TRUE(model.setData(model.index(1, 1), 1));
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), "NACIONAL");
}

TEST_F(EditGridTest, NamesOutsideTheCodeListsAreRefused)
{
    EXPECT_THROW(model.setSource({"SELECT 1 FROM RDB$DATABASE", "BANCOS; DROP TABLE X", {"ID"}, {"ID"}}), AppError);
    EXPECT_THROW(model.setSource({"SELECT 1 FROM RDB$DATABASE", "BANCOS", {"ID"}, {"A=1 --"}}), AppError);
}

TEST_F(EditGridTest, NavigatorAndBoundEditFollowTheModel)
{
    QStringList messages;
    CapturedUi capture(messages);
    QWidget screen;
    DbNavigator nav(&model, DbNavigator::First | DbNavigator::Next | DbNavigator::Post | DbNavigator::Cancel, &screen);
    EXPECT_EQ(nav.button(DbNavigator::Insert), nullptr);
    auto* edit = new QLineEdit(&screen);
    FieldBinder binder(&model);
    binder.bind(edit, "DESCRIPCION");
    model.open();
    EXPECT_EQ(edit->text(), "BANAMEX");
    EXPECT_FALSE(nav.button(DbNavigator::First)->isEnabled());
    EXPECT_FALSE(nav.button(DbNavigator::Post)->isEnabled());
    QTest::mouseClick(nav.button(DbNavigator::Next), Qt::LeftButton);
    EXPECT_EQ(edit->text(), "BANORTE");
    edit->selectAll();
    QTest::keyClicks(edit, "AFIRME");
    EXPECT_EQ(model.state(), EditGridModel::State::Edit);
    EXPECT_TRUE(nav.button(DbNavigator::Post)->isEnabled());
    QTest::mouseClick(nav.button(DbNavigator::Post), Qt::LeftButton);
    EXPECT_EQ(bankName(2), "AFIRME");
    model.beforeEdit = [](EditGridModel&) { throw AppError("SIN PERMISO PARA ACTUALIZAR"); };
    QTest::keyClicks(edit, "X");
    EXPECT_EQ(messages, QStringList({"SIN PERMISO PARA ACTUALIZAR"}));
    EXPECT_EQ(edit->text(), "AFIRME");
}

}  // namespace

namespace {

TEST_F(EditGridTest, PagedListReadsMoreAsNeededWithoutSkippingOrRepeatingRows)
{
    for (int id = 4; id <= 9; ++id)
        run(QString("INSERT INTO BANCOS (ID_BANCO, DESCRIPCION) VALUES (%1, 'BANCO %1')").arg(id));
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setPageSize(2);
    model.open();
    ASSERT_EQ(model.rowCount(), 2);
    ASSERT_TRUE(model.canFetchMore({}));
    model.fetchMore({});
    EXPECT_EQ(model.rowCount(), 4);

    // A deleted row moves the later ones up: the next page starts at the right one.
    model.setCurrentRow(1);
    model.remove();
    model.fetchMore({});
    // A row inserted among those not read yet is not listed twice.
    model.insert();
    model.setValue("ID_BANCO", 8);
    EXPECT_THROW(model.post(), std::exception);  // 8 exists
    model.setValue("ID_BANCO", 10);
    model.setValue("DESCRIPCION", "NUEVO");
    model.post();
    EXPECT_TRUE(model.locate("ID_BANCO", 9));
    EXPECT_FALSE(model.canFetchMore({}));
    QList<int> ids;
    for (int r = 0; r < model.rowCount(); ++r)
        ids << model.valueAt(r, "ID_BANCO").toInt();
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (QList<int>{1, 3, 4, 5, 6, 7, 8, 9, 10}));
}

}  // namespace
