/*
 * Exercises the screens that maintain invoice layouts, their fields and the general invoicing
 * data. Edits are made through each screen's grid model or widgets and end in a post or a cancel.
 * Results are then read back with SQL, through TFAC_ELECDAO, or from a newly opened screen. The
 * screens take no arguments, so the fixture's TDMod must be set up before one is created.
 */
#include "cfdi/data/TFAC_ELECDAO.h"
#include "core/base/TCON_DB.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "core/rules/TDMod.h"
#include "core/ui/grid/DbNavigator.h"
#include "core/ui/grid/EditGridModel.h"
#include "einvoice_admin/ui/LayoutScreens.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include "support/TestUi.h"
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

class LayoutScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        database = TestDb::freshCopy("layout_screens");
        dmod = std::make_unique<TDMod>(TestDb::runDir() + "/");
        dmod->DBZUVA.databaseName = database;
        dmod->DBZUVA.params = QStringList{TestDb::USER_LINE, TestDb::PASSWORD_LINE};
    }
    // Queries by database name instead of asking a screen's model, so a check sees what was stored
    // and not what is merely displayed.
    QVariant value(const QString& sql, const QVariantMap& params = {}) { return readCommitted(database, sql, params); }

    QString database;
    std::unique_ptr<TDMod> dmod;
    QStringList messages;
    CapturedUi captured{messages};
};

}  // namespace

TEST_F(LayoutScreens, ANodeLayoutBelongsToTheCategoryShownAbove)
{
    TFCAT_FAC_ELEC screen;
    EditGridModel* categories = screen.rows();
    // Moving to category 4 decides which layouts are listed, so the baseline count is taken only
    // afterwards.
    ASSERT_TRUE(categories->locate("ID_CAT_GRAL", 4));
    const int layouts = screen.layouts()->recordCount();
    EXPECT_GT(layouts, 0);
    screen.layouts()->insert();
    screen.layouts()->setValue("ID_LAYOUT", 99);
    screen.layouts()->setValue("DESC_LAYOUT", "PRUEBA");
    // Contradicts the selected category on purpose: the post must store 4, not this 3.
    screen.layouts()->setValue("ID_CAT_GRAL", 3);
    screen.layouts()->post();
    EXPECT_EQ(value("SELECT ID_CAT_GRAL FROM CAT_LAYOUT WHERE ID_LAYOUT=99").toInt(), 4);
    EXPECT_EQ(screen.layouts()->recordCount(), layouts + 1);
}

TEST_F(LayoutScreens, FieldsNeedTheirNameAndTheirDefaultIsWhatTheNextBuildWrites)
{
    {
        TFCAMPOS screen;
        screen.rows()->insert();
        screen.rows()->setValue("NUM_CAMPO", 900);
        screen.rows()->setValue("TABLA", "VENTA");
        // The row has a number and a table but no name, so the post is refused with one message
        // and the row stays in insert state. The cancel below discards it before another row is
        // edited.
        screen.navigator()->button(DbNavigator::Post)->click();
        EXPECT_EQ(messages.size(), 1);
        EXPECT_EQ(screen.rows()->state(), EditGridModel::State::Insert);
        screen.rows()->cancel();

        ASSERT_TRUE(screen.rows()->locate("NUM_CAMPO", 1));
        screen.rows()->setValue("VALOR_DEFAULT", "Z");
        screen.rows()->post();
    }
    // Any layout of category 4 that contains field 1 will do, so the query needs no ordering.
    const int layout = value("SELECT FIRST 1 ID_LAYOUT FROM LAYOUT WHERE ID_CAT_GRAL=4 AND NUM_CAMPO=1").toInt();
    auto conn = dmod->newConnection();
    // Without this count the loop would pass silently if the layout came back without field 1; it
    // also catches a duplicate.
    int found = 0;
    for (const TDATOS& d : TFAC_ELECDAO(*conn).GET_LAYOUT(4, layout, 2))
        if (d.NUM_CAMPO == 1) {
            ++found;
            // An empty value is replaced by the default posted above, so "" comes out as "Z".
            EXPECT_EQ(TFAC_ELECDAO::VALIDAR_DATO(d, ""), "Z");
        }
    EXPECT_EQ(found, 1);
}

TEST_F(LayoutScreens, TheLayoutFieldsShowTheCatalogsDefinitionAndNewRowsTakeTheSelectedLayout)
{
    TFADM_LAYOUTS screen;
    EXPECT_EQ(screen.windowTitle(), "ADMINSITRACION DE LAYOUTS");
    // The combo is searched by description because its positions need not match the category ids;
    // TRIM removes padding that would defeat the match.
    const int cat4 = screen.CBCATEGORIAS->findText(
        value("SELECT TRIM(DESC_GRAL_CAT) FROM FE_CAT_LAYOUT_GRAL WHERE ID_CAT_GRAL=4").toString());
    screen.CBCATEGORIAS->setCurrentIndex(cat4);
    ASSERT_GT(screen.LBLAYOUTS->count(), 0);
    EXPECT_EQ(screen.LBLAYOUTS->currentRow(), 0);
    screen.SHOW_LAYOUT(0);
    EditGridModel* fields = screen.fields();
    const int shown = fields->recordCount();
    ASSERT_GT(shown, 0);

    // A typed field number shows that field's definition.
    fields->first();
    // The definition columns follow the typed number at once, before any post, and the cancel then
    // drops the edit.
    fields->setValue("NUM_CAMPO", 1);
    EXPECT_EQ(fields->data(fields->index(0, 2)).toString(), "SERIE");  // ALIAS
    EXPECT_EQ(fields->data(fields->index(0, 4)).toString(), "VENTA");  // NOMBRE_T
    fields->cancel();

    // A new row belongs to the selected layout and category.
    const int firstLayout = value("SELECT MIN(ID_LAYOUT) FROM CAT_LAYOUT WHERE ID_CAT_GRAL=4").toInt();
    // The list's first row is selected at this point, and the lowest ID_LAYOUT of the category is
    // the value expected for it.
    fields->insert();
    EXPECT_EQ(fields->value("ID_LAYOUT").toInt(), firstLayout);
    EXPECT_EQ(fields->value("ID_CAT_GRAL").toInt(), 4);
    fields->cancel();

    // Another category refills the list; the grid keeps the rows it showed.
    screen.CBCATEGORIAS->setCurrentIndex(screen.CBCATEGORIAS->findText(
        value("SELECT TRIM(DESC_GRAL_CAT) FROM FE_CAT_LAYOUT_GRAL WHERE ID_CAT_GRAL=3").toString()));
    EXPECT_EQ(screen.LBLAYOUTS->count(),
              value("SELECT COUNT(*) FROM CAT_LAYOUT WHERE ID_CAT_GRAL=3").toInt());
    // Changing category does not reload the grid, so the count still matches the layout loaded by
    // SHOW_LAYOUT(0).
    EXPECT_EQ(fields->recordCount(), shown);
}

TEST_F(LayoutScreens, TheGeneralDataKeepThePasswordEncipheredAndTheStartDateAsStored)
{
    {
        TFDATOS_GEN_FE screen;
        EXPECT_TRUE(screen.EDPASSWORD->text().isEmpty());
        screen.rows()->insert();
        screen.rows()->setValue("ID", 1);
        screen.rows()->setValue("SERIE", "A");
        // Typed into the edit and not set on the model, so the post has to pick it up from there
        // and encipher it.
        screen.EDPASSWORD->setText("clave123");
        screen.rows()->post();
    }
    const QString stored = value("SELECT TRIM(PASSWD) FROM FAC_ELEC WHERE ID=1").toString();
    EXPECT_NE(stored, "clave123");
    EXPECT_EQ(TENCRYP_DECRYPT::Descifrar(stored, CLAVE_CIFRADO), "clave123");

    // Written directly with SQL because the screen does not store this date: posting 2025-06-01
    // below still leaves 2024-01-01. It must come before the second screen loads the row.
    execCommitted(database, "UPDATE FAC_ELEC SET FECHA_INICIO_CFDI='2024-01-01 00:00:00'");
    TFDATOS_GEN_FE again;
    EXPECT_EQ(again.EDPASSWORD->text(), "clave123");
    again.rows()->setValue("FECHA_INICIO_CFDI", QDateTime(QDate(2025, 6, 1), QTime()));
    again.rows()->post();
    EXPECT_EQ(value("SELECT FECHA_INICIO_CFDI FROM FAC_ELEC").toDateTime(), QDateTime(QDate(2024, 1, 1), QTime()));
    // Posting again with the password untouched must leave it readable, not enciphered a second
    // time.
    EXPECT_EQ(again.EDPASSWORD->text(), "clave123");
}
