#include "CentralDouble.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "core/base/TUTILS_DB.h"
#include "core/records/TDATA_GEN.h"
#include "platform/base/AppError.h"
#include "platform/report/ReportOutput.h"
#include "platform/ui/ReportPrinting.h"
#include "reports/print/ReportForm.h"
#include "sales/SaleHeaderData.h"
#include "sales/rules/SaleFollowUps.h"
#include "sales/ui/SaleUiFixture.h"
#include "sales/ui/TFCAMBIO.h"
#include "sales/ui/TFCAN_TICKET.h"
#include "sales/ui/TFVENTADIRECTA.h"
#include "sync/rules/SaleWebSender.h"
#include "sync/rules/StockSend.h"
#include "sync/rules/TLAUNCH_SERVICES.h"
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

namespace {

int& printed()
{
    static int count = 0;
    return count;
}

class CountingTicket : public ReportForm {
public:
    CountingTicket() { addReport("TICKET"); }
    void PRINT_RPT(TDATA_GEN&) override { ++printed(); }
};

class SilentPrinter : public rpt::PrintOutlet {
public:
    void preview(rpt::Report&) override {}
    void print(rpt::Report&) override {}
};

class FailingStockSend : public StockSend {
public:
    QStringList send(TCON_DB&, const TMapString&, const QString&) override
    {
        throw AppError("Error: NO ESTA CONFIGURADO EL SERVICIO DE EXISTENCIAS");
    }
};

// A cash ticket of one product saved on the direct-sale screen of workstation CAJA1, which sends
// its sales to the central double. Tickets are series "0", the first one folio 42.
class DirectSaleWebSend : public SaleUiFixture {
protected:
    void SetUp() override
    {
        SaleUiFixture::SetUp();
        printed() = 0;
        dmod->PARAMS.insert("DB_SAT", TestDb::satCopy("direct_web_send"));
        dmod->PARAMS.insert("TIPO_VENTA_PRECIOS", "2");
        dmod->PARAMS.insert("IVA", "16");
        dmod->PARAMS.insert("COMISION", "0");
        dmod->PARAMS.insert("COBRO_EFECTIVO", "1");
        dmod->PARAMS.insert("REPORT", "TREVO");
        dmod->PARAMS.insert("IMP_TICKET", "1");
        dmod->PARAMS.insert("IMP_AUTO_TICKET_AL_SALVAR", "1");
        dmod->PARAMS.insert("ID_PV_WS", "3");
        dmod->PARAMS.insert("CIA_WEB", "5");
        dmod->PARAMS.insert("CIA_PASS", TENCRYP_DECRYPT::Cifrar("clave cia", CLAVE_CIFRADO));
        insertSaleHeaderData(path);
        exec("INSERT INTO UNIDAD (CVE_UNIDAD, DESCRIPCION) VALUES (1, 'PIEZA')");
        exec("INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD, P_V_MOST, P_V_CRED, P_V_ESP, IVA, "
             "PORC_IVA, IEPS, PORC_IEPS, STATUS) VALUES (1, 'REF', '750001', 'REFRESCO', 1, 1, 116, 116, 116, '1', "
             "16, '0', 0, 1)");
        exec("INSERT INTO FAC_ELEC_WS (ID_WS,DESC_WS,WSDL,PORT,SERVICE,ACTIVO,TIMEOUT) VALUES (1000,'CENTRAL',:W,"
             "'TresolanWSPort','TresolanWSService',0,0)",
             {{"W", central.wsdlUrl()}});
        exec("INSERT INTO PROC_WS_VR (ID_PROC,ID_TRANS,STATUS,DESCRIPCION_RES) VALUES (3,4,10,'X')");
        param("CAJA1", "SAVE_VENTA_WS", TENCRYP_DECRYPT::Cifrar("clave pv", CLAVE_CIFRADO));
        param("CAJA1", "PV_WSVR", "7");
        TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        TUTILS_DB::GET_FOLIO_SALIDA(900 - TUTILS_DB::GET_FOLIO_SALIDA(0, conn), conn);
        TUTILS_DB::GET_FOLIO("T", 41 - TUTILS_DB::GET_FOLIO("T", 0, conn), conn);
        TCON_DB::COMMIT(&conn, true);
        ReportClasses::registerClass("TQRTICKET_VTA", [] { return std::make_unique<CountingTicket>(); });
        rpt::setPrintOutlet(&printer);
        TDMod* run = dmod.get();
        SaleFollowUps::setWebSend(std::make_unique<SaleWebSender>([run] {
            return SaleWebSender::Run{run->PARAMS, run->ALMACEN.GET_ALM()};
        }));
        qputenv("TRESOLAN_HOME", TestDb::runDir().toUtf8());
    }
    void TearDown() override
    {
        rpt::installWidgetPrinting();
        SaleFollowUps::setWebSend(nullptr);
        StockSends::set(nullptr);
        qunsetenv("TRESOLAN_HOME");
    }

    void exec(const QString& sql, const QVariantMap& params = {}) { execCommitted(path, sql, params); }
    void param(const QString& key, const QString& module, const QString& value)
    {
        exec("UPDATE OR INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES (:K, :M, :V) MATCHING "
             "(ID_PARAM, MODULO)",
             {{"K", key}, {"M", module}, {"V", value}});
    }
    QVariant webFolio(int folio)
    {
        return readCommitted(path, "SELECT ID_TRANS_WEB FROM VENTA WHERE TIPO_DOC=2 AND SERIE='0' AND FOLIO=:F",
                             {{"F", folio}});
    }
    QString processRow()
    {
        return readCommitted(path, "SELECT ID_TRANS||','||STATUS||','||DESCRIPCION_RES FROM PROC_WS_VR").toString();
    }
    // Opens the screen, sells one product for cash and saves; returns the screen's LMSG text.
    QString saveTicket()
    {
        auto s = std::make_unique<TFVENTADIRECTA>();
        s->setAttribute(Qt::WA_DeleteOnClose, false);
        s->resize(1000, 700);
        QTest::keyClick(s->EDFOLSAL, Qt::Key_F6);
        QTest::keyClicks(s->ED_COD_BAR, "750001");
        QTest::keyClick(s->ED_COD_BAR, Qt::Key_Return);
        QTimer::singleShot(0, [] { payCash(); });
        QTest::keyClick(s->ED_COD_BAR, Qt::Key_F12);
        return s->LMSG->text();
    }
    static void payCash()
    {
        auto* dialog = qobject_cast<TFCAMBIO*>(QApplication::activeModalWidget());
        if (!dialog)
            return QTimer::singleShot(0, [] { payCash(); });
        dialog->EDRECIBO->setText("200");
        dialog->ACEPTAR();
    }

    CentralDouble central{"TresolanWSService", "TresolanWSPort"};
    SilentPrinter printer;
};

}  // namespace

TEST_F(DirectSaleWebSend, ASavedTicketIsSentOnceAndKeepsItsWebFolio)
{
    central.reply("insertarventa", {"0", "x", "2,0,42,901"});
    EXPECT_EQ(saveTicket(), "0\nx\n2,0,42,901\nPROCCESS SUCCESS...") << messages.join("|").toStdString();
    ASSERT_EQ(central.soap().calls().size(), 1);
    EXPECT_EQ(central.soap().calls()[0].operation, "insertarventa");
    EXPECT_TRUE(central.soap().calls()[0].value("data").contains("SERIE=\"0\" FOLIO=\"42\""));
    EXPECT_EQ(webFolio(42).toInt(), 901);
    EXPECT_EQ(processRow(), "4,10,X");
    EXPECT_EQ(printed(), 1);
}

TEST_F(DirectSaleWebSend, AnAcceptedTicketIsFollowedByOneStockUpload)
{
    dmod->PARAMS.insert("IDUSER", "1");
    exec("INSERT INTO PROC_WS_VR (ID_PROC,ID_TRANS,STATUS,DESCRIPCION_RES) VALUES (2,4,10,'X')");
    param("CAJA1", "PV_PASS_WS", TENCRYP_DECRYPT::Cifrar("clave existencias", CLAVE_CIFRADO));
    StockSends::set(std::make_unique<LaunchedStockSend>());
    central.reply("insertarventa", {"0", "x", "2,0,42,901"});
    saveTicket();
    QStringList operations;
    for (const SoapCall& call : central.soap().calls())
        operations << call.operation;
    EXPECT_EQ(operations, (QStringList{"insertarventa", "actualizaExistencias"}));
    EXPECT_EQ(central.soap().calls().last().value("passWord"), "clave existencias");
}

TEST_F(DirectSaleWebSend, ARejectionOrAFailureIsShownAndTheTicketStillPrints)
{
    central.reply("insertarventa", {"-4", "VENTA DUPLICADA"});
    EXPECT_EQ(saveTicket(), "-4\nVENTA DUPLICADA");
    EXPECT_TRUE(webFolio(42).isNull());
    EXPECT_EQ(printed(), 1);

    central.reply("insertarventa", {"0", "x", "2,0,43,902"});
    StockSends::set(std::make_unique<FailingStockSend>());
    EXPECT_EQ(saveTicket(), "NO SE INSERTÓ VENTA WEB Error: NO ESTA CONFIGURADO EL SERVICIO DE EXISTENCIAS");
    EXPECT_EQ(printed(), 2);

    exec("DELETE FROM FAC_ELEC_WS WHERE ID_WS=1000");
    EXPECT_TRUE(saveTicket().startsWith("NO SE INSERTÓ VENTA WEB Error"));
    EXPECT_EQ(printed(), 3);
    EXPECT_EQ(central.soap().calls().size(), 2);
    EXPECT_EQ(processRow(), "4,10,X");
}

TEST_F(DirectSaleWebSend, AWorkstationWithoutSalesPasswordSendsNothing)
{
    param("CAJA1", "SAVE_VENTA_WS", "");
    saveTicket();
    EXPECT_TRUE(central.soap().calls().isEmpty());
    EXPECT_TRUE(webFolio(42).isNull());
    EXPECT_EQ(printed(), 1);
}

// The ticket, sent at once when it is saved, is cancelled on the ticket-cancellation screen: the
// next run of the sales upload sends it again as cancelled, and the run after does not.
TEST_F(DirectSaleWebSend, ATicketCancelledAfterItWasSentReachesTheServiceOnce)
{
    dmod->CIA = 1;
    dmod->ID_USER = 1;
    dmod->PARAMS.insert("IDUSER", "1");
    TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    // The last sales upload ran before the ticket was sold.
    exec("UPDATE PROC_WS_VR SET FECHA_PARAM_LAST=:F WHERE ID_PROC=3",
         {{"F", TUTILS_DB::SERVER_DATETIME(conn).toString("dd/MM/yyyy HH:mm:ss")}});
    TCON_DB::COMMIT(&conn, false);
    central.reply("insertarventa", {"0", "x", "2,0,42,901"});
    saveTicket();
    ASSERT_EQ(webFolio(42).toInt(), 901) << messages.join("|").toStdString();

    TFCAN_TICKET screen;
    screen.show();
    screen.EDFOL->setText("42");
    screen.REMOTIVO->setPlainText("EL CLIENTE NO LO QUISO");
    messages.clear();
    screen.BitBtn1->click();
    ASSERT_TRUE(messages.contains("CANCELACION REALIZADA CON EXITO")) << messages.join("|").toStdString();
    const QDateTime cancelled =
        readCommitted(path, "SELECT FECHA_MOD FROM VENTA WHERE TIPO_DOC=2 AND SERIE='0' AND FOLIO=42").toDateTime();
    ASSERT_TRUE(cancelled.isValid());
    // The next run starts from its own start, to the second: let that second come after the
    // cancellation's.
    while (TUTILS_DB::SERVER_DATETIME(conn).toSecsSinceEpoch() <= cancelled.toSecsSinceEpoch())
        QThread::msleep(50);
    TCON_DB::COMMIT(&conn, false);

    central.reply("insertarventa", {"0", "x", ""});
    const auto upload = [&] {
        return TLAUNCH_SERVICES(dmod->PARAMS, conn).LAUNCH_SRV_SEND_VENTAS(conn, dmod->PARAMS, "ALM1");
    };
    EXPECT_EQ(upload().value(2), "0");
    ASSERT_EQ(central.soap().calls().size(), 2);
    static const QRegularExpression cancelledTicket("SERIE=\"0\" FOLIO=\"42\" [^>]* STATUS=\"5\"");
    EXPECT_TRUE(cancelledTicket.match(central.soap().calls().last().value("data")).hasMatch())
        << central.soap().calls().last().value("data").toStdString();
    EXPECT_EQ(webFolio(42).toInt(), 901);

    EXPECT_TRUE(upload().contains("CONSULTA SIN DATOS VENTAS ..."));
    EXPECT_EQ(central.soap().calls().size(), 2);
}
