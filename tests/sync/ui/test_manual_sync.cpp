#include "sync/CentralFixture.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFMAIN.h"
#include "platform/base/AppError.h"
#include "support/TestErrors.h"
#include "support/TestUi.h"
#include "sync/rules/ManualSync.h"
#include "sync/rules/PurchaseDownload.h"
#include "sync/ui/TFPROCESOS_WEB.h"
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

namespace {

// Stands in for the purchase download: it asks from the given transaction, writes a mark on the
// connection without committing it and answers, or raises after writing when told to.
class MarkingPurchaseDownload : public PurchaseDownload {
public:
    MarkingPurchaseDownload(int& asked, bool fails) : asked_(asked), fails_(fails) {}
    QStringList LOAD_PROCESS_UPDATE_COMPRAS(TCON_DB& VCONN, int, const QString&, const QDateTime&, const QString&,
                                            int, const QString&, int TRX_LAST) override
    {
        asked_ = TRX_LAST;
        execSql(VCONN, "UPDATE OR INSERT INTO PARAMS_SYSTEM (ID_PARAM,MODULO,VALOR) VALUES ('MARCA','PRUEBA','1') "
                       "MATCHING (ID_PARAM,MODULO)");
        if (fails_)
            throw AppError("Error COMPRA NO VALIDA");
        return {"OK", "PROCESS SUCCES COMPRAS:0"};
    }

private:
    int& asked_;
    bool fails_;
};

// Workstation CAJA1 of a company that synchronizes with the central double, the run's data
// module on it, and the messages the screens show.
class ManualSyncTest : public CentralFixture {
protected:
    void SetUp() override
    {
        CentralFixture::SetUp();
        param("CAJA1", "PV_PASS_WS", TENCRYP_DECRYPT::Cifrar("clave pv", CLAVE_CIFRADO));
        for (int proc = 1; proc <= 6; ++proc)
            execCommitted(path,
                          "INSERT INTO PROC_WS_VR (ID_PROC,TIPO_PROC,ID_TRANS,STATUS,FECHA_PARAM_LAST,"
                          "STATUS_EXEC_SCRIPT,ULTIMA_TRANS_EXITOSA) VALUES (:P,0,4,10,'01/03/2024 10:00:00',0,0)",
                          {{"P", proc}});
        dmod = std::make_unique<TDMod>(home);
        dmod->DBZUVA.databaseName = path;
        dmod->DBZUVA.params = {TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        dmod->ALMACEN.valm = "ALM1";
        dmod->PARAMS = {{"CN", "CAJA1"},
                        {"ID_PV_WS", "3"},
                        {"CIA_WEB", "5"},
                        {"IDUSER", "1"},
                        {"CIA_PASS", TENCRYP_DECRYPT::Cifrar("clave cia", CLAVE_CIFRADO)}};
    }
    void TearDown() override
    {
        PurchaseDownloads::set(nullptr);
        dmod.reset();
        CentralFixture::TearDown();
    }
    bool marked() { return readCommitted(path, "SELECT COUNT(*) FROM PARAMS_SYSTEM WHERE ID_PARAM='MARCA'").toInt() > 0; }
    QStringList operations()
    {
        QStringList names;
        for (const SoapCall& call : central.soap().calls())
            names << call.operation;
        return names;
    }

    std::unique_ptr<TDMod> dmod;
    QStringList messages;
    CapturedUi captured{messages};
};

}  // namespace

TEST_F(ManualSyncTest, EachAreaShowsItsLaunchersInOrderAndAFailureStopsItKeepingWhatWasShown)
{
    struct Shown {
        QStringList lines;
        bool replace;
    };
    QList<Shown> shown;
    ManualSync sync(*conn, dmod->PARAMS, "ALM1", [&](const QStringList& lines, bool replace) {
        shown.append({lines, replace});
    });

    // "COMPRAS": catalogs, purchases from transaction 0 when forced, stock, purchase status; committed.
    int asked = -1;
    PurchaseDownloads::set(std::make_unique<MarkingPurchaseDownload>(asked, false));
    sync.COMPRAS(true);
    ASSERT_EQ(shown.size(), 4);
    EXPECT_TRUE(shown[0].replace);
    EXPECT_EQ(shown[0].lines.first(), "INICIA PROCESO CATALOGO");
    EXPECT_EQ(shown[0].lines.last(), "TERMINA PROCESO CATALOGO");
    EXPECT_EQ(shown[1].lines, (QStringList{"INICIA PROCESO COMPRAS", "IN PROCESS COMPRAS...", "OK",
                                           "PROCESS SUCCES COMPRAS:0", "TERMINA PROCESO COMPRAS"}));
    EXPECT_FALSE(shown[1].replace);
    EXPECT_EQ(shown[2].lines.first(), "INICIA PROCESO EXISTENCIA");
    EXPECT_EQ(shown[3].lines, (QStringList{"EMPTY UPDATED ...", "LIST:", "ERROR UPDATED STATUS WEB", "", ""}));
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(marked());

    // A launcher that raises: the later ones do not run, the run's open work is rolled back.
    execCommitted(path, "DELETE FROM PARAMS_SYSTEM WHERE ID_PARAM='MARCA'");
    PurchaseDownloads::set(std::make_unique<MarkingPurchaseDownload>(asked, true));
    shown.clear();
    const qsizetype calls = central.soap().calls().size();
    EXPECT_EQ(errorOf([&] { sync.COMPRAS(false); }), "Error COMPRA NO VALIDA");
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(operations().mid(calls), QStringList{"atualizaProductos"});
    TCON_DB::COMMIT(conn.get(), false);
    EXPECT_FALSE(marked());

    // "VENTAS": the sales, then the stock.
    shown.clear();
    sync.VENTAS();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].lines.first(), "INICIA PROCESO VENTAS");
    EXPECT_EQ(shown[1].lines.first(), "INICIA PROCESO EXISTENCIA");
}

TEST_F(ManualSyncTest, TheScreenRunsTheTilesAndRefreshesTheVerificationButton)
{
    TFMAIN main(*dmod);
    TFPROCESOS_WEB screen;
    screen.resize(1024, 768);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    EXPECT_EQ(screen.windowTitle(), "PROCESOS WEB");
    QStringList captions;
    for (QLabel* label : screen.findChildren<QLabel*>())
        captions << label->text();
    EXPECT_EQ(captions, (QStringList{"CATALOGOS", "INVENTARIO", "VENTAS", "COMPRAS", "TRASPASOS",
                                     "PEDIDOS SUGERIDOS", "SISTEMA"}));
    EXPECT_TRUE(screen.RichEdit1->isReadOnly());

    // "COMPRAS" with "FORZAR": the catalog lines come first; the purchase's work is committed.
    int asked = -1;
    PurchaseDownloads::set(std::make_unique<MarkingPurchaseDownload>(asked, false));
    screen.CHKBF->setChecked(true);
    screen.SpeedButton4->click();
    const QStringList compras = screen.RichEdit1->toPlainText().split('\n');
    EXPECT_EQ(compras.first(), "INICIA PROCESO CATALOGO");
    EXPECT_TRUE(compras.indexOf("INICIA PROCESO COMPRAS") > compras.indexOf("TERMINA PROCESO CATALOGO"));
    EXPECT_EQ(compras.mid(compras.size() - 5),
              (QStringList{"EMPTY UPDATED ...", "LIST:", "ERROR UPDATED STATUS WEB", "", ""}));
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(marked());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();

    // "PEDIDOS SUGERIDOS" does nothing.
    screen.SpeedButton7->click();
    EXPECT_EQ(screen.RichEdit1->toPlainText().split('\n'), compras);

    // "TRASPASOS" with the edit empty asks from the warehouse's highest web transfer, then the
    // main window's verification button shows the transfer waiting there.
    execCommitted(path, "INSERT INTO ENT_CAJAS (CIA,FOLIO,FECHA,TIPO_ING,CAM_OR,CAM_DEST,STATUS,FOLIO_WEB) VALUES "
                        "(1,1,'2024-03-05 10:00:00',3,'ALM2','ALM1',0,'902')");
    QToolButton* verify = main.toolButton("BTFTRAS_VERIFI_MOD");
    verify->setEnabled(false);
    central.reply("obtenerTraspasoDestino", {"OK", "06/03/2024 09:30:00"});
    screen.SpeedButton5->click();
    EXPECT_EQ(central.soap().calls().last().value("folioTxnLast"), "902");
    const QStringList traspasos = screen.RichEdit1->toPlainText().split('\n');
    EXPECT_EQ(traspasos.first(), "INICIA PROCESO TRASPASO ENVIO");
    EXPECT_EQ(traspasos.last(), "TERMINA PROCESO TRASPASOS DESTINO");
    EXPECT_TRUE(verify->isEnabled());

    // A raised error is shown; the lines already shown stay.
    PurchaseDownloads::set(std::make_unique<MarkingPurchaseDownload>(asked, true));
    screen.CHKBF->setChecked(false);
    screen.SpeedButton4->click();
    EXPECT_EQ(messages.value(0), "Error COMPRA NO VALIDA");
    EXPECT_EQ(screen.RichEdit1->toPlainText().split('\n').last(), "TERMINA PROCESO CATALOGO");
    screen.close();
}

TEST_F(ManualSyncTest, StartUpRunsTheStructureChangesAndADueMinuteRunsItsListOnce)
{
    execCommitted(path, "INSERT INTO PV_MONITOR (IDALMACEN, PV, STATUS) VALUES ('ALM1', 'CAJA1', 0)");
    qputenv("COMPUTERNAME", "CAJA1");
    const QString script = "CREATE TABLE T_ARRANQUE (A INTEGER);\nINSERT INTO T_ARRANQUE VALUES (7);";
    central.reply("getChangeDataStructure",
                  {"OK", "<DDLS><r><trxDll>41</trxDll><statusDll>1</statusDll><dataSql>"
                             + TENCRYP_DECRYPT::Cifrar(script, CLAVE_CIFRADO) + "</dataSql></r></DDLS>"});
    TFMAIN main(*dmod);
    main.setLoginRunner([] { return true; });
    main.FormCreate();
    qunsetenv("COMPUTERNAME");
    EXPECT_EQ(operations().value(0), "getChangeDataStructure");
    EXPECT_EQ(readCommitted(path, "SELECT A FROM T_ARRANQUE").toInt(), 7);
    EXPECT_TRUE(main.SBMSG[1]->text().isEmpty()) << main.SBMSG[1]->text().toStdString();

    // The sales list at 9:05: one run however often the minute is looked at.
    store({.kind = 2, .serie = "A", .folio = 15});
    central.reply("insertarventa", {"0", "x", "2,A,15,901"});
    dmod->SCHEDULE_VEN = {"9:05"};
    const QDate day(2026, 5, 4);
    main.runSchedules(QDateTime(day, QTime(9, 4)), QDateTime(day, QTime(9, 5)));
    main.runSchedules(QDateTime(day, QTime(9, 5)), QDateTime(day, QTime(9, 6)));
    EXPECT_EQ(operations().count("insertarventa"), 1);
    EXPECT_EQ(webFolio(2, "A", 15).toInt(), 901);
    EXPECT_TRUE(main.SBMSG[1]->text().startsWith("INICIA PROCESO VENTAS")) << main.SBMSG[1]->text().toStdString();
}
