#pragma once
#include "core/base/RowTypes.h"
#include "sales/rules/SaleFollowUps.h"
#include <functional>

// Sends a sale the direct-sale screen has just stored to the central service, without process
// logging; when the service accepts it, stores its web folio and runs the stock send. Sends
// nothing unless the workstation sends sales: its "SAVE_VENTA_WS" is set, it has a "PV_WSVR"
// number and "SEND_ONLY_VENTAS_CANCELADAS" is off. A rejection is no error: the lines say
// what the service answered. A missing configuration or a failing stock send raises.
class SaleWebSender : public SaleWebSend {
public:
    // What the run knows when the sale is sent: the settings dictionary and the default
    // warehouse key.
    struct Run {
        TMapString PS;
        QString ID_ALMACEN;
    };
    explicit SaleWebSender(std::function<Run()> run);

    QStringList send(TCON_DB& conn, const WebSaleKey& sale) override;

private:
    std::function<Run()> run_;
};
