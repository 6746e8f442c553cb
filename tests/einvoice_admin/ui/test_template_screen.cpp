#include "core/rules/TDMod.h"
#include "einvoice_admin/ui/TFPROGRAMACIONFAC.h"
#include "support/TestDb.h"
#include "support/TestUi.h"
#include <QPushButton>
#include <gtest/gtest.h>

// The button runs template 1 on a connection of its own and shows what came of it.
TEST(TemplateScreen, TheButtonRunsTemplateOneAndShowsTheOutcome)
{
    TDMod dmod(TestDb::runDir() + "/");
    dmod.DBZUVA.databaseName = TestDb::freshCopy("template_screen");
    dmod.DBZUVA.params = QStringList{TestDb::USER_LINE, TestDb::PASSWORD_LINE};
    QStringList messages;
    CapturedUi captured(messages);
    TFPROGRAMACIONFAC screen;
    screen.BEJECUTAR->click();
    EXPECT_EQ(messages, QStringList{"Error: NO EXISTE LA PLANTILLA 1"});
}
