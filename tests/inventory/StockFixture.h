#pragma once
#include "core/base/TCON_DB.h"
#include "inventory/data/TMOV_DIRECTOS.h"
#include "inventory/rules/TINV_PEPS.h"
#include "support/PrintTo.h"
#include "support/TestServer.h"
#include "support/TestSql.h"
#include <QDateTime>
#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <vector>

// Readable QString values in test failures.

// A fresh company database with a second warehouse, and short ways to post and read stock.
class StockFixture {
public:
    explicit StockFixture(const QString& name);

    QString path;
    static inline const QString ALM1 = "ALM1";
    static inline const QString ALM2 = "ALM2";

    std::unique_ptr<TCON_DB> connect() const;

    struct Move {
        QString almacen = ALM1;
        QString material = "P1";
        int status = 2;
        double cantidad = 0;
        double factor = 1;
        double compra = 0;
        QString vale = "0";
        int orden = 0;
        QString observ = "PRUEBA";
    };

    // Posts one movement through the poster on conn (not committed).
    static void post(TCON_DB& conn, const Move& m);
    // Posts and commits on a connection of its own.
    void postCommitted(const Move& m) const;

    struct Stock {
        bool exists = false;
        double final = 0;
        int modify = 0;
        QDateTime fechaMod;
    };
    static Stock stock(TCON_DB& conn, const QString& almacen, const QString& material);
    Stock stock(const QString& almacen, const QString& material) const;

    struct Layer {
        double remaining;
        double price;
    };
    // Open layers, oldest first.
    std::vector<Layer> openLayers(const QString& almacen, const QString& material) const;
    // Cost of what exits of one document took: sum of quantity times cost of its pieces still taken.
    double exitCost(const QString& vale) const;

    static TOBJ_INV_PEPS layerRow(const QString& almacen, const QString& material, int tipo, double cantidad,
                                  double compra = 0, const QString& vale = "0");
    // Posts layer rows with EXEC_INVPEPS on a poster of its own; returns its text.
    QString postLayers(const TLIST_INV_PEPS& rows) const;

    double scalar(const QString& sql) const;
};

// A test of Base (whose StockFixture is f) with every connection on the private server, so that
// the server can end the attachments while a transaction holds work.
template <class Base>
class StockOnServer : public Base {
protected:
    void SetUp() override
    {
        if (!TestServer::installed())
            GTEST_SKIP() << "sin servidor Firebird";
        server = std::make_unique<TestServer>();
        this->f.path = server->remoteName(this->f.path);
        Base::SetUp();
    }
    // Every attachment but the one that asks ends, as a restart of the server ends them.
    void endAttachments() const { server->endAttachments(this->f.path); }

    std::unique_ptr<TestServer> server;
};
