/*
 * Checks that stock layers noted down with a document are posted later exactly once, even when the
 * process dies or the posting fails. A document and its pending record are committed together
 * first; the layers then go in through a separate step, either TINV_PEPS::EXEC_PENDIENTE for a
 * known record or PendingLayers::recover for whatever is left. The tests stop between the two
 * steps, run one of them and compare the pending list with the layer tables and the error log.
 */
#include "StockFixture.h"
#include "inventory/records/MovementCodes.h"
#include "inventory/rules/PendingLayers.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include <QProcess>
#include <future>
#include <gtest/gtest.h>

namespace {

// The closing % is the LIKE wildcard: the log text must begin with this phrase and may go on with
// anything.
const char* const kRecovered = "CAPAS PEPS PENDIENTES GUARDADAS%";

int recoveredLogs(const StockFixture& f)
{
    return int(f.scalar(
        QString("SELECT COUNT(*) FROM LOGS_ERRORS WHERE MODULO='INV PEPS' AND ERROR_DESC LIKE '%1'").arg(kRecovered)));
}

QList<PendingLayers::Entry> pending(const StockFixture& f)
{
    auto conn = f.connect();
    return PendingLayers::list(*conn);
}

// With the default of 0 a record can be recovered right after it is written; a larger minAge, in
// seconds, leaves the younger ones alone.
int recover(const StockFixture& f, int minAge = 0)
{
    return PendingLayers::recover(f.path, TestDb::USER_LINE, TestDb::PASSWORD_LINE, minAge);
}

// A document of one entry recorded and committed; its layers not posted yet.
qint64 recordedDocument(const StockFixture& f, const QString& almacen, double cantidad, TLIST_INV_PEPS* rowsOut)
{
    auto doc = f.connect();
    StockFixture::post(*doc, {.almacen = almacen, .status = MovCode::ENTRADA_DIRECTA, .cantidad = cantidad});
    const TLIST_INV_PEPS rows{
        StockFixture::layerRow(almacen, "P1", MovCode::ENTRADA_DIRECTA, cantidad, cantidad * 3, "M1")};
    PendingLayers pendingLayers;
    // Recorded on the document's own connection and before its commit, so the movement and the
    // pending record go in together or not at all.
    const qint64 lote = pendingLayers.record(*doc, rows);
    TCON_DB::COMMIT(doc.get(), true);
    // Callers that post the record themselves need the same rows; a null rowsOut skips the copy.
    if (rowsOut)
        *rowsOut = rows;
    return lote;
}

}  // namespace

TEST(PendingLayers, KilledBetweenTheTwoCommitsTheLayersArePostedAtTheNextStartOnce)
{
    StockFixture f("matar");
    QProcess worker;
    // The worker is a process of its own because it has to die halfway without taking the test
    // down with it.
    worker.start(STOCK_WORKER, {"kill", f.path});
    ASSERT_TRUE(worker.waitForFinished(60000));
    // A normal exit would mean the worker was never killed, and the checks below would prove
    // nothing about recovery.
    ASSERT_EQ(worker.exitStatus(), QProcess::CrashExit) << worker.readAllStandardOutput().toStdString();

    // The document is in, its layers are not, and the work waits on record.
    EXPECT_DOUBLE_EQ(f.stock("ALM1", "P1").final, 6);
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM DET_INV_PEPS"), 0);
    const QList<PendingLayers::Entry> left = pending(f);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].vale, "K1");

    // The next start posts it and says so; a second pass finds nothing.
    EXPECT_EQ(recover(f), 1);
    EXPECT_EQ(recover(f), 0);
    const std::vector<StockFixture::Layer> layers = f.openLayers("ALM1", "P1");
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_DOUBLE_EQ(layers[0].remaining, 6);
    EXPECT_DOUBLE_EQ(layers[0].price, 12);
    // One exit row and one log entry after two passes: the second pass neither repeats the exit
    // nor reports again.
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM DET_INV_PEPS_SAL"), 1);
    EXPECT_TRUE(pending(f).isEmpty());
    EXPECT_EQ(recoveredLogs(f), 1);
}

TEST(PendingLayers, FailedPostingStaysPendingWithItsReasonUntilItCanBePosted)
{
    StockFixture f("pendiente");
    {
        auto conn = f.connect();
        execSql(*conn, "INSERT INTO ALMACEN (CIA, CLAVE, DESCRIPCION, UBICACION) VALUES (1, 'ALM3', 'TEMPORAL', 0)");
        TCON_DB::COMMIT(conn.get(), true);
    }
    TLIST_INV_PEPS rows;
    const qint64 lote = recordedDocument(f, "ALM3", 5, &rows);
    // The warehouse goes before the layers are posted: the posting fails and the record stays.
    {
        auto conn = f.connect();
        execSql(*conn, "DELETE FROM ALMACEN WHERE CLAVE='ALM3'");
        TCON_DB::COMMIT(conn.get(), true);
    }
    TINV_PEPS peps(f.path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    // Starts as true, so the false expected below can only have been written by EXEC_PENDIENTE.
    bool posted = true;
    EXPECT_TRUE(peps.EXEC_PENDIENTE(lote, rows, &posted).contains("PEPS: no existe el almacen: ALM3"));
    EXPECT_FALSE(posted);
    peps.FREE_OBJ();
    QList<PendingLayers::Entry> left = pending(f);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].intentos, 1);
    EXPECT_TRUE(left[0].error.contains("no existe el almacen")) << left[0].error.toStdString();
    // A failed pass counts as nothing posted, yet it still adds an attempt: one from
    // EXEC_PENDIENTE plus one from here makes 2.
    EXPECT_EQ(recover(f), 0);
    // value(0) gives an empty entry when the list is empty, so a lost record fails the comparison
    // instead of reading out of range.
    EXPECT_EQ(pending(f).value(0).intentos, 2);
    // Two attempts failed for the same reason, but the log holds it once.
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM LOGS_ERRORS WHERE ERROR_DESC LIKE '%no existe el almacen: ALM3%'"), 1);

    {
        auto conn = f.connect();
        execSql(*conn, "INSERT INTO ALMACEN (CIA, CLAVE, DESCRIPCION, UBICACION) VALUES (1, 'ALM3', 'TEMPORAL', 0)");
        TCON_DB::COMMIT(conn.get(), true);
    }
    // The one-minute timer leaves records younger than a minute to their own workstation.
    EXPECT_EQ(recover(f, 60), 0);
    // Same record, no age limit: now that the warehouse is back it is posted and leaves the list.
    EXPECT_EQ(recover(f), 1);
    EXPECT_TRUE(pending(f).isEmpty());
    EXPECT_EQ(f.openLayers("ALM3", "P1").size(), 1u);
}

TEST(PendingLayers, TwoPostersOfOneRecordPostItOnce)
{
    StockFixture f("dospostes");
    TLIST_INV_PEPS rows;
    const qint64 lote = recordedDocument(f, "ALM1", 8, &rows);
    // Kept open: two attachments opening the database at the same moment wait a second on each other.
    auto keepOpen = f.connect();
    // Each run builds its own TINV_PEPS, so the two threads share only the record number and the
    // rows, which they just read.
    auto post = [&] {
        TINV_PEPS peps(f.path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        bool posted = false;
        const QString result = peps.EXEC_PENDIENTE(lote, rows, &posted);
        peps.FREE_OBJ();
        return std::make_pair(result, posted);
    };
    // The async policy forces real threads; a deferred call would run inside get(), one after the
    // other, and there would be no race.
    auto a = std::async(std::launch::async, post);
    auto b = std::async(std::launch::async, post);
    const auto ra = a.get(), rb = b.get();
    EXPECT_EQ(ra.first, "");
    EXPECT_EQ(rb.first, "");
    // Exactly one of them reports having posted. The other also returns an empty text: finding the
    // work already done is no error.
    EXPECT_NE(ra.second, rb.second);
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM DET_INV_PEPS"), 1);
    // A double posting would give 16 here.
    EXPECT_DOUBLE_EQ(f.scalar("SELECT SUM(CANTIDAD_ENT) FROM DET_INV_PEPS"), 8);
}

TEST(PendingLayers, RowsSurviveTheRecordUnchanged)
{
    // The texts carry a quote, a backslash, a tab and a line break, which an encoding must escape.
    // One third has no finite decimal form, so it comes back equal only if written with enough
    // digits.
    TOBJ_INV_PEPS row = StockFixture::layerRow("ALM2", "P\"9\\", 23, 1.0 / 3, 10.125, "T-7");
    row.C_VCO = "ALM1";
    row.C_VCD = "ALM2";
    row.FAC_CONV = 0.0625;
    row.P_VENTA = 99.99;
    row.USUARIO = 4;
    row.UNIDAD = 2;
    row.VCTRL_IN = 3;
    row.VPROV_IN = "PROV";
    row.DOC_TIPO = 1;
    row.DOC_SERIE = "G";
    // This is 2^53 + 1, the first whole number a double cannot hold; passing through one would
    // turn it into 9007199254740992.
    row.DOC_FOLIO = 9007199254740993LL;
    row.CB = "75\t01\\\n";
    // Two rows are encoded and the second is checked, so an error in where the first one ends
    // would show.
    const TLIST_INV_PEPS both = PendingLayers::decode(PendingLayers::encode({row, row}));
    ASSERT_EQ(both.size(), 2);
    const TOBJ_INV_PEPS& back = both[1];
    EXPECT_EQ(back.FECHA, row.FECHA);
    EXPECT_EQ(back.PK_MATERIAL, row.PK_MATERIAL);
    EXPECT_EQ(back.C_CAN, row.C_CAN);
    EXPECT_EQ(back.P_COMPRA, row.P_COMPRA);
    EXPECT_EQ(back.P_VENTA, row.P_VENTA);
    EXPECT_EQ(back.FAC_CONV, row.FAC_CONV);
    EXPECT_EQ(back.C_VCO + back.C_VCD + back.CB + back.VPROV_IN + back.DOC_SERIE + back.PK_VALE,
              row.C_VCO + row.C_VCD + row.CB + row.VPROV_IN + row.DOC_SERIE + row.PK_VALE);
    EXPECT_EQ(back.USUARIO + back.UNIDAD + back.VCTRL_IN + back.C_TIPO_MOV + back.DOC_TIPO,
              row.USUARIO + row.UNIDAD + row.VCTRL_IN + row.C_TIPO_MOV + row.DOC_TIPO);
    EXPECT_EQ(back.DOC_FOLIO, row.DOC_FOLIO);
}

TEST(PendingLayers, ShortAndLongDocumentsAreRecoveredWhole)
{
    // Every row of a long document comes back, texts outside ASCII included.
    for (const int lines : {1, 300}) {
        SCOPED_TRACE(lines);
        StockFixture f(QString("largo%1").arg(lines));
        TLIST_INV_PEPS rows;
        for (int i = 1; i <= lines; ++i)
            rows << StockFixture::layerRow("ALM1", "P1", MovCode::ENTRADA_DIRECTA, i, i * 2.5, "AÑO-" + QString::number(i));
        {
            auto doc = f.connect();
            PendingLayers pendingLayers;
            // Only the record is written, with no stock movement beside it: the recovery has to
            // build the layers from the record alone.
            pendingLayers.record(*doc, rows);
            TCON_DB::COMMIT(doc.get(), true);
        }
        // The entry shows the vale of the first row, also when the document has 300.
        ASSERT_EQ(pending(f).value(0).vale, "AÑO-1");
        EXPECT_EQ(recover(f), 1);
        EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM DET_INV_PEPS"), lines);
        // Quantities run from 1 to lines, so the sum is n(n+1)/2: 1 for one row, 45150 for 300. A
        // row lost or altered changes it.
        EXPECT_DOUBLE_EQ(f.scalar("SELECT SUM(CANTIDAD_ENT) FROM DET_INV_PEPS"), lines * (lines + 1) / 2.0);
        EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM DET_INV_PEPS WHERE FACTURA = 'AÑO-" + QString::number(lines) + "'"), 1);
        EXPECT_TRUE(pending(f).isEmpty());
    }
}
