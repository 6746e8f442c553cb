/*
 * Takes one stamped invoice through the load screen: a temporary XML file is loaded, registered as
 * sale A-125 and then attached as its fiscal record. The data module must name the database before
 * the screen is built. Results are checked in the widgets and in the committed tables, so a step
 * that only looks right on screen still fails.
 */
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "einvoice_admin/StampedCfdi.h"
#include "einvoice_admin/ui/TFLOADXML.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include "support/TestUi.h"
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

// A stamped invoice loaded from its file is registered with "ADD CFDI", then attached with
// "PROCESAR"; a failure shows its message and stores nothing.
TEST(LoadXmlScreen, LoadRegisterAndAttachAStampedInvoice)
{
    const QString database = TestDb::freshCopy("load_xml_screen");
    execCommitted(database, "INSERT INTO CLIENTES (CIA,CLAVE,NOMBRE,RFC) VALUES (1,5,'CLIENTE CINCO','CLI050505AAA')");
    TDMod dmod(TestDb::runDir() + "/");
    dmod.DBZUVA.databaseName = database;
    dmod.DBZUVA.params = QStringList{TestDb::USER_LINE, TestDb::PASSWORD_LINE};
    dmod.PARAMS = {{"RFC_CIA", "EKU9003173C9"}, {"ID_ALMACEN", "ALM1"}, {"CN", "CAJA1"}};
    QStringList messages;
    CapturedUi captured(messages);
    QTemporaryDir dir;
    const QString file = dir.path() + "/A-125.xml";
    {
        // The inner block destroys the QFile before CARGAR opens the same path, so the buffered
        // text has been flushed to disk by then.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(Cfdi().text().toUtf8());
    }

    TFLOADXML screen;
    screen.show();
    EXPECT_EQ(screen.windowTitle(), "FLOADXML");
    EXPECT_LE(screen.width(), 1024);
    EXPECT_LE(screen.height(), 768);
    EXPECT_FALSE(screen.BBPROCESAR->isEnabled());
    EXPECT_EQ(screen.CBTD->currentText(), "FACTURA");

    screen.CARGAR(file);
    EXPECT_EQ(screen.LEFACTURA->text(), "125");
    EXPECT_EQ(screen.LEIMPORTE->text(), "1160.00");
    EXPECT_TRUE(screen.BBPROCESAR->isEnabled());
    screen.BTNADDVENTA->click();
    EXPECT_TRUE(screen.RichEdit1->toPlainText().isEmpty());
    EXPECT_EQ(readCommitted(database, "SELECT COUNT(*) FROM VENTA WHERE SERIE='A' AND FOLIO=125").toInt(), 1);

    // The same file is loaded again, now that sale A-125 exists for PROCESAR to attach it to.
    screen.CARGAR(file);
    screen.BBPROCESAR->click();
    EXPECT_EQ(screen.RichEdit1->toPlainText(), "PROCESO TERMINADO CON EXITO...");
    EXPECT_EQ(readCommitted(database, "SELECT UUID FROM FAC_ELEC_DATOS").toString(), kUuid);

    // "PROCESAR" on the message that replaced the file: its error is shown, nothing more is stored.
    screen.BBPROCESAR->click();
    // The count covers the whole run: registering and the first PROCESAR must have shown no
    // message for this error to make it 1.
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(readCommitted(database, "SELECT COUNT(*) FROM FAC_ELEC_DATOS").toInt(), 1);
    screen.close();
}
