/*
 * Takes goods out on consignment, settles them and brings them back, checking the screens against
 * the committed rows of the database. The fixture stocks one product sold in three presentations;
 * consign() sells it through the sale screen and returns the folio that settlement() then loads.
 * Quantities are typed in presentations but stock is kept in pieces, so expectUnits() compares
 * stock, ledger and cost layers in pieces after each step. Failures are forced with database
 * triggers, or with a hook between the commit of the entries and that of their layers.
 */
#include "SaleUiFixture.h"
#include "core/base/TUTILS_DB.h"
#include "core/ui/TFMAIN.h"
#include "core/ui/TFormRegistry.h"
#include "core/ui/TGridModel.h"
#include "inventory/rules/PendingLayers.h"
#include "inventory/rules/TINV_PEPS.h"
#include "sales/SaleHeaderData.h"
#include "sales/TillTicket.h"
#include "sales/rules/TCONSIGBUSINESS.h"
#include "sales/ui/TFCCONSIGNACION.h"
#include "sales/ui/TFDEV_CONSIG.h"
#include "sales/ui/TFPRODUCTOS.h"
#include "sales/ui/TFVCONSIGNACION.h"
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableView>

namespace {

// The product REF in boxes of 12 (240.00), pieces (20.00) and packs of 24, 100 pieces in ALM1
// with their cost layers; customer 40000 buys on 30 days of credit; consignments from "C" 41.
class ConsignmentTest : public SaleUiFixture {
protected:
    void SetUp() override
    {
        SaleUiFixture::SetUp();
        dmod->PARAMS.insert("DB_SAT", TestDb::satCopy("consignment"));
        dmod->PARAMS.insert("TIPO_VENTA_PRECIOS", "2");
        dmod->PARAMS.insert("IVA", "16");
        dmod->PARAMS.insert("COMISION", "0");
        dmod->PARAMS.insert("EJEC_INV_PEPS_EN_VENTAS", "1");
        dmod->PARAMS.insert("COBRO_EFECTIVO", "0");
        for (const char* key : {"NOM_SYS", "RFC_CIA", "NOMBRE"})
            dmod->PARAMS.insert(key, "EMPRESA");
        insertSaleHeaderData(path);
        exec("INSERT INTO UNIDAD (CVE_UNIDAD, DESCRIPCION) VALUES (1, 'PIEZA')");
        exec("INSERT INTO UNIDAD (CVE_UNIDAD, DESCRIPCION) VALUES (2, 'CAJA')");
        exec("INSERT INTO UNIDAD (CVE_UNIDAD, DESCRIPCION) VALUES (3, 'PAQUETE')");
        presentation("750012", "REFRESCO CAJA", 12, 2, 240);
        presentation("750001", "REFRESCO PIEZA", 1, 1, 20);
        presentation("750024", "REFRESCO PAQUETE", 24, 3, 480);
        exec("INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE, RFC, LIM_CRED, CLIENTE_ESP) "
             "VALUES (1, 40000, 'CLIENTE LEJANO', 'XEXX010101000', 30, 0)");
        till::enterStock(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE, {"REF"}, 100, "INICIAL");
        TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        // A call with 0 reads the counter and the outer call adds the difference, so it ends at
        // 900 wherever it stood: from 5 it adds 895. The folio counter of "C" goes to 40 the same
        // way, which makes 41 the first consignment.
        TUTILS_DB::GET_FOLIO_SALIDA(900 - TUTILS_DB::GET_FOLIO_SALIDA(0, conn), conn);
        TUTILS_DB::GET_FOLIO("C", 40 - TUTILS_DB::GET_FOLIO("C", 0, conn), conn);
        // Other connections see the counters only once this is committed.
        TCON_DB::COMMIT(&conn, true);
    }
    void TearDown() override
    {
        dmod->CONN_BUSQ = nullptr;
        // The hook is static and outlives the test; left set after an early exit, it would break
        // the layer commits of later tests.
        TINV_PEPS::beforePendingCommit = nullptr;
    }

    void exec(const QString& sql, const QVariantMap& params = {}) { execCommitted(path, sql, params); }
    QVariant read(const QString& sql, const QVariantMap& params = {}) { return readCommitted(path, sql, params); }
    int count(const QString& sql) { return read(sql).toInt(); }
    // Adds a barcode for the one product REF. factor is the number of pieces it holds, and the
    // same price serves counter, credit and special sales: 12 pieces at 20 make the box of 240.
    void presentation(const QString& cb, const QString& name, double factor, int unit, double price)
    {
        exec("INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD, P_V_MOST, P_V_CRED, P_V_ESP, IVA, "
             "PORC_IVA, IEPS, PORC_IEPS, STATUS) VALUES (1, 'REF', :CB, :N, :F, :U, :P, :P, :P, '1', 16, '0', 0, 1)",
             {{"CB", cb}, {"N", name}, {"F", factor}, {"U", unit}, {"P", price}});
    }
    // Stock, ledger and layers are three records of the same pieces and must agree; a step that
    // updates only one of them fails here.
    void expectUnits(double units)
    {
        TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        const till::StockWays ways = till::stockWays(conn, "REF");
        TCON_DB::COMMIT(&conn, true);
        EXPECT_DOUBLE_EQ(ways.stock, units);
        EXPECT_DOUBLE_EQ(ways.ledger, units);
        EXPECT_DOUBLE_EQ(ways.layers, units);
    }
    QString said() const { return messages.join("|"); }

    // The quantity goes in first, because Enter in the barcode box adds the line with the quantity
    // it finds.
    static void scan(TFVENTASGRAL& s, const QString& cb, const QString& quantity)
    {
        s.EDCAN->setText(quantity);
        QTest::keyClicks(s.ED_COD_BAR, cb);
        QTest::keyClick(s.ED_COD_BAR, Qt::Key_Return);
    }
    static void save(TFVENTASGRAL& s) { QTest::keyClick(s.ED_COD_BAR, Qt::Key_F12); }

    // A consignment of the given barcodes (two boxes each) to customer 40000; its folio.
    int consign(const QStringList& barcodes = {"750012"})
    {
        TFVCONSIGNACION s;
        // The screen lives on the stack, so Qt must not delete it when it closes.
        s.setAttribute(Qt::WA_DeleteOnClose, false);
        s.resize(1000, 700);
        s.BBGENERAR->click();
        for (const QString& cb : barcodes)
            scan(s, cb, "2");
        s.CBCLI->setCurrentIndex(s.CBCLI->findText("CLIENTE LEJANO", Qt::MatchStartsWith));
        // Setting the index in code does not move the focus out of the box, so the exit handler is
        // called by hand.
        s.CBCLIExit();
        s.RB_CREDITO->setChecked(true);
        save(s);
        // A refused save is not reported here; callers compare the folio with 41 before going on.
        return s.gathered.venta.vfolio;
    }

    // The settlement screen on a consignment typed by its folio.
    std::unique_ptr<TFDEV_CONSIG> settlement(int folio)
    {
        auto screen = std::make_unique<TFDEV_CONSIG>();
        screen->setAttribute(Qt::WA_DeleteOnClose, false);
        screen->EDFOL_CONSIG->setText(QString::number(folio));
        // The find button loads the lines. An unknown folio leaves the grid empty, which one test
        // relies on.
        screen->BBFIND->click();
        return screen;
    }
    // Types text into a cell of the line; false when the screen did not take it.
    static bool type(TFDEV_CONSIG& s, int row, const QString& title, const QString& text)
    {
        TGridModel* lines = s.lines();
        // Finds the column by its heading. The title must be one of the grid's, as the loop has no
        // other end.
        int column = 0;
        while (lines->columns().at(column).title != title)
            ++column;
        const bool taken = lines->setData(lines->index(row, column), text, Qt::EditRole);
        // Lets work queued by the edit run before the caller looks at the result.
        QCoreApplication::processEvents();
        return taken;
    }
    // The assertion returns from this helper only; the calling test carries on after a refused
    // quantity.
    static void typeReturned(TFDEV_CONSIG& s, int row, const QString& quantity)
    {
        ASSERT_TRUE(type(s, row, "DEVOLUCION", quantity));
    }
};

}  // namespace

TEST_F(ConsignmentTest, OnlyACreditSaleToACustomerOtherThanTheCounterGoesOutOnConsignment)
{
    TFVCONSIGNACION s;
    s.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_TRUE(s.RGTIPO_IMP->isHidden());
    EXPECT_EQ(s.TIPO_DOC, 8);
    s.BBGENERAR->click();
    scan(s, "750012", "2");
    save(s);
    EXPECT_TRUE(said().contains("Error:No puedes hacer ventas de contado")) << said().toStdString();
    {
        // With signals blocked the button changes without the screen's handlers running, so the
        // save itself meets a credit sale to the counter customer.
        const QSignalBlocker quiet(s.RB_CREDITO);
        s.RB_CREDITO->setChecked(true);
    }
    save(s);
    EXPECT_TRUE(said().contains("Error:NO PUEDES HACER VENTAS A CREDITO AL CLIENTE PUBLICO EN GENERAL"))
        << said().toStdString();
    EXPECT_TRUE(s.RB_CONTADO->isChecked());
    EXPECT_EQ(count("SELECT COUNT(*) FROM VENTA"), 0);

    messages.clear();
    s.CBCLI->setCurrentIndex(s.CBCLI->findText("CLIENTE LEJANO", Qt::MatchStartsWith));
    s.CBCLIExit();
    s.RB_CREDITO->setChecked(true);
    save(s);
    // The counter stood at 40, so 41 also shows that the two refused saves used up no number.
    EXPECT_EQ(s.gathered.venta.vfolio, 41) << said().toStdString();
    EXPECT_EQ(read("SELECT TIPO_DOC || ' ' || CLIENTE || ' ' || FORMA_PAGO FROM VENTA").toString(), "8 40000 1");
    EXPECT_DOUBLE_EQ(read("SELECT TOTAL FROM VENTA").toDouble(), 480);
    EXPECT_EQ(read("SELECT TIPO_PAGO || ' ' || CAST(PAGADO AS INTEGER) FROM CARTERA WHERE TIPO_DOC=8 AND FOLIO=41")
                  .toString(),
              "1 0");
    // Two boxes of 12 leave the store as 24 pieces.
    EXPECT_EQ(read("SELECT STATUS || ' ' || OBSERV || ' ' || CAST(CANTIDAD AS INTEGER) FROM MOVALM WHERE STATUS>20")
                  .toString(),
              "28 SALIDA X CONSIGNACIO 24");  // the ledger keeps 20 characters of a remark
    EXPECT_EQ(read("SELECT TIPO_DOC_CON || ' ' || FOLIO_CON || ' ' || ESTATUS || ' ' || ID_CLIENTE FROM CONSIGNACION")
                  .toString(),
              "8 41 0 40000");
    // The return barcode and unit start out equal to those sold, box and unit 2, until the
    // settlement changes them.
    EXPECT_EQ(read("SELECT CTRL || ' ' || TRIM(PRODUCTO) || ' ' || CB || ' ' || CAST(CANTIDAD AS INTEGER) || ' ' || "
                   "CAST(FACTOR_CONV AS INTEGER) || ' ' || CAST(P_V_U AS INTEGER) || ' ' || CB_DEV || ' ' || "
                   "CVE_UNIDAD_DEV FROM CONSIGNACION_DET")
                  .toString(),
              "1 REF 750012 2 12 240 750012 2");
    EXPECT_EQ(count("SELECT COUNT(*) FROM LOGS_ERRORS"), 0);
    expectUnits(76);
}

TEST_F(ConsignmentTest, AFailingConsignmentRowLeavesNothingOfTheSale)
{
    exec("CREATE EXCEPTION E_PRUEBA 'RENGLON RECHAZADO'");
    // The trigger lets the first line in and rejects the second, which is why two barcodes are
    // consigned: the failure comes with one row already written, and all of it must be rolled
    // back.
    exec("CREATE TRIGGER T_PRUEBA FOR CONSIGNACION_DET BEFORE INSERT AS BEGIN "
         "IF (NEW.CTRL = 2) THEN EXCEPTION E_PRUEBA; END");
    consign({"750012", "750001"});
    EXPECT_TRUE(said().contains("RENGLON RECHAZADO")) << said().toStdString();
    for (const char* table : {"VENTA", "FAC_DET", "CARTERA", "CONSIGNACION", "CONSIGNACION_DET", "PEPS_PENDIENTE"})
        EXPECT_EQ(count(QString("SELECT COUNT(*) FROM %1").arg(table)), 0) << table;
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVALM WHERE STATUS=28"), 0);
    expectUnits(100);
}

TEST_F(ConsignmentTest, TheSettlementShowsWhatWasSoldAndBringsTheWholeConsignmentBackOnce)
{
    const int folio = consign();
    ASSERT_EQ(folio, 41) << said().toStdString();
    auto s = settlement(folio);
    EXPECT_EQ(s->LCLIENTE->text(), "CLIENTE LEJANO");
    ASSERT_EQ(s->lines()->rowCount(), 1);
    EXPECT_EQ(s->LCONSIGNACION->text(), "480.0");

    // Back in pieces: the picker offers the presentations up to the box.
    s->DBG->setCurrentIndex(s->lines()->index(0, 0));
    QStringList offered;
    // The answer is set up before the click, since the picker is modal and the click does not
    // return until it is closed.
    onNextModal<TFPRODUCTOS>([&](TFPRODUCTOS* picker) {
        for (int r = 0; r < picker->rows()->rowCount(); ++r)
            offered << picker->rows()->value(r, "CB");
        picker->DBG->setCurrentIndex(picker->rows()->index(offered.indexOf("750001"), 0));
        picker->BBSELECCIONAR->click();
    });
    s->BBPRODUCTO->click();
    // The pack of 24 is left out because it holds more than the box of 12 that was consigned.
    EXPECT_EQ(offered, QStringList({"750012", "750001"}));
    EXPECT_EQ(s->lines()->value(0, "CB_DEV"), "750001");
    EXPECT_EQ(s->lines()->value(0, "DESC_UNIDAD_DEV"), "PIEZA");
    // A barcode typed instead: only a presentation the picker offers, with its unit and factor.
    EXPECT_FALSE(type(*s, 0, "CODIGO DE BARRAS DEVUELTO", "750024"));
    EXPECT_TRUE(type(*s, 0, "CODIGO DE BARRAS DEVUELTO", "750012"));
    EXPECT_EQ(s->lines()->value(0, "DESC_UNIDAD_DEV"), "CAJA");
    EXPECT_TRUE(type(*s, 0, "CODIGO DE BARRAS DEVUELTO", "750001"));
    // Read before any save: the chosen presentation is stored as soon as the cell takes it.
    EXPECT_EQ(read("SELECT CB_DEV || ' ' || CVE_UNIDAD_DEV || ' ' || CAST(FACTOR_CONV_DEV AS INTEGER) FROM "
                   "CONSIGNACION_DET")
                  .toString(),
              "750001 1 1");

    typeReturned(*s, 0, "5");
    // 24 pieces less 5 returned leave 19 sold. That is 1.58 boxes, shown as 1.6, but the amount
    // comes from the pieces: 19 at 20 is 380, where 1.6 boxes would give 384.
    EXPECT_DOUBLE_EQ(s->lines()->value(0, "CANTIDAD_VENDIDA2").toDouble(), 1.6);
    EXPECT_DOUBLE_EQ(s->lines()->value(0, "IMPORTE_D").toDouble(), 380);
    EXPECT_EQ(s->LVENTA->text(), "380.0");
    EXPECT_EQ(s->LCONSIGNACION->text(), "480.0");

    // 25 pieces back from 24 make the sale negative. The cell takes the number; it is the save
    // that refuses it, with no entry written.
    typeReturned(*s, 0, "25");
    s->BBGUARDAR->click();
    EXPECT_EQ(messages.last(), "Error NO PUEDE SER NEGATIVO EL IMPORTE, REVISAR CANTIDADES ...");
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVALM WHERE STATUS=8"), 0);

    typeReturned(*s, 0, "5");
    s->BBGUARDAR->click();
    EXPECT_EQ(messages.last(), "PROCESO FINAL REGRESAR PRODUCTOS ");
    EXPECT_FALSE(s->BBGUARDAR->isEnabled());
    EXPECT_FALSE(s->BBUSCAR->isEnabled());
    // The whole consignment of 24 pieces comes back into stock, not just the 5 typed as returned.
    EXPECT_EQ(read("SELECT OBSERV || ' ' || CAST(CANTIDAD AS INTEGER) || ' ' || VALE || ' ' || FACTURA FROM MOVALM "
                   "WHERE STATUS=8")
                  .toString(),
              "ENTRADA X CAN CONSIG 24 41 41");
    // count() gives the first value read, so this checks that ESTATUS is 1, settled, rather than a
    // number of rows.
    EXPECT_EQ(count("SELECT ESTATUS FROM CONSIGNACION"), 1);
    // No cost layer of the exit may still have a quantity waiting to be returned.
    EXPECT_EQ(count("SELECT COUNT(*) FROM DET_INV_PEPS_SAL WHERE DOC_TIPO=8 AND CANTIDAD > CANTIDAD_DEV"), 0);
    expectUnits(100);

    // A new screen on the settled folio must not bring the goods in twice: there is still one
    // entry and 100 pieces.
    auto again = settlement(folio);
    again->BBGUARDAR->click();
    EXPECT_EQ(messages.last(), "Error: LA CONSIGNACION YA FUE LIQUIDADA");
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVALM WHERE STATUS=8"), 1);
    expectUnits(100);

    auto none = settlement(77);
    none->BBGUARDAR->click();
    EXPECT_EQ(messages.last(), "Error NO EXISTE DETALLE PARA GUARDAR");
}

TEST_F(ConsignmentTest, AFailingEntryLeavesTheConsignmentOpenAndAKillAfterTheCommitLosesNoLayer)
{
    const int folio = consign();
    ASSERT_EQ(folio, 41) << said().toStdString();
    const DirectSaleSave::Database database{path, {TestDb::USER_LINE, TestDb::PASSWORD_LINE}};
    exec("CREATE EXCEPTION E_PRUEBA 'ENTRADA RECHAZADA'");
    // Only the entry of returned goods, STATUS 8, is rejected, so the failure falls inside the
    // settlement.
    exec("CREATE TRIGGER T_PRUEBA FOR MOVALM BEFORE INSERT AS BEGIN IF (NEW.STATUS = 8) THEN EXCEPTION E_PRUEBA; END");
    TRESUL_PROCESO failed =
        TCONSIGBUSINESS::SAVE_CONSIGNACION(1, "ALM1", database, {8, folio, "0"}, QDateTime::currentDateTime());
    EXPECT_EQ(failed.STATUS_ID, TRESUL_PROCESO::FAILED);
    EXPECT_TRUE(failed.DESC_RES.startsWith("ERROR:")) << failed.DESC_RES.toStdString();
    EXPECT_TRUE(failed.DESC_RES.contains("ENTRADA RECHAZADA")) << failed.DESC_RES.toStdString();
    // ESTATUS is still 0, so the consignment can be settled again, and no layer work is left
    // pending for an entry that was undone.
    EXPECT_EQ(count("SELECT ESTATUS FROM CONSIGNACION"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PEPS_PENDIENTE"), 0);
    expectUnits(76);

    // The power fails between the entries' commit and their layers': the next pass posts them.
    exec("DROP TRIGGER T_PRUEBA");
    TINV_PEPS::beforePendingCommit = [] { throw AppError("CORTE DE LUZ"); };
    const TRESUL_PROCESO done =
        TCONSIGBUSINESS::SAVE_CONSIGNACION(1, "ALM1", database, {8, folio, "0"}, QDateTime::currentDateTime());
    // Cleared at once, so that the forced failure does not reach the recovery below.
    TINV_PEPS::beforePendingCommit = nullptr;
    // The entries were committed before the failure, so the settlement counts as finished and the
    // trouble with the layers is told only in the text.
    EXPECT_EQ(done.STATUS_ID, TRESUL_PROCESO::FINISHED);
    EXPECT_TRUE(done.DESC_RES.contains("CORTE DE LUZ")) << done.DESC_RES.toStdString();
    // One document was waiting for its layers; once posted, layers agree with stock and ledger at
    // 100.
    EXPECT_EQ(PendingLayers::recover(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE, 0), 1);
    expectUnits(100);
}

TEST_F(ConsignmentTest, ThePickerFillsTheRunsConsignmentOrLeavesItAtNone)
{
    const int folio = consign();
    ASSERT_EQ(folio, 41) << said().toStdString();
    {
        TFCCONSIGNACION picker;
        picker.LISTAR();
        ASSERT_EQ(picker.rows()->rowCount(), 1);
        EXPECT_EQ(picker.rows()->value(0, "NOM_CLI").trimmed(), "CLIENTE LEJANO");
        EXPECT_DOUBLE_EQ(picker.rows()->value(0, "TOTAL_CONSIGDET").toDouble(), 480);
        // No row is picked first: the only one listed is taken.
        picker.BBSELECCIONAR->click();
        EXPECT_EQ(dmod->CONSIGNACION.FOLIO_CON, 41);
        EXPECT_EQ(dmod->CONSIGNACION.TIPO_DOC_CON, 8);
        EXPECT_EQ(dmod->CONSIGNACION.IDCLIENTE, 40000);
    }
    TFCCONSIGNACION empty;
    // A window from nine to eight days ago leaves out today's consignment.
    empty.DTFECINI->setDate(QDate::currentDate().addDays(-9));
    empty.DTFECFIN->setDate(QDate::currentDate().addDays(-8));
    empty.LISTAR();
    EXPECT_EQ(empty.rows()->rowCount(), 0);
    empty.BBSELECCIONAR->click();
    // The first picker left 41 in the shared record. Choosing from an empty list must replace it
    // with -1, or the next step would work on the earlier consignment.
    EXPECT_EQ(dmod->CONSIGNACION.FOLIO_CON, -1);
}
