#include "SaleDocuments.h"

namespace {

class StoredCorrectionsTest : public SaleDocuments {
protected:
    const QDateTime RETURN_TIME = SALE_TIME.addSecs(3600);

    // A ticket of two units of 116.00 from pre-sale folSal: cash (collected whole) or on credit
    // with a down payment.
    void twoUnits(int folio, int folSal, bool cash)
    {
        preventa(folSal);
        TVENTAGRAL v = ticket(folio, folSal, cash ? 232 : 50);
        v.VID_CRED_O_CONTADO = cash ? 0 : 1;
        QList<TVENTADETAILBEAN> lines{line(1, "PRO001", "750001", 2, 116)};
        ASSERT_EQ(TVENTAD::SAVE_VENTA(1, v, lines, *conn), "");
    }
    void fix(int folio)
    {
        TVENTAD::FIX_DATA_V(1, 2, folio, "ALM1", "0", "CAJA2", RETURN_TIME, *conn);
        TCON_DB::COMMIT(conn.get(), false);
    }
    QString amounts(int folio) const
    {
        return committed(QString("SELECT SUBTOTAL||'|'||IVA||'|'||IEPS||'|'||DESCUENTO||'|'||TOTAL FROM VENTA "
                                 "WHERE FOLIO=%1")
                             .arg(folio));
    }
    // "amount|paid"
    QString receivable(int folio) const
    {
        const QString sql = QString("SELECT %1 FROM CARTERA WHERE FOLIO=%2");
        return QString::number(committedNumber(sql.arg("IMPORTE").arg(folio))) + "|"
               + QString::number(committedNumber(sql.arg("PAGADO").arg(folio)));
    }
    int movements(int folio) const
    {
        return committed(QString("SELECT COUNT(*) FROM PAGOS WHERE FOLIO=%1").arg(folio)).toInt();
    }
};

}  // namespace

TEST_F(StoredCorrectionsTest, AnUntouchedSaleKeepsEveryAmountAndGetsNoRow)
{
    QList<TVENTADETAILBEAN> lines = exampleSale();
    TVENTAGRAL v = ticket(31, 500, 603.20);
    ASSERT_EQ(TVENTAD::SAVE_VENTA(1, v, lines, *conn), "");
    const QString before = amounts(31);
    const QString owed = receivable(31);
    const int rows = movements(31);
    fix(31);
    EXPECT_EQ(amounts(31), before);
    EXPECT_EQ(receivable(31), owed);
    EXPECT_EQ(movements(31), rows);
    // A document that does not exist is left alone.
    TVENTAD::FIX_DATA_V(1, 2, 99, "ALM1", "0", "CAJA2", RETURN_TIME, *conn);
}

TEST_F(StoredCorrectionsTest, AfterAReturnTheTotalFollowsTheLinesAndTheTillGivesTheMoneyBack)
{
    twoUnits(60, 560, true);
    twoUnits(61, 561, false);
    execSql(*conn, "UPDATE FAC_DET SET CANTIDAD=1, DEVOLUCION=1 WHERE TIPO_DOC=2 AND FOLIO IN (60, 61)");
    TCON_DB::COMMIT(conn.get(), false);
    fix(60);
    fix(61);

    for (int folio : {60, 61}) {
        EXPECT_DOUBLE_EQ(committedNumber(QString("SELECT TOTAL FROM VENTA WHERE FOLIO=%1").arg(folio)), 116);
        EXPECT_DOUBLE_EQ(committedNumber(QString("SELECT SUBTOTAL FROM VENTA WHERE FOLIO=%1").arg(folio)), 100);
        EXPECT_DOUBLE_EQ(committedNumber(QString("SELECT IVA FROM VENTA WHERE FOLIO=%1").arg(folio)), 16);
    }
    // Cash: the receivable is 116 lower and still paid; a charge of -116 and a cash payment of
    // -116 at the till of the return, for its next cut.
    EXPECT_EQ(receivable(60), "116|116");
    const QString added = "SELECT COUNT(*) FROM PAGOS WHERE FOLIO=60 AND FECHA=:D AND PUNTO_VENTA='CAJA2' "
                          "AND N_CORTE IS NULL AND IMPORTE=-116 AND %1";
    EXPECT_EQ(readCommitted(path, QString(added).arg("TIPO_MOV=1 AND TIPO_PAGO=-3"), {{"D", RETURN_TIME}}).toInt(), 1);
    EXPECT_EQ(readCommitted(path, QString(added).arg("TIPO_MOV=2 AND TIPO_PAGO=0"), {{"D", RETURN_TIME}}).toInt(), 1);
    EXPECT_EQ(movements(60), 4);
    // Credit: the charge only; the down payment stays.
    EXPECT_EQ(receivable(61), "116|50");
    EXPECT_EQ(
        committed("SELECT COUNT(*) FROM PAGOS WHERE FOLIO=61 AND TIPO_MOV=1 AND TIPO_PAGO=-1 AND IMPORTE=-116").toInt(),
        1);
    EXPECT_EQ(movements(61), 3);

    // A second run finds nothing left to settle.
    fix(60);
    fix(61);
    EXPECT_EQ(movements(60), 4);
    EXPECT_EQ(movements(61), 3);
    EXPECT_EQ(receivable(60), "116|116");
}

TEST_F(StoredCorrectionsTest, ADocumentDiscountWithTaxesIsKeptAndFollowsTheLinesLeft)
{
    // Two units of 116.00 on credit with 23.20 off the whole document (10 % of its lines).
    preventa(563);
    TVENTAGRAL v = ticket(63, 563, 0);
    v.VID_CRED_O_CONTADO = 1;
    v.VDESC_CON_IMPUESTOS = 23.20;
    QList<TVENTADETAILBEAN> lines{line(1, "PRO001", "750001", 2, 116)};
    ASSERT_EQ(TVENTAD::SAVE_VENTA(1, v, lines, *conn), "");
    const QString saved = amounts(63);
    fix(63);
    EXPECT_EQ(amounts(63), saved);  // recomputing from the lines keeps the discount
    EXPECT_EQ(receivable(63), "208.8|0");

    execSql(*conn, "UPDATE FAC_DET SET CANTIDAD=1, DEVOLUCION=1 WHERE TIPO_DOC=2 AND FOLIO=63");
    TCON_DB::COMMIT(conn.get(), false);
    fix(63);
    const QString header = "SELECT %1 FROM VENTA WHERE TIPO_DOC=2 AND FOLIO=63";
    EXPECT_DOUBLE_EQ(committedNumber(QString(header).arg("TOTAL")), 104.4);
    EXPECT_DOUBLE_EQ(committedNumber(QString(header).arg("DESCUENTO")), 10);
    EXPECT_DOUBLE_EQ(committedNumber(QString(header).arg("IVA")), 14.4);
    EXPECT_DOUBLE_EQ(committedNumber(QString(header).arg("SUBTOTAL")), 100);
    EXPECT_EQ(receivable(63), "104.4|0");
}

TEST_F(StoredCorrectionsTest, TaxesFollowTheCatalogAndTotalsTheStampedCfdi)
{
    twoUnits(62, 562, false);
    // The line was stored without taxes; the catalog charges 16 %.
    execSql(*conn, "UPDATE FAC_DET SET PRECIO=116, IVA=0, PORC_IVA=0, B_IVA='0' WHERE FOLIO=62");
    TVENTAD::update_IMPUESTOS(1, 2, 62, "0", *conn);
    EXPECT_DOUBLE_EQ(value("SELECT PRECIO FROM FAC_DET WHERE FOLIO=62").toDouble(), 100);
    EXPECT_DOUBLE_EQ(value("SELECT PU_SD FROM FAC_DET WHERE FOLIO=62").toDouble(), 100);
    EXPECT_DOUBLE_EQ(value("SELECT IVA FROM FAC_DET WHERE FOLIO=62").toDouble(), 16);
    EXPECT_DOUBLE_EQ(value("SELECT PORC_IVA FROM FAC_DET WHERE FOLIO=62").toDouble(), 16);
    EXPECT_EQ(value("SELECT B_IVA FROM FAC_DET WHERE FOLIO=62").toString(), "1");
    EXPECT_DOUBLE_EQ(value("SELECT SUBTOTAL FROM VENTA WHERE FOLIO=62").toDouble(), 200);
    EXPECT_DOUBLE_EQ(value("SELECT IVA FROM VENTA WHERE FOLIO=62").toDouble(), 32);

    TVENTAD::fix_montos(1, 232.01, 200.01, "0", 62, 2, *conn);
    EXPECT_DOUBLE_EQ(value("SELECT TOTAL FROM VENTA WHERE FOLIO=62").toDouble(), 232.01);
    EXPECT_DOUBLE_EQ(value("SELECT SUBTOTAL FROM VENTA WHERE FOLIO=62").toDouble(), 200.01);
    EXPECT_DOUBLE_EQ(value("SELECT IMPORTE FROM CARTERA WHERE FOLIO=62").toDouble(), 232.01);
}

// A document whose CFDI takes its taxes from its tax rows gets each recomputed line's rows anew
// from the line's new taxes: the soda, stored at 8 % and now in the catalog with IEPS at 8 % and
// VAT at 16 %, shows its IEPS apart as its document does. A line whose product left the catalog
// keeps its rows, and so do the retentions; a document without rows gets none.
TEST_F(StoredCorrectionsTest, RecomputedTaxesRewriteTheLinesTaxRows)
{
    const auto sale = [this](int folio, int folSal) {
        preventa(folSal);
        TVENTAGRAL v = ticket(folio, folSal, 348);
        QList<TVENTADETAILBEAN> lines{line(1, "PRO001", "750001", 2, 116), line(2, "PRO002", "750002", 1, 116)};
        ASSERT_EQ(TVENTAD::SAVE_VENTA(1, v, lines, *conn), "");
    };
    const auto taxRow = [this](int folio, int ctrl, int tipoImp, const QString& id, const QString& rate, double importe,
                               double base) {
        execSql(*conn,
                "INSERT INTO IMPUESTOS (ID_IMP, TIPO_IMP, PORCENTAJE, TIPO_DOC, SERIE, FOLIO, CTRL, IMPORTE, BASE) "
                "VALUES (:ID, :TI, :R, 2, '0', :F, :C, :I, :B)",
                {{"ID", id}, {"TI", tipoImp}, {"R", rate}, {"F", folio}, {"C", ctrl}, {"I", importe}, {"B", base}});
    };
    const auto rows = [this](int folio) {
        return committed("SELECT LIST(R, '|') FROM (SELECT CTRL || ' ' || TIPO_IMP || ' ' || TRIM(ID_IMP) || ' ' || "
                         "TRIM(PORCENTAJE) || ' ' || CAST(CAST(BASE AS NUMERIC(18,2)) AS VARCHAR(20)) || ' ' || "
                         "CAST(CAST(IMPORTE AS NUMERIC(18,2)) AS VARCHAR(20)) R FROM IMPUESTOS WHERE TIPO_DOC=2 "
                         "AND FOLIO=:F ORDER BY CTRL, TIPO_IMP, ID_IMP)",
                         {{"F", folio}});
    };
    sale(64, 564);
    sale(65, 565);
    taxRow(64, 1, 1, "IVA", "0.080000", 17.19, 214.81);
    taxRow(64, 1, 2, "ISR", "0.012500", 2.69, 214.81);
    taxRow(64, 2, 1, "IVA", "0.160000", 16, 100);
    execSql(*conn, "UPDATE FAC_DET SET CB='SIN-CATALOGO' WHERE FOLIO=64 AND CTRL=2");
    execSql(*conn, "UPDATE VENTA SET TIPO_IMPRESION=1 WHERE FOLIO IN (64, 65)");
    execSql(*conn, "UPDATE MATERIA SET IEPS='1', PORC_IEPS=8 WHERE MATERIAL='PRO001'");
    TCON_DB::COMMIT(conn.get(), false);

    for (int folio : {64, 65})
        TVENTAD::update_IMPUESTOS(1, 2, folio, "0", *conn);
    TCON_DB::COMMIT(conn.get(), false);
    EXPECT_EQ(rows(64), "1 1 IEPS 0.080000 185.19 14.81|1 1 IVA 0.160000 200.00 32.00|1 2 ISR 0.012500 214.81 2.69|"
                        "2 1 IVA 0.160000 100.00 16.00");
    EXPECT_EQ(rows(65), "");
    // The rows add up to the document's recomputed taxes.
    EXPECT_NEAR(committedNumber("SELECT IVA FROM VENTA WHERE FOLIO=64"), 48, 1e-9);
    EXPECT_NEAR(committedNumber("SELECT IEPS FROM VENTA WHERE FOLIO=64"), 14.81, 0.005);
}
