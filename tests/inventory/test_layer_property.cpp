#include "StockFixture.h"
#include "inventory/records/MovementCodes.h"
#include "support/TestDb.h"
#include <QMap>
#include <gtest/gtest.h>
#include <random>

namespace {

// Random documents over two warehouses and two products, each posted as the system does:
// ledger rows on the document's connection and committed, then the layer rows on the layer
// poster's connection. After every step the layers must agree with the stock.
class LayerModel {
public:
    LayerModel(StockFixture& f, int firstFolio)
            : f_(f), doc_(f.connect()), layerConn_(f.connect()), peps_(layerConn_.get()), folio_(firstFolio)
    {
    }

    void step(std::mt19937& rng)
    {
        const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
        if (kind < 4)
            entry(rng);
        else if (kind < 7)
            exit(rng);
        else if (kind < 9)
            transfer(rng);
        else
            cancel(rng);
    }

    void checkInvariants(int stepNo)
    {
        for (const QString& alm : {StockFixture::ALM1, StockFixture::ALM2}) {
            for (const QString& mat : kProducts) {
                const double final = StockFixture::stock(*doc_, alm, mat).final;
                const double open = sum("SELECT COALESCE(SUM(CANTIDAD_ENT-CANTIDAD_SAL),0) FROM DET_INV_PEPS "
                                        "WHERE CIA=1 AND ALMACEN=:VALM AND PRODUCTO=:VMAT",
                                        alm, mat);
                const double shortfall = sum("SELECT COALESCE(SUM(CANTIDAD),0) FROM DET_INV_PEPS_SAL "
                                             "WHERE CIA=1 AND ALMACEN=:VALM AND PRODUCTO=:VMAT AND ID_PEPS IS NULL",
                                             alm, mat);
                const double ledger = sum("SELECT COALESCE(SUM(IIF(STATUS<20,CANTIDAD,-CANTIDAD)),0) FROM MOVALM "
                                          "WHERE CIA=1 AND ALMACEN=:VALM AND MATERIAL=:VMAT",
                                          alm, mat);
                ASSERT_NEAR(final, ledger, 1e-9) << "step " << stepNo;
                if (final >= 0)
                    ASSERT_NEAR(open, final, 1e-9)
                        << "step " << stepNo << " " << alm.toStdString() << " " << mat.toStdString();
                else
                    ASSERT_NEAR(shortfall - open, -final, 1e-9) << "step " << stepNo;
            }
        }
        ASSERT_EQ(sum("SELECT COUNT(*) FROM DET_INV_PEPS WHERE CANTIDAD_SAL<0 OR CANTIDAD_SAL>CANTIDAD_ENT", "", ""), 0)
            << "step " << stepNo;
    }

    int cancellations = 0;
    int transfers = 0;
    int shortExits = 0;

private:
    struct Document {
        int ticket;
        QString exitFolio;
        QMap<QString, double> lines;  // product -> quantity
        QString almacen;
        bool cancelled = false;
    };

    static inline const QStringList kProducts{"PA", "PB"};

    double quantity(std::mt19937& rng) { return std::uniform_int_distribution<int>(1, 24)(rng) * 0.5; }
    QString product(std::mt19937& rng) { return kProducts[std::uniform_int_distribution<int>(0, 1)(rng)]; }
    QString warehouse(std::mt19937& rng)
    {
        return std::uniform_int_distribution<int>(0, 1)(rng) ? StockFixture::ALM2 : StockFixture::ALM1;
    }

    void postLedger(const StockFixture::Move& m) { StockFixture::post(*doc_, m); }
    void commitDocument(const TLIST_INV_PEPS& rows)
    {
        TCON_DB::COMMIT(doc_.get(), false);
        ASSERT_EQ(peps_.INSERT_PEPS(rows), "");
        TCON_DB::COMMIT(layerConn_.get(), false);
    }

    void entry(std::mt19937& rng)
    {
        const QString alm = warehouse(rng), mat = product(rng);
        const double qty = quantity(rng);
        const double amount = qty * std::uniform_int_distribution<int>(1, 40)(rng);
        const int code =
            std::uniform_int_distribution<int>(0, 1)(rng) ? MovCode::ENTRADA_FACTURA : MovCode::ENTRADA_DIRECTA;
        postLedger({.almacen = alm, .material = mat, .status = code, .cantidad = qty, .compra = amount});
        commitDocument({StockFixture::layerRow(alm, mat, code, qty, amount, "F" + QString::number(++folio_))});
    }

    void exit(std::mt19937& rng)
    {
        Document doc{++folio_, QString::number(1000000 + folio_), {}, warehouse(rng)};
        const int lines = std::uniform_int_distribution<int>(1, 2)(rng);
        TLIST_INV_PEPS rows;
        for (int i = 0; i < lines; ++i) {
            const QString mat = kProducts[i];
            const double qty = quantity(rng);
            if (StockFixture::stock(*doc_, doc.almacen, mat).final < qty)
                ++shortExits;
            doc.lines.insert(mat, qty);
            postLedger({.almacen = doc.almacen,
                        .material = mat,
                        .status = MovCode::SALIDA_VENTA,
                        .cantidad = qty,
                        .vale = doc.exitFolio,
                        .orden = doc.ticket});
            rows << StockFixture::layerRow(doc.almacen, mat, MovCode::SALIDA_VENTA, qty, 0, doc.exitFolio);
        }
        commitDocument(rows);
        documents_.push_back(doc);
    }

    void transfer(std::mt19937& rng)
    {
        const QString from = warehouse(rng);
        const QString to = from == StockFixture::ALM1 ? StockFixture::ALM2 : StockFixture::ALM1;
        const QString mat = product(rng), folio = "T" + QString::number(++folio_);
        const double qty = quantity(rng);
        postLedger(
            {.almacen = from, .material = mat, .status = MovCode::SALIDA_TRASPASO, .cantidad = qty, .vale = folio});
        postLedger(
            {.almacen = to, .material = mat, .status = MovCode::ENTRADA_TRASPASO, .cantidad = qty, .vale = folio});
        TOBJ_INV_PEPS row = StockFixture::layerRow(from, mat, MovCode::ENTRADA_TRASPASO, qty, 0, folio);
        row.C_VCO = from;
        row.C_VCD = to;
        commitDocument({row});
        ++transfers;
    }

    // A whole-ticket cancellation (code 7, no product) or an invoice cancellation line by line
    // (code 5), both naming the ticket or invoice, not the exit folio.
    void cancel(std::mt19937& rng)
    {
        std::vector<Document*> open;
        for (Document& d : documents_)
            if (!d.cancelled)
                open.push_back(&d);
        if (open.empty())
            return;
        Document& doc = *open[std::uniform_int_distribution<size_t>(0, open.size() - 1)(rng)];
        const bool wholeTicket = std::uniform_int_distribution<int>(0, 1)(rng);
        const int code = wholeTicket ? MovCode::CANCELACION_TICKET : MovCode::ENTRADA_CAN_FAC;
        const QString folio = QString::number(doc.ticket);
        TLIST_INV_PEPS rows;
        for (auto it = doc.lines.cbegin(); it != doc.lines.cend(); ++it) {
            postLedger(
                {.almacen = doc.almacen, .material = it.key(), .status = code, .cantidad = it.value(), .vale = folio});
            if (!wholeTicket)
                rows << StockFixture::layerRow(doc.almacen, it.key(), code, it.value(), 0, folio);
        }
        if (wholeTicket)
            rows << StockFixture::layerRow(doc.almacen, "", MovCode::CANCELACION_TICKET, 0, 0, folio);
        commitDocument(rows);
        doc.cancelled = true;
        ++cancellations;
    }

    double sum(const QString& sql, const QString& alm, const QString& mat)
    {
        db::Query q;
        doc_->SET_PROPERTIES(q);
        q.setSQL(sql);
        if (!alm.isEmpty())
            q.bind("VALM", alm).bind("VMAT", mat);
        q.open();
        return q.field(0).asDouble();
    }

    StockFixture& f_;
    std::unique_ptr<TCON_DB> doc_;
    std::unique_ptr<TCON_DB> layerConn_;
    TINV_PEPS peps_;
    std::vector<Document> documents_;
    int folio_ = 0;
};

}  // namespace

TEST(LayerProperty, LayersMatchStockAfterEveryRandomStep)
{
    StockFixture f("property");
    for (unsigned seed : {7u, 2026u}) {
        std::mt19937 rng(seed);
        LayerModel model(f, int(seed) * 1000);
        for (int i = 0; i < 120; ++i) {
            model.step(rng);
            model.checkInvariants(i);
            if (::testing::Test::HasFatalFailure())
                return;
        }
        EXPECT_GT(model.cancellations, 3);
        EXPECT_GT(model.transfers, 3);
        EXPECT_GT(model.shortExits, 3);
    }
}
