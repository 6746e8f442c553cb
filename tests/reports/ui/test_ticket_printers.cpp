#include "reports/SaleTicketFixture.h"
#include "reports/print/TLOAD_REPORT.h"
#include "reports/ui/TFCPRINTERS.h"
#include "support/TestErrors.h"
#include "support/TestUi.h"
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTest>

namespace {

using TicketPrintingTest = SaleTicketFixture;

TEST_F(TicketPrintingTest, PrintingReachesOnlyTheNamedPrinterWhilePreviewDoesNotNeedIt)
{
    const QString missing = "tickets-no-instalada";
    ASSERT_FALSE(QPrinterInfo::availablePrinterNames().contains(missing));
    datos.PRINT2 = "  " + missing + " ";
    EXPECT_EQ(errorOf([&] { TLOAD_REPORT().CHOOSE_REPORT("QUIRVAL5", 1, datos); }),
              "Error NO SE ENCONTRO LA IMPRESORA: " + missing);
    EXPECT_TRUE(closingModals([&] { EXPECT_EQ(TLOAD_REPORT().CHOOSE_REPORT("QUIRVAL4", 0, datos), "OK"); }));
}

TEST(TFCPRINTERS, EachPressAppendsTheWholeList)
{
    TFCPRINTERS screen(nullptr, [] { return QStringList{"LASER OFICINA", "TICKETS"}; });
    EXPECT_EQ(screen.windowTitle(), "IMPRESORAS");
    EXPECT_EQ(screen.BitBtn1->text(), "LISTAR IMPRESORAS");
    screen.show();
    QTest::mouseClick(screen.BitBtn1, Qt::LeftButton);
    QTest::mouseClick(screen.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(screen.Memo1->toPlainText(), "LASER OFICINA\nTICKETS\nLASER OFICINA\nTICKETS");

    TFCPRINTERS system;  // the installed printers, whatever this machine has
    system.BitBtn1Click();
    EXPECT_EQ(system.Memo1->toPlainText(), QPrinterInfo::availablePrinterNames().join('\n'));
}

}  // namespace
