/*
 * Drives DirectTransfer as the transfer screen does and checks what each step leaves in the
 * database. A capture is accepted with an origin and a destination, filled by hand, from a packing
 * list or from a quotation, and saved. The save writes a header, a pair of ledger movements and
 * the matching cost layers, then uploads the transfer when that is enabled. An error before the
 * commit undoes everything, while a failure in the layers or the upload comes back as a warning on
 * a stored transfer. The fixture supplies the products, the opening stock and a TDMod, and
 * UploadDouble replaces the upload service.
 */
#include "StockFixture.h"
#include "core/rules/TDMod.h"
#include "inventory/data/TTRASPASODAO.h"
#include "inventory/records/MovementCodes.h"
#include "inventory/rules/DirectTransfer.h"
#include "inventory/rules/PendingLayers.h"
#include "inventory/rules/TTRASPASOSBUS.h"
#include "inventory/rules/TransferUpload.h"
#include "platform/base/AppError.h"
#include "platform/db/DbError.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include <gtest/gtest.h>

namespace {

// The central service as the transfer screen sees it: counts the uploads, checks that the
// transfer is already committed when it is sent, and fails when told to.
class UploadDouble : public TransferSend {
public:
    // The counters live in the test, not in the double, because TransferUpload takes ownership of
    // the double. The Seen must therefore outlive every save made while that double is installed.
    struct Seen {
        int sends = 0;
        int committedWhenSent = 0;
    };
    UploadDouble(Seen& seen, QString database, bool fail) : seen_(seen), database_(std::move(database)), fail_(fail) {}

    QStringList LAUNCH_SRV_SEND_TRASPASOS(TCON_DB&, const TMapString&, const QString&) override
    {
        ++seen_.sends;
        // The count uses the database path and not the connection passed in, so a header still
        // uncommitted in the caller's transaction would not be counted.
        seen_.committedWhenSent = readCommitted(database_, "SELECT COUNT(*) FROM ENT_CAJAS").toInt();
        // The call is counted before it fails, so a test can tell a failed upload from one that
        // was never tried.
        if (fail_)
            throw AppError("SIN RESPUESTA DEL SERVICIO");
        return {};
    }
    QStringList LAUNCH_SRV_VERIFY_TRASPASO(TCON_DB&, const TMapString&, const QString&, int, qint64,
                                           const QString&) override
    {
        return {};
    }

private:
    Seen& seen_;
    QString database_;
    bool fail_;
};

// P1 (barcode CB-P1, factor 1) with a layer of 10 at 2.00 in ALM1, the local warehouse; P2 sold
// by the piece (CB-P2) and by the box of 12 (CB-P2C), with a layer of 30 pieces at 1.50 in ALM1.
class DirectTransfers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // P2 has two barcodes under one MATERIAL, with factors 1 and 12; stock is kept in pieces,
        // so a box of CB-P2C moves 12.
        for (const char* sql :
             {"INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD, P_V_MOST) VALUES (1, 'P1', "
              "'CB-P1', 'PRODUCTO UNO', 1, 3, 10)",
              "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD, P_V_MOST) VALUES (1, 'P2', "
              "'CB-P2', 'PRODUCTO DOS', 1, 3, 2)",
              "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD, P_V_MOST) VALUES (1, 'P2', "
              "'CB-P2C', 'CAJA DE DOS', 12, 3, 20)"})
            execCommitted(f.path, sql);
        // Ledger and layers are seeded by separate calls and must match, or agreedStock would fail
        // before any transfer. The purchase amounts are totals: 20 / 10 = 2.00 and 45 / 30 = 1.50.
        f.postCommitted({.almacen = "ALM1", .material = "P1", .status = MovCode::ENTRADA_DIRECTA, .cantidad = 10,
                         .compra = 20});
        f.postCommitted({.almacen = "ALM1", .material = "P2", .status = MovCode::ENTRADA_DIRECTA, .cantidad = 30,
                         .compra = 45});
        EXPECT_EQ(f.postLayers({StockFixture::layerRow("ALM1", "P1", MovCode::ENTRADA_DIRECTA, 10, 20),
                                StockFixture::layerRow("ALM1", "P2", MovCode::ENTRADA_DIRECTA, 30, 45)}),
                  "");
        dmod = std::make_unique<TDMod>(TestDb::runDir());
        dmod->DBZUVA.databaseName = f.path;
        dmod->DBZUVA.params = {TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        // The local warehouse decides the mode: a transfer leaving ALM1 is an exit and one
        // arriving there is an entry. User 7 is the one expected on the saved header.
        dmod->ALMACEN.valm = "ALM1";
        dmod->ID_USER = 7;
        dmod->LOGIN = "ADMIN";
    }
    // The sender is shared by all tests and holds a reference to a test's local Seen, so it is
    // removed after each one.
    void TearDown() override { TransferUpload::setSender(nullptr); }

    double scalar(const QString& sql) { return f.scalar(sql); }
    void exec(const QString& sql, const QVariantMap& params = {}) { execCommitted(f.path, sql, params); }

    // Stock, ledger and open layers of a product in a warehouse, which must agree.
    double agreedStock(const QString& alm, const QString& product)
    {
        const double stock = f.stock(alm, product).final;
        // Codes below 20 count as entries and the rest as exits. After a transfer of 3 out of
        // ALM1, P1 gives 10 - 3 = 7. COALESCE turns a product without movements into 0.
        const double ledger = scalar(QString("SELECT COALESCE(SUM(IIF(STATUS<20,CANTIDAD,-CANTIDAD)),0) FROM MOVALM "
                                             "WHERE MATERIAL='%1' AND ALMACEN='%2'")
                                         .arg(product, alm));
        double layers = 0;
        for (const auto& l : f.openLayers(alm, product))
            layers += l.remaining;
        // The checks do not stop the test, and the stock is returned so that the caller can also
        // compare it with the number it expects.
        EXPECT_DOUBLE_EQ(stock, ledger) << alm.toStdString() << " " << product.toStdString();
        EXPECT_DOUBLE_EQ(stock, layers) << alm.toStdString() << " " << product.toStdString();
        return stock;
    }
    void expectLayers(const QString& alm, const QString& product, double remaining, double price)
    {
        const auto layers = f.openLayers(alm, product);
        // Exactly one open layer is expected, and the fatal check protects the access to
        // layers[0]. Where a product may have several layers, agreedStock adds them up instead.
        ASSERT_EQ(layers.size(), 1u) << alm.toStdString() << " " << product.toStdString();
        EXPECT_DOUBLE_EQ(layers[0].remaining, remaining) << alm.toStdString() << " " << product.toStdString();
        EXPECT_DOUBLE_EQ(layers[0].price, price) << alm.toStdString() << " " << product.toStdString();
    }

    std::unique_ptr<DirectTransfer> accepted(const QString& origin, const QString& destination)
    {
        // TRX_INICIAL asks for a new capture instead of resuming a numbered one. An empty text
        // from accept means there is nothing to tell the user.
        auto t = std::make_unique<DirectTransfer>(*dmod);
        t->setOrigin(origin);
        EXPECT_EQ(t->accept(t->TRX_INICIAL(), origin, destination), "");
        return t;
    }
    void addLine(DirectTransfer& t, const QString& cb, const QString& quantity, const QString& boxes = "1")
    {
        // add works on the product selected last, so a failed selection has to stop here before a
        // line is added.
        ASSERT_TRUE(t.selectProduct(cb)) << cb.toStdString();
        t.add(quantity, boxes);
    }
    void processFive() { exec("INSERT INTO PROC_WS_VR (ID_PROC, TIPO_PROC) VALUES (5, 1)"); }
    // Returns the message of the exception, or an empty text when nothing was thrown, so comparing
    // with "" checks that the work succeeded.
    static QString raised(const std::function<void()>& work)
    {
        try {
            work();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    }

    // Members are destroyed in reverse order, so dmod, which is set up on this fixture's database,
    // goes before the fixture does.
    StockFixture f{"traspaso_directo"};
    std::unique_ptr<TDMod> dmod;
};

}  // namespace

TEST_F(DirectTransfers, ExitTransferPostsThePairAndMovesTheOriginsLayers)
{
    auto t = accepted("ALM1", "ALM2");
    EXPECT_TRUE(t->exitMode());
    EXPECT_EQ(t->modeCaption(), "FOLIO DE SALIDA");
    EXPECT_EQ(t->windowCaption(), "TRAPASO DE CAJAS (SALIDA)");
    // The folio shown before saving is only a preview. It matches the saved one here because no
    // other transfer is stored in between.
    const int preview = t->folio();
    addLine(*t, "CB-P1", "3");
    // The quantity is 2 boxes of 12, so 24 pieces move. The last argument is the CAJAS count,
    // which does not multiply the quantity.
    addLine(*t, "CB-P2C", "2", "2");
    ASSERT_EQ(t->lines().size(), 2);
    EXPECT_EQ(t->save("PARA LA SUCURSAL"), "");
    const int folio = t->folio();
    EXPECT_EQ(folio, preview);
    EXPECT_TRUE(t->saved());
    EXPECT_TRUE(t->canPrint());
    EXPECT_FALSE(t->canSave());
    EXPECT_FALSE(t->canAdd());

    EXPECT_EQ(scalar(QString("SELECT COUNT(*) FROM ENT_CAJAS WHERE FOLIO=%1 AND TIPO_ING=23 AND STATUS=0 AND "
                             "ID_USER_MOD=7 AND OBSERVA='PARA LA SUCURSAL' AND CAM_OR='ALM1' AND CAM_DEST='ALM2' AND "
                             "FOLIO_WEB IS NULL")
                         .arg(folio)),
              1);
    // The lines stay in INV_CAJAS and are marked as saved: FOLIO_ENT goes from 0 to the folio and
    // STATUS from 1 to 2.
    EXPECT_EQ(scalar(QString("SELECT COUNT(*) FROM INV_CAJAS WHERE FOLIO_ENT=%1 AND STATUS=2 AND TIPO_ING=6 AND "
                             "ID_ALMACEN='ALM1'")
                         .arg(folio)),
              2);
    struct Case {
        const char* alm;
        int code;
        const char* product;
        double quantity;
    };
    // Each product has an exit with code 23 at the origin and an entry with code 3 at the
    // destination, both in base units and under the transfer's folio as VALE.
    for (const Case& c : {Case{"ALM1", 23, "P1", 3}, Case{"ALM2", 3, "P1", 3}, Case{"ALM1", 23, "P2", 24},
                          Case{"ALM2", 3, "P2", 24}})
        EXPECT_DOUBLE_EQ(scalar(QString("SELECT SUM(CANTIDAD) FROM MOVALM WHERE ALMACEN='%1' AND STATUS=%2 AND "
                                        "MATERIAL='%3' AND VALE='%4'")
                                    .arg(c.alm)
                                    .arg(c.code)
                                    .arg(c.product)
                                    .arg(folio)),
                         c.quantity)
            << c.alm << " " << c.product;
    // The origin keeps 10 - 3 = 7 and 30 - 24 = 6. The destination opens layers at the origin's
    // prices, so moving goods does not change their cost.
    expectLayers("ALM1", "P1", 7, 2.0);
    expectLayers("ALM1", "P2", 6, 1.5);
    expectLayers("ALM2", "P1", 3, 2.0);
    expectLayers("ALM2", "P2", 24, 1.5);
    for (const QString alm : {"ALM1", "ALM2"})
        for (const QString product : {"P1", "P2"})
            agreedStock(alm, product);
    // Nothing may be left waiting once the layers have been posted.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PEPS_PENDIENTE"), 0);

    // The entry mode writes kind 3 on the header; the movements are the same pair.
    auto back = accepted("ALM2", "ALM1");
    EXPECT_FALSE(back->exitMode());
    EXPECT_EQ(back->windowCaption(), "TRAPASO DE CAJAS (ENTRADA)");
    addLine(*back, "CB-P1", "1");
    EXPECT_EQ(back->save(""), "");
    const QString vale = QString::number(back->folio());
    EXPECT_EQ(scalar("SELECT TIPO_ING FROM ENT_CAJAS WHERE FOLIO=" + vale), 3);
    EXPECT_DOUBLE_EQ(scalar("SELECT CANTIDAD FROM MOVALM WHERE ALMACEN='ALM2' AND STATUS=23 AND VALE='" + vale + "'"),
                     1);
    EXPECT_DOUBLE_EQ(scalar("SELECT CANTIDAD FROM MOVALM WHERE ALMACEN='ALM1' AND STATUS=3 AND VALE='" + vale + "'"),
                     1);
    // The piece that comes back gives 7 + 1 = 8 in ALM1 and 3 - 1 = 2 in ALM2.
    EXPECT_DOUBLE_EQ(agreedStock("ALM1", "P1"), 8);
    EXPECT_DOUBLE_EQ(agreedStock("ALM2", "P1"), 2);
}

TEST_F(DirectTransfers, TheUploadRunsOnceAfterTheCommitOnlyWithItsProcessAndNeverUndoesTheTransfer)
{
    struct Case {
        bool process;
        bool fail;
        int sends;
        bool warned;
    };
    int saved = 0;
    // The three cases share one database, so transfers add up from one to the next. Without the
    // process nothing is sent; with it there is one send, and a failing send adds a warning.
    for (const Case& c : {Case{false, false, 0, false}, Case{true, false, 1, false}, Case{true, true, 1, true}}) {
        // The third case finds the row the second one inserted, so the process is registered only
        // once.
        if (c.process && scalar("SELECT COUNT(*) FROM PROC_WS_VR WHERE ID_PROC=5") == 0)
            processFive();
        UploadDouble::Seen seen;
        TransferUpload::setSender(std::make_unique<UploadDouble>(seen, f.path, c.fail));
        auto t = accepted("ALM1", "ALM2");
        addLine(*t, "CB-P1", "1");
        const QString warning = t->save("");
        ++saved;
        EXPECT_EQ(seen.sends, c.sends) << c.process << c.fail;
        // saved already includes this transfer. An upload sent before the commit would have
        // counted one header fewer.
        if (c.sends > 0) {
            EXPECT_EQ(seen.committedWhenSent, saved) << "sent before its commit";
        }
        EXPECT_EQ(warning.startsWith(DirectTransfer::ERROR_INESPERADO + "SIN RESPUESTA"), c.warned)
            << warning.toStdString();
        // The transfer counts as saved even when the upload failed, and the user gets the reason
        // as a returned text, not as an exception.
        EXPECT_TRUE(t->saved());
        EXPECT_EQ(scalar(QString("SELECT COUNT(*) FROM ENT_CAJAS WHERE FOLIO=%1 AND FOLIO_WEB IS NULL").arg(t->folio())),
                  1);
    }
    // Three transfers of 1 leave 10 - 3 = 7 and 3; the failed upload did not undo its own.
    EXPECT_DOUBLE_EQ(agreedStock("ALM1", "P1"), 7);
    EXPECT_DOUBLE_EQ(agreedStock("ALM2", "P1"), 3);
}

// A box row whose barcode has no product fails the posting: the save is undone as a whole (no
// header, no movement, no list marked, nothing sent) and the capture stays pending.
TEST_F(DirectTransfers, AFailingPostingUndoesTheWholeSave)
{
    processFive();
    UploadDouble::Seen seen;
    TransferUpload::setSender(std::make_unique<UploadDouble>(seen, f.path, false));
    // The packing list is there to show that the undo covers it too: a save that works writes its
    // folio into FOLIO_MOV.
    exec("INSERT INTO ROMANEO_DATA_GRAL (NOTRX, STATUS, IDALMACEN, TIPO_MOV) VALUES (70, 10, 'ALM1', 1)");
    exec("INSERT INTO ROMANEO_DATA_DET (NOTRX, CTRL, CB_PROD, IDPROD, CBBOX, CANTIDAD, STATUSBOX) VALUES "
         "(70, 1, 'CB-P1', 'P1', 'CAJA-1', 2, 10)");
    auto t = accepted("ALM1", "ALM2");
    EXPECT_EQ(t->loadPackingLists("70"), "");
    auto conn = f.connect();
    TCAJA bad;
    bad.MATERIAL = bad.CVE_PRODUCTO = "PX";
    bad.CAJA = "900";
    bad.FECHA = 900;
    bad.PESO = 1;
    bad.ALMACEN = "ALM1";
    bad.CB = "NOEXISTE";
    // Sharing the capture's number makes this row part of the same save, next to the good line
    // from the list. It goes in through INS_CAJA because the screen's own path refuses an unknown
    // barcode.
    bad.ORDEN = t->TRX_GEN();
    TTRASPASOSBUS::INS_CAJA(bad, "0", 6, *conn, 0);
    // The save does not run on conn, so the bad row must be committed to be seen. conn is used
    // again below.
    TCON_DB::COMMIT(conn.get(), false);

    // An error while posting is thrown to the caller, unlike upload or layer failures, which come
    // back as warnings once the transfer is stored.
    EXPECT_EQ(raised([&] { t->save("NO DEBE QUEDAR"); }),
              DirectTransfer::ERROR_INESPERADO + "ERROR:  NO SE ENCUENTRA CVE MATERIAL CB:NOEXISTE");
    EXPECT_FALSE(t->saved());
    // After the failure neither saved nor canSave is true on this object, while the lines remain
    // in the database.
    EXPECT_FALSE(t->canSave());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ENT_CAJAS"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM MOVALM WHERE STATUS IN (3, 23)"), 0);
    // Both the good and the bad line are back to folio 0 and STATUS 1, as before the save.
    EXPECT_EQ(scalar(QString("SELECT COUNT(*) FROM INV_CAJAS WHERE ORDEN=%1 AND FOLIO_ENT=0 AND STATUS=1")
                         .arg(t->TRX_GEN())),
              2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ROMANEO_DATA_GRAL WHERE FOLIO_MOV IS NOT NULL"), 0);
    EXPECT_EQ(seen.sends, 0);
    EXPECT_EQ(TTRASPASOSBUS::getTrxParcial(*conn, t->TRX_GEN()), 0);
    EXPECT_DOUBLE_EQ(agreedStock("ALM1", "P1"), 10);
}

TEST_F(DirectTransfers, CapturesResumeByNumber)
{
    {
        DirectTransfer t(*dmod);
        // A number without rows is refused with an exception and leaves the object unaccepted. A
        // number already saved, further down, is a normal result with a message.
        EXPECT_EQ(raised([&] { t.accept(57, "ALM1", "ALM2"); }), DirectTransfer::NO_EXISTE + "57");
        EXPECT_FALSE(t.accepted());
    }
    auto conn = f.connect();
    TCAJA saved;
    saved.MATERIAL = saved.CVE_PRODUCTO = "P1";
    saved.CAJA = "5";
    saved.FECHA = 5;
    saved.PESO = 1;
    saved.ALMACEN = "ALM1";
    saved.CB = "CB-P1";
    saved.ORDEN = 57;
    // The last argument is the folio. A value other than 0 makes capture 57 one that was already
    // saved.
    TTRASPASOSBUS::INS_CAJA(saved, "0", 6, *conn, 812);
    TCON_DB::COMMIT(conn.get(), false);
    {
        DirectTransfer t(*dmod);
        // Empty warehouses are accepted here because a saved capture is only opened for reading
        // and printing; a new one without them is refused.
        EXPECT_EQ(t.accept(57, QString(), QString()), DirectTransfer::YA_GUARDADA + "812");
        EXPECT_EQ(t.folio(), 812);
        EXPECT_TRUE(t.canPrint());
        EXPECT_FALSE(t.canSave());
        EXPECT_FALSE(t.canAdd());
    }

    // A capture filled from a packing list and left unsaved resumes pending, its lines there.
    exec("INSERT INTO ROMANEO_DATA_GRAL (NOTRX, STATUS, IDALMACEN, TIPO_MOV) VALUES (71, 10, 'ALM1', 1)");
    exec("INSERT INTO ROMANEO_DATA_DET (NOTRX, CTRL, CB_PROD, IDPROD, CBBOX, CANTIDAD, STATUSBOX) VALUES "
         "(71, 1, 'CB-P1', 'P1', 'CAJA-1', 2, 10)");
    int left = 0;
    {
        // The object goes out of scope without a save, as when the screen is closed, so whatever
        // resumes below was read from the database.
        auto t = accepted("ALM1", "ALM2");
        EXPECT_EQ(t->loadPackingLists("71"), "");
        left = t->TRX_GEN();
    }
    DirectTransfer t(*dmod);
    EXPECT_EQ(t.lastCapture(true), left);
    EXPECT_EQ(t.accept(left, "ALM1", "ALM2"), "");
    EXPECT_FALSE(t.saved());
    EXPECT_TRUE(t.canSave());
    EXPECT_EQ(t.lines().size(), 1);
    // With false no earlier capture is offered and the number for a new one comes back.
    EXPECT_EQ(t.lastCapture(false), t.TRX_INICIAL());
}

TEST_F(DirectTransfers, LinesAreRefusedOrCopiedAsTheScreenAsks)
{
    {
        DirectTransfer t(*dmod);
        EXPECT_EQ(raised([&] { t.accept(t.TRX_INICIAL(), "ALM1", ""); }), DirectTransfer::SIN_ALMACENES);
    }
    auto t = accepted("ALM1", "ALM2");
    EXPECT_EQ(raised([&] { t->add("3", "1"); }), DirectTransfer::SIN_MATERIAL);
    // A barcode that is not found leaves no product selected, so the add that follows fails as it
    // did before any selection.
    EXPECT_FALSE(t->selectProduct("NOEXISTE"));
    EXPECT_EQ(raised([&] { t->add("3", "1"); }), DirectTransfer::SIN_MATERIAL);
    ASSERT_TRUE(t->selectProduct("CB-P1"));
    // Zero, empty, negative and non-numeric quantities share one message. The product stays
    // selected after a refusal, which is why the add below works without selecting again.
    for (const char* quantity : {"0", "", "-2", "ABC"})
        EXPECT_EQ(raised([&] { t->add(quantity, "1"); }), DirectTransfer::CANTIDAD_NO_VALIDA) << quantity;
    t->add("1", "1");
    // A packing list can only be loaded into an empty capture: one line typed by hand blocks it
    // and removing that line lifts the refusal.
    EXPECT_EQ(t->romaneoRefusal(), DirectTransfer::ROMANEO_NO_VACIO);
    t->remove(t->lines().first());
    EXPECT_TRUE(t->lines().isEmpty());
    EXPECT_EQ(t->romaneoRefusal(), "");
    EXPECT_EQ(t->loadPackingLists(""), DirectTransfer::SIN_SELECCION);

    // A packing list whose line has no product: the others are copied, at the origin, and the
    // barcode is named.
    exec("INSERT INTO ROMANEO_DATA_GRAL (NOTRX, STATUS, IDALMACEN, TIPO_MOV) VALUES (72, 10, 'ALM1', 1)");
    exec("INSERT INTO ROMANEO_DATA_DET (NOTRX, CTRL, CB_PROD, IDPROD, CBBOX, CANTIDAD, STATUSBOX) VALUES "
         "(72, 1, 'CB-P1', 'P1', 'CAJA-1', 2, 10)");
    exec("INSERT INTO ROMANEO_DATA_DET (NOTRX, CTRL, CB_PROD, IDPROD, CBBOX, CANTIDAD, STATUSBOX) VALUES "
         "(72, 2, 'CB-XX', 'PX', 'CAJA-2', 1, 10)");
    EXPECT_EQ(t->loadPackingLists("72"), DirectTransfer::SIN_PRODUCTO + "CB-XX");
    // A loaded list switches the capture to mod_romaneo, in which lines can no longer be added by
    // hand.
    EXPECT_EQ(t->mode(), DirectTransfer::Mode::mod_romaneo);
    EXPECT_FALSE(t->canAdd());
    EXPECT_EQ(scalar(QString("SELECT COUNT(*) FROM INV_CAJAS WHERE ORDEN=%1 AND FOLIO_ENT=0 AND ID_ALMACEN='ALM1' "
                             "AND TIPO_ING=6 AND KGS=2")
                         .arg(t->TRX_GEN())),
              1);
    EXPECT_EQ(t->save(""), "");
    // Saving writes the transfer's folio on the packing list, the mark that the failed save of the
    // other test must not leave.
    EXPECT_EQ(scalar("SELECT FOLIO_MOV FROM ROMANEO_DATA_GRAL WHERE NOTRX=72"), t->folio());
    expectLayers("ALM2", "P1", 2, 2.0);
    agreedStock("ALM1", "P1");

    // A new capture starts by hand, with no list selected.
    t->start();
    EXPECT_EQ(t->mode(), DirectTransfer::Mode::mod_manual);
    EXPECT_FALSE(t->accepted());

    // A quotation of two lines at another warehouse: two rows of kind 6 at the origin.
    exec("INSERT INTO COTIZACIONES (ID_COT, FECHA_MOV, ID_CLIENTE) VALUES (900, CURRENT_TIMESTAMP, 1)");
    exec("INSERT INTO SAL_PROD (CIA, FOLIO, PRODUCTO, ID_MATERIAL, CB, KGS, ALMACEN, CVE_UNIDAD, PRECIOV, FECHA) "
         "VALUES (1, 900, 'P1', 'P1', 'CB-P1', 2, 'ALM2', 3, 10, 1)");
    exec("INSERT INTO SAL_PROD (CIA, FOLIO, PRODUCTO, ID_MATERIAL, CB, KGS, ALMACEN, CVE_UNIDAD, PRECIOV, FECHA) "
         "VALUES (1, 900, 'P2', 'P2', 'CB-P2', 1, 'ALM2', 3, 2, 2)");
    EXPECT_EQ(t->accept(t->TRX_INICIAL(), "ALM1", "ALM2"), "");
    t->addQuotation(900);
    // The quotation lines belong to ALM2, but the copies must carry ALM1, or the save would take
    // stock from the destination.
    EXPECT_EQ(scalar(QString("SELECT COUNT(*) FROM INV_CAJAS WHERE ORDEN=%1 AND FOLIO_ENT=0 AND ID_ALMACEN='ALM1' "
                             "AND TIPO_ING=6")
                         .arg(t->TRX_GEN())),
              2);
    EXPECT_EQ(t->save(""), "");
    for (const QString product : {"P1", "P2"}) {
        agreedStock("ALM1", product);
        agreedStock("ALM2", product);
    }
    // Only the quotation brought P2 to ALM2, so its stock there is the single piece quoted.
    EXPECT_DOUBLE_EQ(f.stock("ALM2", "P2").final, 1);
}

// "CAJAS" is stored as typed, 0 too; a text that is no whole number, an empty one too, is refused
// naming CAJAS and stores nothing. The saved lines move their quantities whatever their boxes.
TEST_F(DirectTransfers, BoxesAreStoredAsTypedAndATextThatIsNoWholeNumberIsRefused)
{
    auto t = accepted("ALM1", "ALM2");
    ASSERT_TRUE(t->selectProduct("CB-P1"));
    struct Case {
        const char* boxes;
        int stored;  // -1: refused
        const char* refusal;
    };
    for (const Case& c : {Case{"0", 0, ""}, Case{"3", 3, ""}, Case{"", -1, "CAJAS: '' no es un valor entero válido"},
                          Case{"abc", -1, "CAJAS: 'abc' no es un valor entero válido"}}) {
        // Rows add up over the cases, so each one compares with the count just before it: a
        // refusal must leave it unchanged and an accepted text must add exactly one line.
        const qsizetype before = t->lines().size();
        EXPECT_EQ(raised([&] { t->add("2", c.boxes); }), QString(c.refusal)) << c.boxes;
        const QList<DirectTransfer::Line> lines = t->lines();
        if (c.stored < 0) {
            EXPECT_EQ(lines.size(), before) << c.boxes;
        } else {
            // Fatal, because last() on an empty list is not valid.
            ASSERT_EQ(lines.size(), before + 1) << c.boxes;
            EXPECT_EQ(lines.last().N_CAJAS, c.stored) << c.boxes;
        }
    }
    EXPECT_EQ(t->save(""), "");
    EXPECT_EQ(scalar(QString("SELECT COUNT(*) FROM INV_CAJAS WHERE FOLIO_ENT=%1 AND STATUS=2").arg(t->folio())), 2);
    // Two lines of 2 pieces move 4, one with 0 boxes and one with 3: 10 - 4 = 6 stay and 4 arrive.
    EXPECT_DOUBLE_EQ(agreedStock("ALM1", "P1"), 6);
    EXPECT_DOUBLE_EQ(agreedStock("ALM2", "P1"), 4);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PEPS_PENDIENTE"), 0);
}

TEST_F(DirectTransfers, ParametersRestrictTheWarehousesByMovementType)
{
    // Both parameters are stored before the DirectTransfer is created, so it finds them whenever
    // it reads them.
    exec("INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES ('VALIDAR_ALMACEN_ES_ALL', 'TFTRASPASOD', 'S')");
    exec("INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES ('VALIDAR_ONLY_EXIT_PROD_USER_ADMIN', "
         "'TFTRASPASOD', 'S')");
    DirectTransfer t(*dmod);
    EXPECT_TRUE(t.validarAlmacenes());
    EXPECT_TRUE(t.onlyExit());
    const auto keys = [](const QList<DirectTransfer::Warehouse>& list) {
        QStringList out;
        for (const auto& w : list)
            out << w.CLAVE;
        return out.join(",");
    };
    // With the restriction on, the local warehouse is the only origin of an exit and is left out
    // of the destinations.
    EXPECT_EQ(keys(t.origins()), "ALM1");
    EXPECT_EQ(keys(t.destinations()), "ALM2");
    EXPECT_TRUE(t.exitMode());
    // The other movement type swaps the two lists, and the mode and its caption follow without a
    // call to setOrigin.
    t.VALIDAR_ALMACENES(1);
    EXPECT_EQ(keys(t.origins()), "ALM2");
    EXPECT_EQ(keys(t.destinations()), "ALM1");
    EXPECT_FALSE(t.exitMode());
    EXPECT_EQ(t.modeCaption(), "FOLIO DE ENTRADA");
}

// The server is lost while the layers of a stored transfer are posted: the user reads that the
// transfer is stored and its costs come later, never to try again.
TEST_F(DirectTransfers, LayersThatCannotBePostedStayPendingAndTheTransferIsSaidStored)
{
    auto t = accepted("ALM1", "ALM2");
    addLine(*t, "CB-P1", "3");
    // The hook is static and fires before the pending layers are committed, that is, after the
    // transfer itself is stored. It is cleared right after the save, or it would also break the
    // recovery below and later tests.
    TINV_PEPS::beforePendingCommit = [] { throw AppError(db::kNoServer); };
    const QString warning = t->save("");
    TINV_PEPS::beforePendingCommit = nullptr;
    EXPECT_EQ(warning, DirectTransfer::ERROR_PEPS
                           + QString("EN EL INV PEPS EXISTIO UN PROBLEMA: NO HAY CONEXION CON EL SERVIDOR DE DATOS. EL "
                                     "DOCUMENTO DE TRASPASO FOLIO %1 QUEDO GUARDADO; SUS COSTOS SE APLICARAN DESPUES")
                                 .arg(t->folio()));
    EXPECT_TRUE(t->saved());
    auto conn = f.connect();
    // The unposted layers wait as one pending entry for the whole transfer, while ALM2 has the
    // stock but no open layer yet.
    EXPECT_EQ(PendingLayers::list(*conn).size(), 1);
    TCON_DB::COMMIT(conn.get(), true);
    EXPECT_EQ(f.openLayers("ALM2", "P1").size(), 0u);
    // recover returns how many pending entries it posted. After it, stock, ledger and layers agree
    // again at 10 - 3 = 7 and 3, as if the first attempt had worked.
    EXPECT_EQ(PendingLayers::recover(f.path, TestDb::USER_LINE, TestDb::PASSWORD_LINE, 0), 1);
    EXPECT_DOUBLE_EQ(agreedStock("ALM1", "P1"), 7);
    EXPECT_DOUBLE_EQ(agreedStock("ALM2", "P1"), 3);
}
