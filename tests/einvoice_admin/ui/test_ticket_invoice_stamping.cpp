/*
 * Turns cash tickets into invoices through two screens and stamps them at a local REST double,
 * then checks the XML stored for each folio. The fixture seeds tickets, catalogues, the provider
 * row and the folio counter, and installs the monitor that the save opens. The dialogs are modal
 * and block the test's own code, so an Answers object polls from a timer and fills or closes them.
 * It must exist before a screen action that opens one.
 */
#include "RestStampDouble.h"
#include "cfdi/CfdiChecks.h"
#include "cfdi/ui/CfdiMonitorDialog.h"
#include "cfdi/ui/TFAC_ELEC_MONITOR_PROC.h"
#include "core/base/TCON_DB.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "core/base/TUTILS_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFormRegistry.h"
#include "einvoice_admin/ui/TFFAC_ELEC_EXTRADATA.h"
#include "einvoice_admin/ui/TFFAC_TICKETS.h"
#include "einvoice_admin/ui/TFTICKETSTOFAC.h"
#include <QPlainTextEdit>
#include "sales/rules/SaleFollowUps.h"
#include "support/CfdiChecker.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include "support/TestUi.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The double is built with this token and the provider row stores it encrypted, so both sides have
// to use the same constant.
const QString kToken = "tok-TICKETS";

// Closes the monitor the save opens once its stamping is done, and the global-data dialog
// with the values given.
class Answers : public QObject {
public:
    // A modal dialog runs its own event loop, in which this timer keeps firing. Each 5 ms tick
    // looks at the active modal widget and acts only on the two dialog types it knows.
    Answers()
    {
        timer_.setInterval(5);
        connect(&timer_, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            // Each run's monitor lives on the stack, maybe where the last one did: marked once seen.
            if (auto* monitor = qobject_cast<TFAC_ELEC_MONITOR_PROC*>(modal); monitor && !monitor->property("seen").toBool()) {
                // The mark is stored on the monitor itself and disappears with it, so a new one at
                // the same address starts unmarked. Without the mark, each tick would set the
                // dialog up again and queue another reject.
                monitor->setProperty("seen", true);
                monitor->Timer1->setInterval(10);
                monitor->setautoCloseWindow(true);
                // A fallback of five seconds keeps a monitor that never closes from hanging the
                // test. With the monitor as context object, Qt drops the call if the dialog has
                // been destroyed first.
                QTimer::singleShot(5000, monitor, [monitor] { monitor->reject(); });
            } else if (auto* global = qobject_cast<TFFAC_ELEC_EXTRADATA*>(modal)) {
                global->EdPeriodicidad->setText("04");
                global->edMeses->setText("03");
                // The year is taken from the clock, so a test that looks for it in the XML must
                // work it out the same way.
                global->edYear->setText(QString::number(QDate::currentDate().year()));
                global->SBSAVEDATA->click();
            }
        });
        timer_.start();
    }

private:
    QTimer timer_;
};

// Cash tickets of 116.00 and 58.00 for each shape of invoice, stamped after the save through
// the monitor at the REST double.
class TicketInvoiceStamping : public ::testing::Test {
protected:
    // The ticket rows, settings and provider row are committed before the data module is created.
    // The double is a member, so its address is already known when the provider row is written.
    void SetUp() override
    {
        previous = QDir::currentPath();
        QDir::setCurrent(work.path());
        QDir().mkpath(work.filePath("compartidos/CFDI"));
        path = TestDb::freshCopy("ticket_invoice_stamping");
        // Three separate pairs, 2001-2002, 2011-2012 and 2021-2022, so tickets invoiced by one
        // case are not needed by another.
        for (int pair : {2000, 2010, 2020})
            for (const auto& [folio, price] : {std::pair{pair + 1, 100.0}, {pair + 2, 50.0}}) {
                // T is the price with tax, and the SQL splits it again: 116 / 1.16 = 100 net and
                // 16 tax. The second ticket comes to 58, so a pair totals 174.
                const QVariantMap p{{"F", folio}, {"T", price * 1.16}};
                execCommitted(path,
                              "INSERT INTO VENTA (CIA,TIPO_DOC,SERIE,FOLIO,SUBTOTAL,IVA,TOTAL,FECHA,CLIENTE,STATUS,"
                              "FAC_ALM,FORMA_PAGO,FOLIO_SAL,ORIGEN) VALUES (1,2,'0',:F,:T/1.16,:T-:T/1.16,:T,"
                              "CURRENT_TIMESTAMP,1,0,'01',0,:F+7000,'N')",
                              p);
                execCommitted(path,
                              "INSERT INTO PAGOS (CIA,TIPO_DOC,SERIE,FOLIO,FAC_ALM,TIPO_PAGO,FECHA,IMPORTE,TIPO_MOV) "
                              "VALUES (1,2,'0',:F,'01',0,CURRENT_TIMESTAMP,:T,2)",
                              p);
                // PAGADO equals IMPORTE and PAGOS holds the same amount, so the tickets are fully
                // paid when they are invoiced.
                execCommitted(path,
                              "INSERT INTO CARTERA (CIA,TIPO_DOC,SERIE,FOLIO,FAC_ALM,CLIENTE,HABILI,FECHA,IMPORTE,"
                              "PAGADO,STATUS) VALUES (1,2,'0',:F,'01',1,1,CURRENT_TIMESTAMP,:T,:T,0)",
                              p);
                execCommitted(path,
                              "INSERT INTO FAC_DET (CIA,TIPO_DOC,SERIE,FOLIO,CTRL,PRODUCTO,NOMBRE,CANTIDAD,PRECIO,IVA,"
                              "PORC_IVA,TOTALMIVA,FAC_ALM,B_IVA,B_IEPS,CVE_UNIDAD) VALUES (1,2,'0',:F,1,'P1','TORNILLO',"
                              "1,:T/1.16,:T-:T/1.16,16,:T,'01','1','0',1)",
                              p);
            }
        // Beside the catalogues come two system parameters, one of them TIMBRAR_AFTER_SAVE for the
        // ticket screen: stamping follows the save without a further click.
        for (const char* sql : {
                 "INSERT INTO FOLIOS_FAC_SERIES (ID_SERIE,NOM_SERIE) VALUES (1,'A')",
                 "INSERT INTO MONEDA (ID_MONEDA,DESCRIPCION,ID_MON_SAT,DATO_SAT) VALUES (0,'PESOS','MXN','2')",
                 "INSERT INTO UNIDAD (CVE_UNIDAD,DESCRIPCION) VALUES (1,'PIEZA')",
                 "INSERT INTO TIPO_PAGOS (ID_TIPO_PAGO,DESC_TIPO_PAGO,ID_TP_SAT,DESC_METODOPAGO_SAT,ORDERBY,B_STATUS) "
                 "VALUES (0,'EFECTIVO','01','Efectivo',1,1)",
                 "INSERT INTO CLIENTES (CIA,CLAVE,NOMBRE,RFC,CP,ID_REG_FISCAL) "
                 "VALUES (1,1,'PUBLICO EN GENERAL','XAXX010101000','64000','616')",
                 "INSERT INTO CLIENTES (CIA,CLAVE,NOMBRE,RFC,CP,ID_REG_FISCAL,USO_CFDI_DEFAULT,ALIAS_CLIENTE) "
                 "VALUES (1,5,'ABARROTES CINCO','ABC010101AB1','64700','601','G03','CINCO')",
                 "INSERT INTO MATERIA (CIA,MATERIAL,CB,NOMBRE,FACTOR_CONV,UNIDAD,IVA,PORC_IVA,IEPS,PORC_IEPS,GRADOS,"
                 "STATUS) VALUES (1,'PGEN','PRODGENSINCOD','PRODUCTO GENERAL',1,1,'0',0,'0',0,0,1)",
                 "INSERT INTO PARAMS_SYSTEM (ID_PARAM,MODULO,VALOR) VALUES ('TIMBRAR_AFTER_SAVE','TFFAC_TICKETS','true')",
                 "INSERT INTO PARAMS_SYSTEM (ID_PARAM,MODULO,VALOR) VALUES ('GENERARYTIMBRAR_ALL','FAC_ELEC_PROC','true')",
             })
            execCommitted(path, sql);
        execCommitted(path,
                      "INSERT INTO FAC_ELEC_WS (ID_WS,DESC_WS,URL,PORT,SERVICE,ACTIVO,USUARIO,PASS,TIMEOUT,TOKEN) "
                      "VALUES (5,'PRUEBA',:URL,'TimbradoSoap','Timbrado',1,'usuario1',:PASS,0,:TOKEN)",
                      {{"URL", rest.baseUrl()},
                       {"PASS", TENCRYP_DECRYPT::Cifrar("clave-secreta", CLAVE_CIFRADO)},
                       {"TOKEN", TENCRYP_DECRYPT::Cifrar(kToken, CLAVE_CIFRADO)}});
        {
            TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
            // The inner call with 0 reads the current folio, and the outer one moves it by the
            // difference to 76. From 10, for example, it adds 66. The first invoice is then 77,
            // whatever the copied database held.
            TUTILS_DB::GET_FOLIO_FAC(1, 76 - TUTILS_DB::GET_FOLIO_FAC(1, 0, conn), conn);
            TCON_DB::COMMIT(&conn, true);
        }
        dmod = std::make_unique<TDMod>(TestDb::runDir());
        dmod->DBZUVA.databaseName = path;
        dmod->DBZUVA.params = {TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        dmod->LOGIN = "ADMIN";
        dmod->ALMACEN.valm = "01";
        for (const auto& [key, value] : QList<QPair<QString, QString>>{
                 {"DB_SAT", TestDb::satCopy("ticket_invoice_stamping")},
                 {"CN", "CAJA1"},
                 {"VERSION_CFDI", "4.0"},
                 {"PATH_COMPARTIDOS", work.filePath("compartidos") + "/"},
                 {"PATH_APP", work.path() + "/"},
                 {"DIR_CFDI", "CFDI/"}})
            dmod->PARAMS.insert(key, value);
        // The extra-data form is registered under its class name, so it can be created by name
        // with the calling window as its owner.
        TFormRegistry::registerForm("TFFAC_ELEC_EXTRADATA",
                                    [](QWidget* owner) { return new TFFAC_ELEC_EXTRADATA(owner); });
        SaleFollowUps::setMonitor(std::make_unique<CfdiMonitorDialog>());
    }
    // The monitor is installed through a static call and would outlive the fixture. The directory
    // is restored before the temporary one is deleted.
    void TearDown() override
    {
        SaleFollowUps::setMonitor(nullptr);
        QDir::setCurrent(previous);
    }
    // Looks in series A for invoices, kind 1. The tests take an empty text to mean that the folio
    // was not stamped.
    QString storedXml(int folio)
    {
        return readCommitted(path, "SELECT XML FROM FAC_ELEC_DATOS WHERE TIPO_CFDI=1 AND SERIE_FOLIO_REMISION='A' "
                                   "AND FOLIO_REMISION=:F",
                             {{"F", folio}})
            .toString();
    }

    QTemporaryDir work;
    QString previous;
    QString path;
    // Declaration order counts here: the double is constructed from the ledger, and captured from
    // messages, so each source comes before its user.
    SatLedger ledger;
    RestStampDouble rest{ledger, kToken};
    std::unique_ptr<TDMod> dmod;
    QStringList messages;
    CapturedUi captured{messages};
};

}  // namespace

TEST_F(TicketInvoiceStamping, PlainGlobalAndGroupedInvoicesAreStampedAndPassTheCfdiChecks)
{
    // The folios are consecutive and depend on the cases running in this order. Each total is the
    // pair 116 + 58 = 174.
    const struct {
        int first;
        QString customer;
        bool global, grouped;
        int folio;
        QString uuid, total;
    } cases[] = {
            {2001, "ABARROTES CINCO - CINCO", false, false, 77, "11111111-2F3D-4A5B-8C7D-0E1F2A3B4C5D", "174.00"},
            {2011, "PUBLICO EN GENERAL", true, false, 78, "22222222-2F3D-4A5B-8C7D-0E1F2A3B4C5D", "174.00"},
            {2021, "PUBLICO EN GENERAL", true, true, 79, "33333333-2F3D-4A5B-8C7D-0E1F2A3B4C5D", "174.00"},
    };
    Answers answers;
    for (const auto& c : cases) {
        TFFAC_TICKETS s;
        s.CBCLI->setCurrentIndex(s.CBCLI->findText(c.customer));
        // QComboBox does not emit activated when the index is set from code, so the customer rules
        // are run by a direct call before the other options are set.
        s.VALIDATE_CHANGE_CUSTOMER();
        s.CHBGLOBAL->setChecked(c.global);
        s.CHk->setChecked(c.grouped);
        s.pctickets->setCurrentIndex(0);
        s.Ed_ticket1->setText(QString::number(c.first));
        s.Ed_ticket2->setText(QString::number(c.first + 1));
        // Each case gives the double its own UUID before stamping, so finding it in the stored XML
        // ties that XML to this request and not to an earlier one.
        rest.uuid = c.uuid;
        // Cleared for each case, otherwise the closing message of the previous invoice would
        // satisfy the check below.
        messages.clear();
        s.BBGENClick();
        EXPECT_TRUE(messages.contains("Proceso terminado ")) << messages.join('|').toStdString();
        const QByteArray xml = storedXml(c.folio).toUtf8();
        ASSERT_FALSE(xml.isEmpty()) << c.folio << messages.join('|').toStdString();
        EXPECT_TRUE(xml.contains(c.uuid.toUtf8())) << c.folio;
        EXPECT_TRUE(xml.contains("Total=\"" + c.total.toUtf8() + "\"")) << xml.toStdString();
        EXPECT_TRUE(cfdichecker::passes(xml)) << c.folio;
        EXPECT_TRUE(passesSatChecks(xml, 5)) << c.folio;
        if (c.global) {
            EXPECT_TRUE(xml.contains("Periodicidad=\"04\"")) << xml.toStdString();
        }
        // These values sit in the shared data module, not in the screen. If they stayed, the next
        // invoice would start with the previous one's global data.
        EXPECT_TRUE(dmod->FAC_GLOBAL.periodicidad.isEmpty());  // cleared by the save
        s.close();
    }
    // One request per invoice: the two tickets of a pair go out together, and nothing is sent
    // twice.
    EXPECT_EQ(rest.requests().size(), 3);
}

// Ticking "GLOBAL" after a customer whose use is G01 applies the rule of choosing customer 1: the
// invoice goes to XAXX010101000 with use S01, the only one the SAT takes for it.
TEST_F(TicketInvoiceStamping, TickingGlobalGivesTheInvoiceTheGeneralPublicsUse)
{
    execCommitted(path, "UPDATE CLIENTES SET USO_CFDI_DEFAULT='G01' WHERE CLAVE=5");
    Answers answers;
    TFFAC_TICKETS s;
    s.CBCLI->setCurrentIndex(s.CBCLI->findText("ABARROTES CINCO - CINCO"));
    s.VALIDATE_CHANGE_CUSTOMER();
    // Confirms the starting point, since S01 further down proves a change only if the screen
    // really held G01 before.
    ASSERT_EQ(s.EDID_USOCFDI->text(), "G01");
    s.CHBGLOBAL->setChecked(true);
    EXPECT_EQ(s.CBCLI->currentText(), "PUBLICO EN GENERAL");
    EXPECT_EQ(s.EDID_USOCFDI->text(), "S01");
    s.pctickets->setCurrentIndex(0);
    s.Ed_ticket1->setText("2001");
    s.Ed_ticket2->setText("2002");
    s.BBGENClick();
    EXPECT_TRUE(messages.contains("Proceso terminado ")) << messages.join('|').toStdString();
    // The saved sale is checked as well as the XML, because both must carry customer 1 and use
    // S01.
    EXPECT_EQ(
        readCommitted(path, "SELECT CLIENTE || ':' || USOCFDI FROM VENTA WHERE TIPO_DOC=1 AND FOLIO=77").toString(),
        "1:S01");
    const QByteArray xml = storedXml(77).toUtf8();
    ASSERT_FALSE(xml.isEmpty()) << messages.join('|').toStdString();
    EXPECT_TRUE(xml.contains("UsoCFDI=\"S01\"")) << xml.toStdString();
    EXPECT_TRUE(passesSatChecks(xml, 5));
}

// Pasted tickets, each invoiced on its own to the general public and stamped by its monitor run,
// with the values "<<EXTRA DATOS>>" set; without them each invoice is refused and nothing kept.
TEST_F(TicketInvoiceStamping, AutomaticInvoicesCarryTheExtraDataAndAreStampedOneByOne)
{
    Answers answers;
    TFTICKETSTOFAC s;
    s.pctickets->setCurrentIndex(2);
    s.RETICKETS->setPlainText("2001\n2002");
    s.sbfind->click();
    s.SBCreate->click();
    const QString log = s.relogs->toPlainText();
    // The first run has no global data, so each of the two tickets is refused separately with the
    // same error. A refusal does not stop the ticket after it.
    EXPECT_EQ(log.split('\n').count("Error:FALTA LA INFORMACION GLOBAL DE LA FACTURA AL PUBLICO EN GENERAL"), 2)
        << log.toStdString();
    EXPECT_EQ(rest.requests().size(), 0);
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=1").toInt(), 0);

    // Opens the global-data dialog, which Answers fills and saves. The tickets are then searched
    // again before the second attempt.
    s.ST_EXTRADATA->click();
    s.sbfind->click();
    s.SBCreate->click();
    EXPECT_EQ(rest.requests().size(), 2) << s.relogs->toPlainText().toStdString();
    // The whole element is compared, attribute order included. Año is not ASCII, so the stored
    // bytes are decoded from UTF-8 before the search.
    const QString global = "<cfdi:InformacionGlobal Periodicidad=\"04\" Meses=\"03\" Año=\""
                           + QString::number(QDate::currentDate().year()) + "\"/>";
    // The invoices take 77 and 78, the first two folios after 76, so the refused run used up none.
    for (int folio : {77, 78}) {
        const QByteArray xml = storedXml(folio).toUtf8();
        ASSERT_FALSE(xml.isEmpty()) << folio << s.relogs->toPlainText().toStdString();
        EXPECT_TRUE(cfdichecker::passes(xml)) << folio;
        EXPECT_TRUE(passesSatChecks(xml, 5)) << folio;
        EXPECT_TRUE(xml.contains("UsoCFDI=\"S01\"")) << xml.toStdString();
        EXPECT_TRUE(QString::fromUtf8(xml).contains(global)) << xml.toStdString();
    }
    s.close();
}
