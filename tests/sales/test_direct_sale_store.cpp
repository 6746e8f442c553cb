#include "SaleDocuments.h"
#include "core/base/TUTILS_DB.h"
#include "sales/rules/DirectSaleStore.h"
#include "sales/rules/TVENTAEXTRADATAIMP.h"

namespace {

class DirectSaleStoreTest : public SaleDocuments {
protected:
    void SetUp() override
    {
        SaleDocuments::SetUp();
        TUTILS_DB::GET_FOLIO("T", 41 - TUTILS_DB::GET_FOLIO("T", 0, *conn), *conn);
        TCON_DB::COMMIT(conn.get(), false);
    }

    // A ticket of one product on an exit folio whose lines are entered but whose pre-sale the
    // store opens.
    QList<TVENTADETAILBEAN> oneLine(int folSal)
    {
        exitLine(folSal, 1, "PRO001", "750001", 1, 116);
        TCON_DB::COMMIT(conn.get(), false);
        return {line(1, "PRO001", "750001", 1, 116)};
    }

    int errors(const QString& ending) const
    {
        return committed("SELECT COUNT(*) FROM LOGS_ERRORS WHERE MODULO='VENTASD' AND ERROR_DESC LIKE :E",
                         {{"E", "%" + ending}})
            .toInt();
    }
};

}  // namespace

TEST_F(DirectSaleStoreTest, ANewExitFolioGetsItsPreSaleTheNextTicketFolioAndItsExtraData)
{
    QList<TVENTADETAILBEAN> lines = oneLine(600);
    TVENTAEXTRADATABEAN extra = TVENTAEXTRADATAIMP::newBean(600);
    extra.cia = 1;
    extra.OBS_INT = "ENTREGAR EN BODEGA";
    TVENTAEXTRADATAIMP::insertUpdate(extra, *conn);
    TCON_DB::COMMIT(conn.get(), false);

    TVENTAGRAL v = ticket(0, 600, 116);
    EXPECT_EQ(DirectSaleStore(1, "T").store(v, lines, *conn), "");
    EXPECT_EQ(v.vfolio, 42);
    EXPECT_EQ(committed("SELECT STATUS FROM PREVENTA WHERE ID_PREVENTA=600").toInt(), 1);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=2 AND SERIE='0' AND FOLIO=42").toInt(), 1);
    EXPECT_EQ(committed("SELECT FOLIO FROM VENTA_EXTRADATA WHERE FOL_SAL=600").toInt(), 42);
}

TEST_F(DirectSaleStoreTest, FailuresStoreNothingLogTheExitFolioAndNeverReuseATakenFolio)
{
    // A pre-sale of another customer: refused before any folio is taken.
    {
        QList<TVENTADETAILBEAN> lines = oneLine(610);
        preventa(610);
        execSql(*conn, "UPDATE PREVENTA SET ID_CLIENTE=7 WHERE ID_PREVENTA=610");
        TCON_DB::COMMIT(conn.get(), false);
        TVENTAGRAL v = ticket(0, 610, 116);
        try {
            DirectSaleStore(1, "T").store(v, lines, *conn);
            ADD_FAILURE() << "stored";
        } catch (const std::exception& e) {
            EXPECT_EQ(errorText(e), "Error No coincide el cliente original con el actual ");
        }
        EXPECT_EQ(committed("SELECT COUNT(*) FROM VENTA").toInt(), 0);
        EXPECT_EQ(errors("|FOL SAL:610|"), 1);
    }
    // A store that fails after taking its folio leaves the number unused.
    {
        QList<TVENTADETAILBEAN> lines = oneLine(620);
        // A combo without parts cannot leave the warehouse.
        execSql(*conn, "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, UNIDAD, IVA, PORC_IVA, STATUS) "
                       "VALUES (1, 'COMBO1', 'CB-VACIO', 'SIN PARTES', 1, '1', 16, 1)");
        TCON_DB::COMMIT(conn.get(), false);
        lines << line(2, "COMBO1", "CB-VACIO", 1, 58);
        TVENTAGRAL v = ticket(0, 620, 116);
        EXPECT_THROW(DirectSaleStore(1, "T").store(v, lines, *conn), std::exception);
        EXPECT_EQ(committed("SELECT COUNT(*) FROM VENTA").toInt(), 0);
        EXPECT_EQ(committed("SELECT COUNT(*) FROM MOVALM").toInt(), 0);
        EXPECT_EQ(errors("|FOLIO:42|FOL SAL:620|"), 1);
    }
    QList<TVENTADETAILBEAN> lines = oneLine(630);
    TVENTAGRAL v = ticket(0, 630, 116);
    DirectSaleStore(1, "T").store(v, lines, *conn);
    EXPECT_EQ(v.vfolio, 43);
}

TEST_F(DirectSaleStoreTest, TheDocumentsOwnRowsGoInTheSavesTransaction)
{
    // The rows another part of the system writes with the document commit with it...
    QList<TVENTADETAILBEAN> lines = oneLine(640);
    DirectSaleStore store(1, "T");
    int lockTimeout = 0;
    store.setDocumentRows([&lockTimeout](const TVENTAGRAL& v, const QList<TVENTADETAILBEAN>& l, TCON_DB& c) {
        execSql(c, "INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES ('DOC', 'CONSIG', :T)",
                {{"T", QString("%1 %2").arg(v.vfolio).arg(l.size())}});
        db::Query q;
        c.SET_PROPERTIES(q);
        q.setSQL("SELECT MON$LOCK_TIMEOUT FROM MON$TRANSACTIONS WHERE MON$TRANSACTION_ID = CURRENT_TRANSACTION");
        q.open();
        lockTimeout = q.field(0).asInt();
    });
    TVENTAGRAL v = ticket(0, 640, 116);
    store.store(v, lines, *conn);
    EXPECT_EQ(committed("SELECT VALOR FROM PARAMS_SYSTEM WHERE MODULO='CONSIG'"), "42 1");
    // The save's transaction is its own from its first run, with its lock time-out.
    EXPECT_EQ(lockTimeout, SaleSave::LOCK_TIMEOUT);

    // ...and a failure among them takes the whole document back.
    QList<TVENTADETAILBEAN> more = oneLine(650);
    store.setDocumentRows(
        [](const TVENTAGRAL&, const QList<TVENTADETAILBEAN>&, TCON_DB&) { throw AppError("SIN CONSIGNACION"); });
    TVENTAGRAL w = ticket(0, 650, 116);
    EXPECT_THROW(store.store(w, more, *conn), std::exception);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM VENTA").toInt(), 1);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM MOVALM WHERE VALE='650'").toInt(), 0);
}
