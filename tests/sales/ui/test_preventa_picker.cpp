/*
 * Checks the dialog in which a pre-sale is picked: the rows it lists for a range of dates, their
 * order, and what the caller gets after Enter or Escape. SetUp takes a fresh copy of the database,
 * points TDMod at it and stores four pre-sales dated from the current day, so the expected rows
 * hold on whatever day the tests run. Each test opens the dialog, works its keys, button or dates,
 * and reads the grid model or selected().
 */
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/TGridModel.h"
#include "sales/data/TPREVENTADAO.h"
#include "sales/ui/TFCPREVENTA.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include <QDateEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class PreventaPickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = TestDb::freshCopy("preventa_picker");
        // The dialog is built without arguments, so the database settings must be in place here
        // before a test opens it.
        dmod = std::make_unique<TDMod>(TestDb::runDir());
        dmod->DBZUVA.databaseName = path;
        dmod->DBZUVA.params = {TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        execSql(conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE) VALUES (1, 8, 'ABARROTES LUNA')");
        const QDateTime today = QDate::currentDate().startOfDay().addSecs(9 * 3600);
        // The folios do not follow the dates, which tells the two orders apart: by folio the first
        // three listed are 104, 102, 101, by time they would be 104, 101, 102.
        const struct {
            int folio;
            QDateTime when;
            QString user;
        } rows[] = {{101, today, "VENDE1"},
                    {102, today.addDays(-1), "VENDE2"},
                    {103, today.addDays(-2), "VENDE3"},
                    {104, today.addSecs(3600), "VENDE4"}};
        for (const auto& r : rows) {
            TPREVENTABEAN p;
            p.ID_PREVENTA = r.folio;
            p.TIPO_MOV = 1;
            p.FECHA_MOV = r.when;
            p.ID_CLIENTE = 8;
            p.USUARIO = r.user;
            p.SERIE = "0";
            TPREVENTADAO::INSERTPREV(false, p, conn);
        }
        // The rows are written on a local connection and must be committed before it goes, or the
        // dialog would not find them.
        TCON_DB::COMMIT(&conn, true);
    }

    static std::unique_ptr<TFCPREVENTA> open()
    {
        auto dialog = std::make_unique<TFCPREVENTA>();
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        return dialog;
    }

    static QStringList listed(const TFCPREVENTA& d)
    {
        QStringList out;
        for (int i = 0; i < d.rows()->rowCount(); ++i)
            out << d.rows()->value(i, "ID_PREVENTA") + " " + d.rows()->value(i, "NOM_CLI");
        return out;
    }

    QString path;
    std::unique_ptr<TDMod> dmod;
};

}  // namespace

TEST_F(PreventaPickerTest, ListsTodayAndTheDayBeforeHighestExitFolioFirst)
{
    auto d = open();
    EXPECT_EQ(d->DTFECINI->date(), QDate::currentDate());
    // The start date shows today, yet 102 of yesterday is listed: the list reaches one day before
    // that date. Only 103, two days old, is left out.
    EXPECT_EQ(listed(*d), (QStringList{"104 ABARROTES LUNA", "102 ABARROTES LUNA", "101 ABARROTES LUNA"}));
    const QAbstractItemModel* model = d->DBG->model();
    EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "FECHA");
    EXPECT_EQ(model->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), "CLIENTE");

    // With yesterday as the start the list reaches two days back, so 103 joins and all four rows
    // show.
    d->DTFECINI->setDate(QDate::currentDate().addDays(-1));
    QTest::mouseClick(d->BBUSCAR, Qt::LeftButton);
    EXPECT_EQ(d->rows()->rowCount(), 4);
}

TEST_F(PreventaPickerTest, EnterHandsThePickToTheCallerAndEscapeNone)
{
    auto d = open();
    // Row 1 is the second of 104, 102, 101, so Enter must hand over 102 and not simply the first
    // row.
    d->DBG->setCurrentIndex(d->DBG->model()->index(1, 0));
    QTest::keyClick(d->DBG, Qt::Key_Return);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->result(), QDialog::Accepted);
    ASSERT_TRUE(d->selected());
    EXPECT_EQ(d->selected()->ID_PREVENTA, 102);
    EXPECT_EQ(d->selected()->USUARIO, "VENDE2");
    EXPECT_EQ(d->selected()->ID_CLIENTE, 8);

    auto other = open();
    QTest::keyClick(other->DBG, Qt::Key_Escape);
    EXPECT_FALSE(other->isVisible());
    EXPECT_EQ(other->result(), QDialog::Rejected);
    EXPECT_FALSE(other->selected());
}

TEST_F(PreventaPickerTest, AnEmptyListPicksNothing)
{
    auto d = open();
    d->DTFECINI->setDate(QDate::currentDate().addDays(10));
    d->DTFECFIN->setDate(QDate::currentDate().addDays(10));
    d->LISTAR();
    EXPECT_EQ(d->rows()->rowCount(), 0);
    // Enter on an empty grid has no row to take, so selected() must stay empty, as it must after
    // the dialog is dismissed.
    QTest::keyClick(d->DBG, Qt::Key_Return);
    EXPECT_FALSE(d->selected());
    d->reject();
    EXPECT_FALSE(d->selected());
}
