#include "cfdi/data/TCFDI_DAO.h"
#include "cfdi/ui/TFAC_ELEC_MONITOR_PROC.h"
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include "support/TestUi.h"
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

// The monitor runs on its first tick and, with auto-close, closes by itself; a form the
// registry cannot make is the file step's red line, and the steps after it do not run.
TEST(MonitorDialog, RunsAsItShowsTellsEachStepAndClosesByItself)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("CFDI"));
    const QString path = TestDb::freshCopy("monitor_dialog");
    TDMod dmod(TestDb::runDir());
    dmod.LOGIN = "CAJERO";
    dmod.ALMACEN.valm = "ALM1";
    dmod.PARAMS = {{"PATH_COMPARTIDOS", dir.path() + "/"},
                   {"PATH_APP", dir.path() + "/"},
                   {"DIR_CFDI", "CFDI/"},
                   {"PRINTER2", "TICKETS"},
                   {"VERSION_CFDI", "4.0"}};
    TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    TFCDI_BEAN bean;
    bean.TIPO_CFDI = 1;
    bean.SERIE_CFDI = "A";
    bean.FOLIO_CFDI = 12;
    bean.SERIE_REMISION = "A";
    bean.FOLIO_REMISION = 12;
    bean.UUID = "UUID-A-12";
    bean.XML = "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" Total=\"10.00\" Sello=\"12345678\">"
               "<cfdi:Emisor Rfc=\"EKU9003173C9\"/><cfdi:Receptor Rfc=\"XAXX010101000\"/></cfdi:Comprobante>";
    bean.FEC_INI = QDateTime::currentDateTime();
    TCFDI_DAO::INS_TIMBRE_CFDI(bean, conn);
    for (const char* key : {"SAVE_FILES_ALL", "SEND_FILES_ALL", "PRINT_CFDI_TICKET_ALL"})
        execSql(conn, "INSERT INTO PARAMS_SYSTEM (ID_PARAM,MODULO,VALOR) VALUES (:K,'FAC_ELEC_PROC','true')",
                {{"K", key}});
    QStringList messages;
    CapturedUi captured(messages);

    TFAC_ELEC_MONITOR_PROC monitor;
    EXPECT_FALSE(monitor.SB1->isEnabled() || monitor.SB2->isEnabled() || monitor.SB3->isEnabled());
    monitor.SET_PROC_cFDI(
        conn, 1, 1, 12, 1, 880, "A",
        TMapString{{"SAVE_FILES_ALL", "true"}, {"SEND_FILES_ALL", "true"}, {"PRINT_CFDI_TICKET_ALL", "true"}});
    monitor.setautoCloseWindow(true);
    monitor.Timer1->setInterval(10);
    monitor.exec();  // returns only because the monitor closes itself

    // The file step's failure in red: neither the mail nor the print ran after it.
    EXPECT_EQ(monitor.RichEdresult->toPlainText(), "No se encontró la clase TFQRFAC_CFDI_4_0");
    const QTextBlock failure = monitor.RichEdresult->document()->begin();
    EXPECT_EQ(failure.begin().fragment().charFormat().foreground().color(), QColor(Qt::red));
    EXPECT_FALSE(monitor.SB2->isEnabled());
    EXPECT_FALSE(monitor.SB3->isEnabled());
    EXPECT_TRUE(QDir(dir.filePath("CFDI")).entryList(QDir::Files).isEmpty());
}

// A failure outside the steps (here the connection is gone before the customer is read) is
// shown in a message box; the dialog still ends its run and closes by itself.
TEST(MonitorDialog, AFailureOutsideTheStepsIsShownAndTheRunStillEnds)
{
    TDMod dmod(TestDb::runDir());
    dmod.LOGIN = "CAJERO";
    TCON_DB conn(TestDb::freshCopy("monitor_dialog_gone"), TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    QStringList messages;
    CapturedUi captured(messages);

    TFAC_ELEC_MONITOR_PROC monitor;
    monitor.SET_PROC_cFDI(conn, 1, 1, 12, 1, 880, "A", TMapString{{"SAVE_FILES_ALL", "true"}});
    TCON_DB::CLOSE_CONN(&conn);
    monitor.setautoCloseWindow(true);
    monitor.Timer1->setInterval(10);
    monitor.exec();

    EXPECT_EQ(messages.size(), 1) << messages.join("|").toStdString();
}
