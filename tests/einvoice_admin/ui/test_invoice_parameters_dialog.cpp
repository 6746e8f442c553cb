#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "einvoice_admin/ui/TFFAC_ELEC_EXTRADATA.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include "support/TestUi.h"
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

TEST(InvoiceParametersDialog, FirstModeSavesTheRunsGlobalValuesAndFitsTheScreen)
{
    const QString database = TestDb::freshCopy("extradata_dialog");
    TDMod dmod(TestDb::runDir() + "/");
    dmod.DBZUVA.databaseName = database;
    dmod.DBZUVA.params = QStringList{TestDb::USER_LINE, TestDb::PASSWORD_LINE};
    QStringList messages;
    CapturedUi captured(messages);

    {
        TFFAC_ELEC_EXTRADATA dialog;
        EXPECT_EQ(dialog.windowTitle(), "PARAMETROS FACTURACIÓN");
        dialog.show();
        EXPECT_LE(dialog.width(), 1024);
        EXPECT_LE(dialog.height(), 768);
        EXPECT_TRUE(dialog.edYear->text().isEmpty());
        dialog.EdPeriodicidad->setText("04");
        dialog.edMeses->setText("05");
        dialog.edYear->setText("2024");
        dialog.SBSAVEDATA->click();
    }
    EXPECT_EQ(messages, QStringList({"DATOS GUARDADOS "}));
    EXPECT_EQ(dmod.FAC_GLOBAL.periodicidad, "04");
    EXPECT_EQ(dmod.FAC_GLOBAL.meses, "05");
    EXPECT_EQ(dmod.FAC_GLOBAL.anio, "2024");

    TFFAC_ELEC_EXTRADATA again;
    EXPECT_EQ(again.edYear->text(), "2024");

    // Second mode on a document without a row.
    again.SET_DATA_INI(1, 1, 77, "A", m_factura);
    EXPECT_TRUE(again.edYear->text().isEmpty());
    again.EdPeriodicidad->setText("01");
    again.edMeses->setText("13");
    again.edYear->setText("2025");
    again.SBSAVEDATA->click();
    EXPECT_EQ(readCommitted(database, "SELECT ANIO FROM FAC_ELEC_EXTRADATA WHERE TIPO_DOC=1 AND FOLIO=77").toString(),
              "2025");
    EXPECT_EQ(dmod.FAC_GLOBAL.anio, "2024");
}
