#include "CentralFixture.h"
#include "support/TestChild.h"
#include "support/TestFiles.h"
#include "support/TestServer.h"
#include "sync/rules/TWEB_PROCCES.h"
#include <QCoreApplication>
#include <QLocale>
#include <QThread>
#include <csignal>
#include <thread>

namespace {

class StockUpload : public CentralFixture {
protected:
    void SetUp() override
    {
        CentralFixture::SetUp();
        warehouses();
    }
    void warehouses()
    {
        for (const char* clave : {"01", "02"})
            execCommitted(path, "INSERT INTO ALMACEN (CIA,CLAVE,DESCRIPCION) VALUES (1,:C,'ALMACEN')", {{"C", clave}});
    }
    // Moves the test onto a company of the server, for a second workstation's program.
    void useServerCompany(const TestServer& server)
    {
        conn.reset();
        path = server.freshCompany("sync_stock");
        conn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        execCommitted(path,
                      "INSERT INTO FAC_ELEC_WS (ID_WS,DESC_WS,WSDL,PORT,SERVICE,ACTIVO,TIMEOUT) "
                      "VALUES (1000,'CENTRAL',:WSDL,:PORT,:SERVICE,0,0)",
                      {{"WSDL", central.wsdlUrl()}, {"PORT", port}, {"SERVICE", service}});
        warehouses();
    }
    void processRow()
    {
        execCommitted(path, "INSERT INTO PROC_WS_VR (ID_PROC,TIPO_PROC,ID_TRANS,STATUS,STATUS_EXEC_SCRIPT,"
                            "ULTIMA_TRANS_EXITOSA) VALUES (2,0,0,0,0,0)");
    }
    void stock(const QString& almacen, const QString& material, double final, int modify = 1)
    {
        execCommitted(path,
                      "INSERT INTO EXISTENCIA_SALDO (CIA,ALMACEN,MATERIAL,FINAL,UNIDADES,MODIFY,FECHA_MOD) VALUES "
                      "(1,:A,:M,:F,0,:X,'2024-03-05 10:00:00.123')",
                      {{"A", almacen}, {"M", material}, {"F", final}, {"X", modify}});
    }
    // A movement of another workstation, committed at once.
    void move(const QString& almacen, const QString& material)
    {
        execCommitted(path,
                      "INSERT INTO EXISTENCIA_MOV (ID_EXM,CIA,ALMACEN,MATERIAL,CANTIDAD,UNIDADES,FECHA_MOD) VALUES "
                      "(NEXT VALUE FOR SEQ_EXISTENCIA_MOV,1,:A,:M,1,0,CAST('NOW' AS TIMESTAMP))",
                      {{"A", almacen}, {"M", material}});
    }
    int modify(const QString& almacen, const QString& material)
    {
        return readCommitted(path, "SELECT MODIFY FROM EXISTENCIA WHERE CIA=1 AND ALMACEN=:A AND MATERIAL=:M",
                             {{"A", almacen}, {"M", material}})
            .toInt();
    }
    QStringList send()
    {
        return TWEB_PROCCES::LOAD_PROCESS_SEND_CURRETLY_INVENTARIO(
            *conn, 5, "pc", QDateTime(QDate(2024, 3, 5), QTime(8, 0)), "01", 3, "pp");
    }
    QStringList materialsSent(int call)
    {
        const QString data = central.soap().calls().at(call).value("data");
        QStringList materials;
        for (qsizetype at = data.indexOf("<ID_MATERIAL>"); at >= 0; at = data.indexOf("<ID_MATERIAL>", at + 1))
            materials << data.mid(at + 13, data.indexOf('<', at + 13) - at - 13);
        return materials;
    }
};

struct DefaultLocale {
    explicit DefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(QLocale::c()); }
};

}  // namespace

TEST(StockDocument, RowsBecomeItemsInTheWireFormWhateverTheLocale)
{
    const DefaultLocale german(QLocale(QLocale::German, QLocale::Germany));
    const TListMapString rows{
        {{"ID_ALMACEN", "01"},
         {"ID_MATERIAL", "P1"},
         {"EXIS_FINAL", "12.500"},
         {"FECHA_MOD", "05/03/2024 10:00:00.123"}},
        {{"ID_ALMACEN", "01"}, {"ID_MATERIAL", "P2"}, {"EXIS_FINAL", "0"}, {"FECHA_MOD", "05/03/2024 10:00:00.999"}},
        {{"ID_ALMACEN", "02"}, {"ID_MATERIAL", "P3"}, {"EXIS_FINAL", ""}, {"FECHA_MOD", "06/03/2024"}},
    };
    EXPECT_EQ(TWEB_PROCCES::GET_EXISTENCIAS_TO_XML(5, rows).toStdString(),
              "<EXISTENCIAS><INVENT_CURR>"
              "<ITEM_INVEN><ID_ALMACEN>01</ID_ALMACEN><ID_MATERIAL>P1</ID_MATERIAL><EXIS_FINAL>12.5</EXIS_FINAL>"
              "<FECHA_MOD>05/03/2024 10:00:00</FECHA_MOD></ITEM_INVEN>"
              "<ITEM_INVEN><ID_ALMACEN>01</ID_ALMACEN><ID_MATERIAL>P2</ID_MATERIAL><EXIS_FINAL>0</EXIS_FINAL>"
              "<FECHA_MOD>05/03/2024 10:00:00</FECHA_MOD></ITEM_INVEN>"
              "<ITEM_INVEN><ID_ALMACEN>02</ID_ALMACEN><ID_MATERIAL>P3</ID_MATERIAL>"
              "<FECHA_MOD>06/03/2024 00:00:00</FECHA_MOD></ITEM_INVEN>"
              "</INVENT_CURR></EXISTENCIAS>");
    EXPECT_EQ(TWEB_PROCCES::GET_EXISTENCIAS_TO_XML(5, {}), "");
}

TEST_F(StockUpload, TheWarehouseListComesFromTheSettingElseTheDefaultWarehouse)
{
    stock("01", "P1", 1);
    stock("02", "P2", 2);
    stock("01", "P3", 3, 0);
    auto materials = [&] {
        QStringList list;
        for (const TMapString& row : TWEB_PROCCES::get_Existencias_currently("01", QDateTime(), *conn))
            list << row.value("ID_MATERIAL");
        list.sort();
        return list;
    };
    EXPECT_EQ(materials(), QStringList{"P1"});
    param("PARAM_IDS_ALMACENES_EXISTENCIAS", "WS", "\"01\",\"02\"");
    EXPECT_EQ(materials(), (QStringList{"P1", "P2"}));
    // The stamp keeps its milliseconds for the mark comparison.
    EXPECT_EQ(TWEB_PROCCES::get_Existencias_currently("01", QDateTime(), *conn).first().value("FECHA_MOD"),
              "05/03/2024 10:00:00.123");
}

TEST_F(StockUpload, AnAcceptedUploadClearsTheMarksOfRowsUnchangedSinceTheyWereRead)
{
    processRow();
    stock("01", "P1", 12.5);
    stock("01", "P2", 0);
    central.reply("actualizaExistencias", {"0"});
    central.soap().hold();
    std::thread other([&] {
        while (central.soap().calls().isEmpty())
            QThread::msleep(10);
        move("01", "P2");
        central.soap().release();
    });
    const QStringList lines = send();
    other.join();

    EXPECT_EQ(lines, (QStringList{"0", "PROCCESS SUCCESS..."}));
    ASSERT_EQ(central.soap().calls().size(), 1);
    EXPECT_EQ(central.soap().calls().first().value("data"),
              QString::fromUtf8(readAll(sync_trace::path("INVCURRENTLY.xml"))));
    EXPECT_EQ(materialsSent(0), (QStringList{"P1", "P2"}));
    EXPECT_EQ(modify("01", "P1"), 0);
    EXPECT_EQ(modify("01", "P2"), 1);
    EXPECT_EQ(readCommitted(path, "SELECT STATUS FROM PROC_WS_VR WHERE ID_PROC=2").toInt(), 10);

    EXPECT_EQ(send(), (QStringList{"0", "PROCCESS SUCCESS..."}));
    EXPECT_EQ(materialsSent(1), QStringList{"P2"});
    EXPECT_EQ(modify("01", "P2"), 0);
}

TEST_F(StockUpload, ARejectionLeavesEveryMarkAndTheNextRunSendsTheSameRows)
{
    processRow();
    stock("01", "P1", 12.5);
    stock("01", "P2", 0);
    central.reply("actualizaExistencias", {"-1", "CIA NO VALIDA"});
    EXPECT_EQ(send(), (QStringList{"-1", "CIA NO VALIDA", ""}));
    EXPECT_EQ(modify("01", "P1"), 1);
    EXPECT_EQ(modify("01", "P2"), 1);
    central.reply("actualizaExistencias", {"0"});
    EXPECT_EQ(send(), (QStringList{"0", "PROCCESS SUCCESS..."}));
    ASSERT_EQ(central.soap().calls().size(), 2);
    EXPECT_EQ(central.soap().calls().at(0).value("data"), central.soap().calls().at(1).value("data"));
    EXPECT_EQ(modify("01", "P1"), 0);
}

TEST_F(StockUpload, NoChangedRowOrNoProcessRowSendsNothing)
{
    processRow();
    stock("01", "P1", 1, 0);
    EXPECT_EQ(send(), QStringList{"SIN DATOS A ENVIAR ..."});
    EXPECT_TRUE(central.soap().calls().isEmpty());

    execCommitted(path, "DELETE FROM PROC_WS_VR WHERE ID_PROC=2");
    stock("01", "P2", 1);
    EXPECT_EQ(send(),
              (QStringList{"Error: On Load process INVENTARIO ...", "Msg:Error: SIN CONFIGURACION WS CATALOGOS"}));
    EXPECT_TRUE(central.soap().calls().isEmpty());
    EXPECT_EQ(modify("01", "P2"), 1);
}

namespace {

const ChildScenarioRegistration stockSender("envio_existencias", [](const QStringList& args) {
    TCON_DB own(args.value(0), TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    childReady();
    TWEB_PROCCES::LOAD_PROCESS_SEND_CURRETLY_INVENTARIO(own, 5, "pc", QDateTime(QDate(2024, 3, 5), QTime(8, 0)), "01",
                                                        3, "pp");
    return QCoreApplication::exec();
});

}  // namespace

TEST_F(StockUpload, AnUploadKilledWhileTheServiceHoldsItLeavesEveryMark)
{
    if (!TestServer::installed())
        GTEST_SKIP() << "sin servidor Firebird";
    TestServer server;
    useServerCompany(server);
    processRow();
    stock("01", "P1", 12.5);
    stock("01", "P2", 0);
    central.soap().hold();
    QString failure;
    ChildProgram child = startChild("envio_existencias", {path}, &failure);
    ASSERT_TRUE(child.process) << failure.toStdString();
    for (int waited = 0; central.soap().calls().isEmpty() && waited < 2400; ++waited)
        QThread::msleep(50);
    ASSERT_EQ(central.soap().calls().size(), 1);
    ::kill(pid_t(child.process->processId()), SIGKILL);
    ASSERT_TRUE(child.waitForEnd(30000));
    central.soap().release();

    EXPECT_EQ(modify("01", "P1"), 1);
    EXPECT_EQ(modify("01", "P2"), 1);

    EXPECT_EQ(send(), (QStringList{"0", "PROCCESS SUCCESS..."}));
    EXPECT_EQ(materialsSent(1), (QStringList{"P1", "P2"}));
    EXPECT_EQ(modify("01", "P1"), 0);
    EXPECT_EQ(modify("01", "P2"), 0);
}
