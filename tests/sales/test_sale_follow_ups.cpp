#include "SalesFixture.h"
#include "sales/rules/SaleFollowUps.h"
#include "support/TestErrors.h"
#include <gtest/gtest.h>

namespace {

class RecordingWebSend : public SaleWebSend {
public:
    explicit RecordingWebSend(QList<WebSaleKey>& sent) : sent_(sent) {}
    QStringList send(TCON_DB&, const WebSaleKey& sale) override
    {
        sent_ << sale;
        return {"0"};
    }

private:
    QList<WebSaleKey>& sent_;
};

}  // namespace

// Without a plugged-in service nothing pretends to have monitored or sent the sale.
using SaleFollowUpsTest = SalesFixture;

TEST_F(SaleFollowUpsTest, UnpluggedServicesRaiseTheirNotConfiguredTextsAndAPluggedOneIsUsedUntilRemoved)
{
    EXPECT_EQ(errorOf([&] { SaleFollowUps::monitor().run(*conn, CfdiMonitorJob{}); }),
              "MONITOR DE FACTURACION ELECTRONICA NO CONFIGURADO");
    EXPECT_EQ(errorOf([&] { SaleFollowUps::webSend().send(*conn, WebSaleKey{}); }),
              "ENVIO DE VENTA WEB NO CONFIGURADO");

    QList<WebSaleKey> sent;
    SaleFollowUps::setWebSend(std::make_unique<RecordingWebSend>(sent));
    EXPECT_EQ(SaleFollowUps::webSend().send(*conn, WebSaleKey{42, "0", 2}), QStringList{"0"});
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].folio, 42);

    SaleFollowUps::setWebSend(nullptr);
    EXPECT_EQ(errorOf([&] { SaleFollowUps::webSend().send(*conn, WebSaleKey{}); }),
              "ENVIO DE VENTA WEB NO CONFIGURADO");
    EXPECT_EQ(sent.size(), 1);
}
