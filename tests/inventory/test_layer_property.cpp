/*
 * Runs random purchases, sales, transfers and cancellations against a test database and checks
 * after each step that the inventory layers still explain the stock. An operation writes its
 * ledger rows first, then hands its layer rows to commitDocument, which records them, commits, and
 * has them applied on a second connection. Sales are also kept in memory, so that a later
 * cancellation can pick one and the check can compare it with what the database holds. The closing
 * expectations make sure the random run really met the hard cases.
 */
#include "StockFixture.h"
#include "inventory/records/MovementCodes.h"
#include "inventory/rules/PendingLayers.h"
#include "support/TestDb.h"
#include <QMap>
#include <gtest/gtest.h>
#include <random>

namespace {

// Random documents over two warehouses and two products, each posted as the system does:
// ledger rows and the record of the layer work on the document's connection and committed,
// then the layer rows on the layer poster's connection. Tickets, invoices, exit folios and
// transfer folios come from counters of their own that all start at 1, so their numbers meet.
// After every step the layers must agree with the stock, and every sale not cancelled must
// still hold exactly what it took.
class LayerModel {
public:
    explicit LayerModel(StockFixture& f) : doc_(f.connect()), layerConn_(f.connect()), peps_(layerConn_.get()) {}

    void step(std::mt19937& rng)
    {
        // Both bounds are included, so of ten equal chances four are purchases, three sales, two
        // transfers and one a cancellation: about 48, 36, 24 and 12 in a run of 120 steps.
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
                // What the layers still hold: an entry of 10 with 4 taken out counts as 6.
                const double open = sum("SELECT COALESCE(SUM(CANTIDAD_ENT-CANTIDAD_SAL),0) FROM DET_INV_PEPS "
                                        "WHERE CIA=1 AND ALMACEN=:VALM AND PRODUCTO=:VMAT",
                                        {{"VALM", alm}, {"VMAT", mat}});
                // Rows with no ID_PEPS are quantities that went out without a layer to take them
                // from.
                const double shortfall = sum("SELECT COALESCE(SUM(CANTIDAD),0) FROM DET_INV_PEPS_SAL "
                                             "WHERE CIA=1 AND ALMACEN=:VALM AND PRODUCTO=:VMAT AND ID_PEPS IS NULL",
                                             {{"VALM", alm}, {"VMAT", mat}});
                // Codes below 20 add and the others subtract, which rebuilds the balance from the
                // movements alone.
                const double ledger = sum("SELECT COALESCE(SUM(IIF(STATUS<20,CANTIDAD,-CANTIDAD)),0) FROM MOVALM "
                                          "WHERE CIA=1 AND ALMACEN=:VALM AND MATERIAL=:VMAT",
                                          {{"VALM", alm}, {"VMAT", mat}});
                ASSERT_NEAR(final, ledger, 1e-9) << "step " << stepNo;
                // At zero or above, the open quantity alone must equal the stock. Below zero the
                // uncovered part explains it: a stock of 3 less a sale of 5 is -2, so with no
                // layer left open the shortfall must be 2.
                if (final >= 0)
                    ASSERT_NEAR(open, final, 1e-9)
                        << "step " << stepNo << " " << alm.toStdString() << " " << mat.toStdString();
                else
                    ASSERT_NEAR(shortfall - open, -final, 1e-9) << "step " << stepNo;
            }
        }
        ASSERT_EQ(sum("SELECT COUNT(*) FROM DET_INV_PEPS WHERE CANTIDAD_SAL<0 OR CANTIDAD_SAL>CANTIDAD_ENT", {}), 0)
            << "step " << stepNo;
        for (const Document& d : documents_) {
            // The filter on code 21 is needed because transfer folios also start at 1. Rows
            // without a layer are summed too, so a sale of 5 out of a stock of 3 still totals 5.
            // CANTIDAD_DEV is what was given back, which must bring a cancelled sale to 0.
            const double taken = sum("SELECT COALESCE(SUM(CANTIDAD-CANTIDAD_DEV),0) FROM DET_INV_PEPS_SAL "
                                     "WHERE VALE=:VVALE AND TIPO_MOV=21",
                                     {{"VVALE", d.exitFolio}});
            ASSERT_NEAR(taken, d.cancelled ? 0 : d.total(), 1e-9)
                << "step " << stepNo << ": " << (d.ticket ? "ticket " : "invoice ") << d.folio << ", exit folio "
                << d.exitFolio.toStdString();
        }
        // commitDocument has its batch applied at once, so nothing may be left waiting between
        // steps.
        ASSERT_EQ(PendingLayers::list(*doc_).size(), 0) << "step " << stepNo;
    }

    int cancellations = 0;
    int transfers = 0;
    int shortExits = 0;
    int coincidences = 0;  // cancellations whose number is also another sale's folio or exit folio

private:
    struct Document {
        bool ticket;
        int folio;
        QString exitFolio;
        QMap<QString, double> lines;  // product -> quantity
        QString almacen;
        bool cancelled = false;
        double total() const
        {
            double t = 0;
            for (double q : lines)
                t += q;
            return t;
        }
    };

    static inline const QStringList kProducts{"PA", "PB"};

    // Halves from 0.5 to 12 are exact in binary, so adding them up gathers no rounding error.
    double quantity(std::mt19937& rng) { return std::uniform_int_distribution<int>(1, 24)(rng) * 0.5; }
    QString product(std::mt19937& rng) { return kProducts[std::uniform_int_distribution<int>(0, 1)(rng)]; }
    QString warehouse(std::mt19937& rng)
    {
        return std::uniform_int_distribution<int>(0, 1)(rng) ? StockFixture::ALM2 : StockFixture::ALM1;
    }

    void postLedger(const StockFixture::Move& m) { StockFixture::post(*doc_, m); }
    void commitDocument(const TLIST_INV_PEPS& rows)
    {
        // The batch is recorded in the same transaction as the ledger rows. The commit must come
        // before EXEC_PENDIENTE, which works on the other connection and could not see uncommitted
        // rows. A failed assertion here leaves only this helper; the caller carries on until the
        // test loop looks for failures.
        const qint64 lote = pending_.record(*doc_, rows);
        TCON_DB::COMMIT(doc_.get(), false);
        bool posted = false;
        ASSERT_EQ(peps_.EXEC_PENDIENTE(lote, rows, &posted), "");
        ASSERT_TRUE(posted);
    }

    // Type and series are what tell ticket 5 from invoice 5. The row comes in by value, so the
    // caller's own row stays without a document.
    static TOBJ_INV_PEPS ofDocument(TOBJ_INV_PEPS row, const Document& d)
    {
        row.DOC_TIPO = d.ticket ? 2 : 1;
        row.DOC_SERIE = d.ticket ? "0" : "F";
        row.DOC_FOLIO = d.folio;
        return row;
    }

    void entry(std::mt19937& rng)
    {
        const QString alm = warehouse(rng), mat = product(rng);
        const double qty = quantity(rng);
        // The amount is the quantity times a whole unit price from 1 to 40: 2.5 at 8 gives 20.
        const double amount = qty * std::uniform_int_distribution<int>(1, 40)(rng);
        const int code =
            std::uniform_int_distribution<int>(0, 1)(rng) ? MovCode::ENTRADA_FACTURA : MovCode::ENTRADA_DIRECTA;
        postLedger({.almacen = alm, .material = mat, .status = code, .cantidad = qty, .compra = amount});
        commitDocument({StockFixture::layerRow(alm, mat, code, qty, amount, "F" + QString::number(++purchases_))});
    }

    void exit(std::mt19937& rng)
    {
        const bool ticket = std::uniform_int_distribution<int>(0, 1)(rng);
        // Only the counter of the chosen kind moves, while the exit folio moves for both. A first
        // ticket gets folio 1 and exit folio 1, a first invoice after it folio 1 and exit folio 2,
        // which is how the numbers come to meet.
        Document doc{ticket, ticket ? ++tickets_ : ++invoices_, QString::number(++exitFolios_), {}, warehouse(rng)};
        const int lines = std::uniform_int_distribution<int>(1, 2)(rng);
        TLIST_INV_PEPS rows;
        for (int i = 0; i < lines; ++i) {
            // Taken by position, so a sale never repeats a product: one line is PA, two are PA and
            // PB.
            const QString mat = kProducts[i];
            const double qty = quantity(rng);
            // The stock is read before this line is posted. A short sale is counted and still goes
            // through, which is how the balance gets below zero.
            if (StockFixture::stock(*doc_, doc.almacen, mat).final < qty)
                ++shortExits;
            doc.lines.insert(mat, qty);
            postLedger({.almacen = doc.almacen,
                        .material = mat,
                        .status = MovCode::SALIDA_VENTA,
                        .cantidad = qty,
                        .vale = doc.exitFolio,
                        .orden = doc.folio});
            rows << ofDocument(StockFixture::layerRow(doc.almacen, mat, MovCode::SALIDA_VENTA, qty, 0, doc.exitFolio),
                               doc);
        }
        commitDocument(rows);
        documents_.push_back(doc);
    }

    void transfer(std::mt19937& rng)
    {
        const QString from = warehouse(rng);
        const QString to = from == StockFixture::ALM1 ? StockFixture::ALM2 : StockFixture::ALM1;
        const QString mat = product(rng), folio = QString::number(++transferFolios_);
        const double qty = quantity(rng);
        postLedger(
            {.almacen = from, .material = mat, .status = MovCode::SALIDA_TRASPASO, .cantidad = qty, .vale = folio});
        postLedger(
            {.almacen = to, .material = mat, .status = MovCode::ENTRADA_TRASPASO, .cantidad = qty, .vale = folio});
        // The ledger needs two rows, one for each warehouse, but the layer work is a single row
        // that carries both ends. The source is not checked for stock, so a transfer may also
        // leave it negative.
        TOBJ_INV_PEPS row = StockFixture::layerRow(from, mat, MovCode::ENTRADA_TRASPASO, qty, 0, folio);
        row.C_VCO = from;
        row.C_VCD = to;
        commitDocument({row});
        ++transfers;
    }

    // A ticket is cancelled whole (code 7, no product), an invoice line by line (code 5); both
    // name the ticket or invoice folio. Half of the rows name their document outright, the rest
    // leave it to the movement code.
    void cancel(std::mt19937& rng)
    {
        // The pointers stay valid because documents_ does not grow during a cancellation.
        std::vector<Document*> open;
        for (Document& d : documents_)
            if (!d.cancelled)
                open.push_back(&d);
        if (open.empty())
            return;
        Document& doc = *open[std::uniform_int_distribution<size_t>(0, open.size() - 1)(rng)];
        const bool named = std::uniform_int_distribution<int>(0, 1)(rng);
        const int code = doc.ticket ? MovCode::CANCELACION_TICKET : MovCode::ENTRADA_CAN_FAC;
        const QString folio = QString::number(doc.folio);
        // Adds one for each matching sale, cancelled ones included: cancelling ticket 3 while
        // invoice 3 and another sale with exit folio 3 exist adds 2.
        for (const Document& other : documents_)
            if (&other != &doc && (other.folio == doc.folio || other.exitFolio == folio))
                ++coincidences;
        TLIST_INV_PEPS rows;
        auto row = [&](const QString& mat, double qty) {
            TOBJ_INV_PEPS r = StockFixture::layerRow(doc.almacen, mat, code, qty, 0, folio);
            return named ? ofDocument(r, doc) : r;
        };
        for (auto it = doc.lines.cbegin(); it != doc.lines.cend(); ++it) {
            postLedger(
                {.almacen = doc.almacen, .material = it.key(), .status = code, .cantidad = it.value(), .vale = folio});
            if (!doc.ticket)
                rows << row(it.key(), it.value());
        }
        // The ledger got a row for each product above, but the layers get one row with no product
        // and quantity 0, so the poster has to find the ticket's lines by itself.
        if (doc.ticket)
            rows << row("", 0);
        commitDocument(rows);
        doc.cancelled = true;
        ++cancellations;
    }

    double sum(const QString& sql, const QVariantMap& params)
    {
        db::Query q;
        doc_->SET_PROPERTIES(q);
        q.setSQL(sql);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            q.bind(it.key(), it.value());
        q.open();
        return q.field(0).asDouble();
    }

    // Members are built in this order, and peps_ is given the pointer held by layerConn_, so it
    // must stay declared after it.
    std::unique_ptr<TCON_DB> doc_;
    std::unique_ptr<TCON_DB> layerConn_;
    TINV_PEPS peps_;
    PendingLayers pending_;
    std::vector<Document> documents_;
    int tickets_ = 0, invoices_ = 0, exitFolios_ = 0, transferFolios_ = 0, purchases_ = 0;
};

}  // namespace

TEST(LayerProperty, LayersMatchStockAfterEveryRandomStep)
{
    // Fixed seeds repeat the same run, so a failing step can be reproduced.
    for (unsigned seed : {7u, 2026u}) {
        StockFixture f("property");
        std::mt19937 rng(seed);
        LayerModel model(f);
        for (int i = 0; i < 120; ++i) {
            model.step(rng);
            model.checkInvariants(i);
            // A failed ASSERT returns only from the method it stands in, so the loop has to stop
            // here; the step reported is then the first that broke a rule.
            if (::testing::Test::HasFatalFailure())
                return;
        }
        // Without these minimums a run that hardly cancelled, transferred or oversold would pass
        // while proving little.
        EXPECT_GT(model.cancellations, 3);
        EXPECT_GT(model.transfers, 3);
        EXPECT_GT(model.shortExits, 3);
        EXPECT_GT(model.coincidences, 3);
    }
}
