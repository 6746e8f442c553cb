#include "CentralFixture.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "support/TestErrors.h"
#include "sync/rules/SaleWebSender.h"
#include "sync/rules/StockSend.h"

namespace {

// Counts the stock sends; raises when told to.
class StockStub : public StockSend {
public:
    StockStub(int& calls, QString failure) : calls_(calls), failure_(std::move(failure)) {}
    QStringList send(TCON_DB&, const TMapString& PS, const QString& almacen) override
    {
        EXPECT_EQ(PS.value("CN"), "CAJA1");
        EXPECT_EQ(almacen, "ALM1");
        ++calls_;
        if (!failure_.isEmpty())
            throw AppError(failure_);
        return {"INICIA PROCESO EXISTENCIA"};
    }

private:
    int& calls_;
    QString failure_;
};

class DirectSaleWebSend : public CentralFixture {
protected:
    void SetUp() override
    {
        CentralFixture::SetUp();
        param("CAJA1", "SAVE_VENTA_WS", TENCRYP_DECRYPT::Cifrar("clave pv", CLAVE_CIFRADO));
        param("CAJA1", "PV_WSVR", "7");
        execCommitted(path, "INSERT INTO PROC_WS_VR (ID_PROC,ID_TRANS,STATUS,DESCRIPCION_RES) VALUES (3,4,10,'X')");
        const TMapString ps{{"CN", "CAJA1"},
                            {"ID_PV_WS", "3"},
                            {"CIA_WEB", "5"},
                            {"CIA_PASS", " " + TENCRYP_DECRYPT::Cifrar("clave cia", CLAVE_CIFRADO) + " "}};
        SaleFollowUps::setWebSend(std::make_unique<SaleWebSender>([ps] { return SaleWebSender::Run{ps, "ALM1"}; }));
        stockFails({});
        store({.kind = 2, .serie = "A", .folio = 15});
    }
    void TearDown() override
    {
        SaleFollowUps::setWebSend(nullptr);
        StockSends::set(nullptr);
        CentralFixture::TearDown();
    }
    void stockFails(const QString& failure) { StockSends::set(std::make_unique<StockStub>(stockCalls, failure)); }
    QStringList sendTicket() { return SaleFollowUps::webSend().send(*conn, WebSaleKey{15, "A", 2}); }
    QString processRow()
    {
        return readCommitted(path, "SELECT ID_TRANS||','||STATUS||','||DESCRIPCION_RES FROM PROC_WS_VR").toString();
    }

    int stockCalls = 0;
};

}  // namespace

TEST_F(DirectSaleWebSend, ASavedTicketGoesOutUnloggedAndKeepsItsWebFolio)
{
    central.reply("insertarventa", {"0", "x", "2,A,15,901"});
    EXPECT_EQ(sendTicket(), (QStringList{"0", "x", "2,A,15,901", "PROCCESS SUCCESS..."}));
    ASSERT_EQ(central.soap().calls().size(), 1);
    const SoapCall call = central.soap().calls().first();
    EXPECT_EQ(call.operation, "insertarventa");
    EXPECT_EQ(call.value("cia"), "5");
    EXPECT_EQ(call.value("pv"), "3");
    EXPECT_EQ(call.value("ciaPassW"), "clave cia");
    EXPECT_EQ(call.value("password"), "clave pv");
    EXPECT_EQ(call.value("id_almacen"), "ALM1");
    EXPECT_TRUE(call.value("data").contains("SERIE=\"A\" FOLIO=\"15\""));
    EXPECT_EQ(webFolio(2, "A", 15).toInt(), 901);
    EXPECT_EQ(stockCalls, 1);
    EXPECT_EQ(processRow(), "4,10,X");
}

TEST_F(DirectSaleWebSend, ARejectedTicketStaysWithoutWebFolioAndShowsTheCode)
{
    central.reply("insertarventa", {"-4", "VENTA DUPLICADA"});
    EXPECT_EQ(sendTicket(), (QStringList{"-4", "VENTA DUPLICADA"}));
    EXPECT_TRUE(webFolio(2, "A", 15).isNull());
    EXPECT_EQ(stockCalls, 0);
    EXPECT_EQ(processRow(), "4,10,X");
}

TEST_F(DirectSaleWebSend, AMissingServiceRowOrAFailingStockSendRaises)
{
    central.reply("insertarventa", {"0", "x", "2,A,15,901"});
    stockFails("Error: NO ESTA CONFIGURADO EL SERVICIO DE EXISTENCIAS");
    EXPECT_EQ(errorOf([&] { sendTicket(); }), "Error: NO ESTA CONFIGURADO EL SERVICIO DE EXISTENCIAS");
    EXPECT_EQ(webFolio(2, "A", 15).toInt(), 901);

    removeCentralRow();
    EXPECT_NE(errorOf([&] { sendTicket(); }), "(no error)");
    EXPECT_EQ(central.soap().calls().size(), 1);
}

TEST_F(DirectSaleWebSend, AWorkstationThatDoesNotSendSalesSendsNothing)
{
    struct Case {
        const char* what;
        QString id;
        QString modulo;
        QString valor;
        QString restored;
    };
    const QList<Case> cases{
        {"no sales password", "CAJA1", "SAVE_VENTA_WS", "", TENCRYP_DECRYPT::Cifrar("clave pv", CLAVE_CIFRADO)},
        {"no point-of-sale number", "CAJA1", "PV_WSVR", "", "7"},
        {"only cancellations", "SEND_ONLY_VENTAS_CANCELADAS", "WS", "1", "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        param(c.id, c.modulo, c.valor);
        EXPECT_EQ(sendTicket(), QStringList{});
        param(c.id, c.modulo, c.restored);
    }
    EXPECT_TRUE(central.soap().calls().isEmpty());
    EXPECT_EQ(stockCalls, 0);
    sendTicket();
    EXPECT_EQ(central.soap().calls().size(), 1);
}
