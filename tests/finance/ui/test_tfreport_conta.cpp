/*
 * Opens the accounting reports screen from its menu item and runs its sales export, then the cash
 * cut as a printout and as a file. A temporary folder serves as the program's home, so the
 * exported text files are looked for there and vanish with it. The steps depend on their order:
 * the two settings the cut needs are added one at a time to show which is asked for first.
 */
#include "PdfPreview.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFMAIN.h"
#include "core/ui/TFormRegistry.h"
#include "finance/ui/TFREPORT_CONTA.h"
#include "platform/report/ReportOutput.h"
#include "reports/print/CashCutPrintouts.h"
#include "reports/print/ReportForm.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include "support/TestTools.h"
#include "support/TestUi.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

namespace {

class TFREPORT_CONTATest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The variable belongs to the whole process, so its earlier value is kept and put back in
        // TearDown. Otherwise later tests would be pointed at a deleted folder.
        previousHome = qgetenv("TRESOLAN_HOME");
        qputenv("TRESOLAN_HOME", home.path().toUtf8());
        path = TestDb::freshCopy("reporte_conta");
        dmod = std::make_unique<TDMod>(TestDb::runDir());
        dmod->DBZUVA.databaseName = path;
        dmod->DBZUVA.params = {TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        TFormRegistry::registerForm("TFREPORT_CONTA", [](QWidget* owner) { return new TFREPORT_CONTA(owner); });
        // The printout of the cut is created from its class name, so its factory has to be
        // registered before the button is pressed.
        ReportClasses::registerClass("TFCOR_CAJA_CONTA", [] { return std::make_unique<TFCOR_CAJA_CONTA>(); });
    }
    void TearDown() override { qputenv("TRESOLAN_HOME", previousHome); }

    QTemporaryDir home;
    QByteArray previousHome;
    QString path;
    std::unique_ptr<TDMod> dmod;
    QStringList messages;
    CapturedUi captured{messages};
};

}  // namespace

TEST_F(TFREPORT_CONTATest, OpensFromItsMenuItemExportsAndNeedsThePrinterSettingsForTheCut)
{
    TFMAIN main(*dmod);
    main.resize(1024, 768);
    main.show();
    QAction* item = main.menuAction("TFREPORT_CONTA");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), "REPORTES CONTABILIDAD");
    item->trigger();
    ASSERT_EQ(main.openChildCount(), 1) << messages.join('|').toStdString();
    QMdiSubWindow* window = main.childWindows().first();
    EXPECT_EQ(unreachableControls(window), QStringList());
    auto* s = qobject_cast<TFREPORT_CONTA*>(window->widget());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->windowTitle(), "REPORTES DE CONTABILIDAD");
    for (QCheckBox* part : {s->CHBDAY, s->CHBMONTH, s->CHBYEAR})
        EXPECT_TRUE(part->isChecked());
    for (QRadioButton* initial : {s->RBEXPORTAR, s->RBDETALLE, s->RBFECHA, s->RBNORMAL, s->RBCOMPRASDETALLE,
                                  s->RBIMPRIMIR})
        EXPECT_TRUE(initial->isChecked()) << initial->text().toStdString();

    s->BitBtn1->click();
    // The trailing space is part of this message; the one for the exported cut has none.
    EXPECT_EQ(messages, QStringList{"REPORTE GENERADO "});
    EXPECT_TRUE(QFile::exists(home.filePath("VENTAS.TXT")));

    // The cut stops before reading anything without the ticket printer or the company name.
    messages.clear();
    s->BitBtn3->click();
    EXPECT_EQ(messages, QStringList{"NO SE ENCONTRO PARAMETRO DEL SISTEMA:PRINTER2"});
    // With the printer set, the same click gets one check further and stops at the company name,
    // so PRINTER2 is looked up before NOM_SYS.
    dmod->PARAMS.insert("PRINTER2", "TICKETS");
    messages.clear();
    s->BitBtn3->click();
    EXPECT_EQ(messages, QStringList{"NO SE ENCONTRO PARAMETRO DEL SISTEMA:NOM_SYS"});
    dmod->PARAMS.insert("NOM_SYS", "ABARROTES LUNA");
    messages.clear();
    // Collects the text of what is printed, so it has to exist before the click. The company name
    // expected in that text is the NOM_SYS value set above.
    PdfPreview preview(home.path());
    s->DTPINI1->setDate(QDate(2024, 3, 5));
    s->BitBtn3->click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    // Stops the test if nothing was printed, because first() needs a list that isn't empty.
    ASSERT_EQ(preview.texts.size(), 1);
    EXPECT_TRUE(preview.texts.first().contains("ABARROTES LUNA")) << preview.texts.first().toStdString();

    s->RBCORTEEXPORTAR->setChecked(true);
    s->BitBtn3->click();
    EXPECT_EQ(messages, QStringList{"REPORTE GENERADO"});
    EXPECT_TRUE(QFile::exists(home.filePath("CORTE_CAJA.TXT")));
    window->close();
    QApplication::processEvents();
}
