/*
 * Stores documents through TVENTAD, mostly with INSERT_GRAL_FAC, and reads back the rows they
 * leave in VENTA, PAGOS, CARTERA and FAC_ELEC_EXTRADATA. A test takes the 432.50 document from
 * ticket(), changes the fields its case is about, stores it on the fixture's connection and checks
 * single columns or counts. In PAGOS, TIPO_MOV=2 marks money collected and TIPO_MOV=1 the charge
 * of the sale. Rows stay in the open transaction of conn, so a test that stores the same document
 * again has to roll back first. The last tests call the payment inserts directly and through the
 * data module.
 */
#include "SalesFixture.h"
#include "cfdi/records/TEXTRADATABEAN.h"
#include "core/rules/TDMod.h"
#include "platform/base/AppError.h"
#include "sales/rules/TVENTAD.h"

namespace {

// Has a time of day on purpose of the checks: columns that keep the full time read back as
// 10:15:30, while date-only values such as FECHA_COB read back as midnight.
const QDateTime SALE_TIME(QDate(2026, 3, 2), QTime(10, 15, 30));

// Ticket 15 of 432.50, cash, collected as given.
TVENTAGRAL ticket(QList<TPAGOS_MONTO> collected)
{
    TVENTAGRAL v;
    v.vcia = 1;
    v.vtipo_doc = 2;
    v.VSERIE = "0";
    v.vfolio = 15;
    v.vtotal = 432.50;
    // Subtotal and VAT add up to the total: 372.84 + 59.66 = 432.50.
    v.vSUBTOTAL = 372.84;
    v.VTOT_IVA = 59.66;
    v.VCLIENTE = 1;
    v.VFEHAMOV = SALE_TIME;
    v.VFOL_SAL = 700;
    v.VALM_MOV = "ALM1";
    v.VPUNTO_VENTA = "CAJA1";
    v.VUSUARIO = "ADMIN";
    // A percentage of the total: 2 % of 432.50 is the 8.65 expected in COMISION.
    v.VPORC_COM = 2;
    v.VDESC_TIPO_PAGO = "EFECTIVO";
    v.VREFERENCIA = "MOSTRADOR";
    v.VID_BANCO = 3;
    // Taken as given, without checking it against vtotal, so that tests can pass lists that fall
    // short or exceed it. In each entry the first value ends up in TIPO_PAGO and the second in
    // IMPORTE.
    v.VLIST_FORMASPAGO = collected;
    return v;
}

class MoneyRowsTest : public SalesFixture {
protected:
    // The condition is pasted into the SQL as it is, so text values need their own quotes.
    int pagos(const QString& where) const { return count("SELECT COUNT(*) FROM PAGOS WHERE " + where); }
    // Reads one value, so the condition should narrow the rows to one. After a sale with several
    // collected rows that takes TIPO_PAGO as well as TIPO_MOV.
    QVariant pago(const QString& column, const QString& where) const
    {
        return value("SELECT " + column + " FROM PAGOS WHERE " + where);
    }
    // Tied to company 1 and folio 15, the key ticket() sets; a test that changes either has to
    // query CARTERA itself.
    QVariant cartera(const QString& column) const
    {
        return value("SELECT " + column + " FROM CARTERA WHERE CIA=1 AND FOLIO=15");
    }
    // The failure of INSERT_GRAL_FAC as the error log keeps it, its trail before its text; empty
    // when it stored the document.
    QString failureOf(const TVENTAGRAL& v) const
    {
        // A refusal arrives as an AppError and success as an empty return value, so a non-empty
        // return is itself a test failure. Other exception types are not caught here and fail the
        // calling test.
        try {
            EXPECT_EQ(TVENTAD::INSERT_GRAL_FAC(v, *conn), "");
            return QString();
        } catch (const AppError& e) {
            return e.trail() + e.message();
        }
    }
};

}  // namespace

TEST_F(MoneyRowsTest, CashTicketStoresItsHeaderCollectedRowsChargeAndPaidReceivable)
{
    // 300 + 132.50 covers the total of 432.50 exactly.
    TVENTAGRAL v = ticket({{4, 300, 1}, {0, 132.50, 1}});
    // Ten characters more than the 120 that are stored: a longer remark is cut, not refused.
    v.VOBSERV = QString(130, 'x');
    TVENTAD::INSERT_GRAL_FAC(v, *conn);

    EXPECT_EQ(count("SELECT COUNT(*) FROM VENTA"), 1);
    EXPECT_EQ(value("SELECT STATUS FROM VENTA WHERE FOLIO=15").toInt(), 0);
    EXPECT_DOUBLE_EQ(value("SELECT COMISION FROM VENTA WHERE FOLIO=15").toDouble(), 8.65);
    EXPECT_DOUBLE_EQ(value("SELECT PORC_COM FROM VENTA WHERE FOLIO=15").toDouble(), 2);
    EXPECT_EQ(value("SELECT CHAR_LENGTH(OBSERV) FROM VENTA WHERE FOLIO=15").toInt(), 120);
    EXPECT_EQ(value("SELECT FOLIO_SAL FROM VENTA WHERE FOLIO=15").toInt(), 700);
    EXPECT_EQ(value("SELECT FECHA FROM VENTA WHERE FOLIO=15").toDateTime(), SALE_TIME);

    // The collected rows: one per entry, not yet in a cash cut, collected at the sale's time.
    EXPECT_EQ(pagos("TIPO_MOV=2"), 2);
    EXPECT_EQ(pagos("TIPO_MOV=2 AND N_CORTE IS NULL AND SERIE='0' AND FECHA_COB IS NOT NULL"), 2);
    EXPECT_DOUBLE_EQ(pago("IMPORTE", "TIPO_MOV=2 AND TIPO_PAGO=4").toDouble(), 300);
    EXPECT_DOUBLE_EQ(pago("IMPORTE", "TIPO_MOV=2 AND TIPO_PAGO=0").toDouble(), 132.50);
    EXPECT_EQ(pago("REFERENCIA", "TIPO_PAGO=4").toString(), "MOSTRADOR");
    EXPECT_EQ(pago("PUNTO_VENTA", "TIPO_PAGO=4").toString(), "CAJA1");

    // The charge of a cash sale.
    EXPECT_EQ(pagos("TIPO_MOV=1"), 1);
    // The charge has its own TIPO_PAGO: -3 for a cash sale, against -1 for the credit sale tested
    // further down.
    EXPECT_EQ(pago("TIPO_PAGO", "TIPO_MOV=1").toInt(), -3);
    EXPECT_DOUBLE_EQ(pago("IMPORTE", "TIPO_MOV=1").toDouble(), 432.50);
    // The charge carries VDESC_TIPO_PAGO as its reference, while the collected rows carry
    // VREFERENCIA.
    EXPECT_EQ(pago("REFERENCIA", "TIPO_MOV=1").toString(), "EFECTIVO");
    // No money comes in with the charge, so it has no collection date, unlike the TIPO_MOV=2 rows.
    EXPECT_TRUE(pago("FECHA_COB", "TIPO_MOV=1").isNull());
    EXPECT_TRUE(pago("N_CORTE", "TIPO_MOV=1").isNull());

    EXPECT_DOUBLE_EQ(cartera("IMPORTE").toDouble(), 432.50);
    EXPECT_DOUBLE_EQ(cartera("PAGADO").toDouble(), 432.50);
    EXPECT_EQ(cartera("TIPO_PAGO").toInt(), 0);
    EXPECT_EQ(cartera("ORIGEN").toString(), "N");
    // Without credit days the receivable falls due at the moment of the sale.
    EXPECT_EQ(cartera("FECHA_VCTO").toDateTime(), SALE_TIME);
    EXPECT_EQ(cartera("SERIE").toString(), "0");
}

TEST_F(MoneyRowsTest, CashSaleCollectingATenthLessOrMoreIsRefused)
{
    // The list always starts with 300, so cash of 132.40 collects 432.40 and misses the total by
    // 0.10, which is refused, while 132.41 misses it by 0.09 and passes. The same limit holds
    // above the total, with 132.60 and 132.59.
    const struct {
        double cash;
        QString failure;
    } cases[] = {
        {132.40, "INS PAGO:TD_2 FOL:15 I:1E1:TVENTAD.INSERT_GRAL_FAC=Error EN VENTA A CREDITO, ES MAYOR EL PAGO AL "
                 "IMPORTEDIF:0.1 VTOT:432.5 TOTPAG:432.4"},
        {132.60, "INS PAGO:TD_2 FOL:15 I:1E1:TVENTAD.INSERT_GRAL_FAC=Error EN VENTA A CREDITO, ES MAYOR EL PAGO AL "
                 "IMPORTEDIF:-0.1 VTOT:432.5 TOTPAG:432.6"},
        {132.41, ""},
        {132.59, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failureOf(ticket({{4, 300, 1}, {0, c.cash, 1}})), c.failure) << c.cash;
        if (c.failure.isEmpty()) {
            // A tolerated difference does not reach the receivable: with 432.41 collected, PAGADO
            // is still the full 432.50.
            EXPECT_DOUBLE_EQ(cartera("PAGADO").toDouble(), 432.50) << c.cash;
        }
        // Every case uses folio 15, and a second header under the same key is refused, so the rows
        // of this case must go before the next.
        TCON_DB::ROLLBACK(conn.get());
    }
}

TEST_F(MoneyRowsTest, CashSaleWithoutCollectionListStoresChargeAndReceivableOnly)
{
    // An empty list is not compared with the total; a sum of 0 against 432.50 would otherwise be
    // refused. The receivable still counts as fully paid.
    EXPECT_EQ(failureOf(ticket({})), "");
    EXPECT_EQ(pagos("TIPO_MOV=2"), 0);
    EXPECT_EQ(pagos("TIPO_MOV=1 AND TIPO_PAGO=-3"), 1);
    EXPECT_DOUBLE_EQ(cartera("PAGADO").toDouble(), 432.50);
}

TEST_F(MoneyRowsTest, VouchersAreCountedOnce)
{
    // Cash of 332.50 and vouchers of 100 make up the 432.50. The vouchers come from VPAGO_VALES,
    // not from the list, and get a row of their own with TIPO_PAGO 9.
    TVENTAGRAL v = ticket({{0, 332.50, 1}});
    v.VPAGO_VALES = 100;
    EXPECT_EQ(failureOf(v), "");
    EXPECT_EQ(pagos("TIPO_MOV=2"), 2);
    EXPECT_DOUBLE_EQ(pago("IMPORTE", "TIPO_MOV=2 AND TIPO_PAGO=0").toDouble(), 332.50);
    EXPECT_DOUBLE_EQ(pago("IMPORTE", "TIPO_MOV=2 AND TIPO_PAGO=9").toDouble(), 100);
    // The voucher row takes its bank from VID_BANCO of the document.
    EXPECT_EQ(pago("ID_BANCO", "TIPO_PAGO=9").toInt(), 3);
    // Received with the sale, as its other collected rows.
    EXPECT_EQ(pago("FECHA_COB", "TIPO_PAGO=9").toDateTime(), QDateTime(SALE_TIME.date(), QTime(0, 0)));
    EXPECT_DOUBLE_EQ(pago("IMPORTE", "TIPO_MOV=1 AND TIPO_PAGO=-3").toDouble(), 432.50);
    EXPECT_DOUBLE_EQ(cartera("PAGADO").toDouble(), 432.50);
    // Frees folio 15, so that the next attempt fails over its amounts and not over a duplicate
    // header.
    TCON_DB::ROLLBACK(conn.get());

    // A list that holds the vouchers as well would count them twice.
    v.VLIST_FORMASPAGO.append({9, 100, 1});
    // 332.50 and 100 from the list plus 100 from VPAGO_VALES give 532.50, which is 100 over the
    // total.
    EXPECT_TRUE(failureOf(v).endsWith("DIF:-100 VTOT:432.5 TOTPAG:532.5"));
}

TEST_F(MoneyRowsTest, CreditSaleStoresDownPaymentChargeAndDueDate)
{
    // Only a down payment: on a credit sale, collecting less than the total is accepted.
    TVENTAGRAL v = ticket({{0, 100, 1}});
    v.VID_CRED_O_CONTADO = 1;
    v.VDIAS_CRED = 30;
    v.vorigen = "";
    EXPECT_EQ(failureOf(v), "");
    EXPECT_EQ(pagos("TIPO_MOV=2 AND TIPO_PAGO=0 AND IMPORTE=100"), 1);
    EXPECT_EQ(pagos("TIPO_MOV=1"), 1);
    EXPECT_EQ(pago("TIPO_PAGO", "TIPO_MOV=1").toInt(), -1);
    EXPECT_DOUBLE_EQ(pago("IMPORTE", "TIPO_MOV=1").toDouble(), 432.50);
    EXPECT_DOUBLE_EQ(cartera("IMPORTE").toDouble(), 432.50);
    // Only the down payment counts as paid, which leaves 332.50 owing; a cash sale would show the
    // full total here.
    EXPECT_DOUBLE_EQ(cartera("PAGADO").toDouble(), 100);
    EXPECT_EQ(cartera("TIPO_PAGO").toInt(), 1);
    // The due date keeps the time of day: 2 March plus 30 days is 1 April at 10:15:30.
    EXPECT_EQ(cartera("FECHA_VCTO").toDateTime(), SALE_TIME.addDays(30));
    // The empty origin set above is stored as "N".
    EXPECT_EQ(cartera("ORIGEN").toString(), "N");
}

TEST_F(MoneyRowsTest, PaymentDocumentWritesOnlyItsCollectedRows)
{
    TVENTAGRAL v = ticket({{3, 432.50, 1}});
    // A type 10 document brings in money for other documents, so it must not create a charge or a
    // receivable of its own.
    v.vtipo_doc = 10;
    v.VSERIE = "X";
    EXPECT_EQ(failureOf(v), "");
    EXPECT_EQ(pagos("TIPO_MOV=2 AND TIPO_DOC=10"), 1);
    EXPECT_EQ(pagos("TIPO_MOV=1"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CARTERA"), 0);
}

TEST_F(MoneyRowsTest, CfdiExtraDataIsWrittenForTheDocumentsCompany)
{
    TEXTRADATABEAN global;
    global.periodicidad = "04";
    global.meses = "03";
    global.anio = "2026";
    TVENTAGRAL v = ticket({});
    // A company other than the usual 1, so that a row written under a fixed company would not be
    // found by the query below.
    v.vcia = 2;
    v.vtipo_doc = 1;
    v.VSERIE = "F";
    v.VIDEXPORTACION = "01";
    v.VVERSION = "4.0";
    // The document holds only a pointer, so the bean has to live until the document has been
    // stored.
    v.EXTRADATABEAN = &global;
    EXPECT_EQ(failureOf(v), "");
    const QString row = "FROM FAC_ELEC_EXTRADATA WHERE CIA=2 AND TIPO_DOC=1 AND SERIE='F' AND FOLIO=15";
    EXPECT_EQ(count("SELECT COUNT(*) " + row), 1);
    // Joins 01, 4.0, 04, 03 and 2026 in that order. In SQL a NULL in any part makes the whole
    // result NULL, so this also shows that all five columns were filled.
    EXPECT_EQ(value("SELECT EXPORTACION || VERSION || PERIODICIDAD || MESES || ANIO " + row).toString(),
              "014.004032026");

    v.vtipo_doc = 2;  // tickets carry none
    v.VSERIE = "0";
    EXPECT_EQ(failureOf(v), "");
    EXPECT_EQ(count("SELECT COUNT(*) FROM FAC_ELEC_EXTRADATA"), 1);
}

TEST_F(MoneyRowsTest, AFailureNamesTheStepItHappenedIn)
{
    const TVENTAGRAL v = ticket({{0, 432.50, 1}});
    // Takes the receivable's key in advance, so the sale gets as far as its CARTERA insert and
    // fails there.
    execSql(*conn, "INSERT INTO CARTERA (CIA, TIPO_DOC, SERIE, FOLIO) VALUES (1, 2, '0', 15)");
    EXPECT_TRUE(failureOf(v).startsWith("INS CARTERA:TD_2 FOL:15E1:TVENTAD.INSERT_GRAL_FAC="));
    TCON_DB::ROLLBACK(conn.get());

    TVENTAGRAL credit = v;
    credit.VID_CRED_O_CONTADO = 1;
    // The rollback also removed the planted row, so it is needed again. This time the sale is on
    // credit, whose receivable step has a different label.
    execSql(*conn, "INSERT INTO CARTERA (CIA, TIPO_DOC, SERIE, FOLIO) VALUES (1, 2, '0', 15)");
    EXPECT_TRUE(failureOf(credit).startsWith("INS_CARTERA CRED:TD_2 FOL:15E1:TVENTAD.INSERT_GRAL_FAC="));
    TCON_DB::ROLLBACK(conn.get());

    // The header row itself has no label.
    EXPECT_EQ(failureOf(v), "");
    // Stored twice without a rollback, the document fails on its header, before any step has put a
    // label in the trail.
    EXPECT_TRUE(failureOf(v).startsWith("E1:TVENTAD.INSERT_GRAL_FAC="));
}

TEST_F(MoneyRowsTest, PaymentInsertsStoreNullWhereNothingWasGiven)
{
    // The invalid QDate and the empty QVariant stand for no collection date and no cash cut; both
    // must become NULL.
    TVENTAD::INS_PAGO(1, 1, 20, -1, 0, SALE_TIME, QDate(), "", "CREDITO", "F", "CAJA1", 50, 1, QVariant(), "ALM1",
                      *conn);
    TVENTAD::INS_PAGO(1, 1, 21, 0, 2, SALE_TIME, QDate(2026, 3, 5), "123", "CHEQUE", "F", "CAJA1", 50, 2, 7, "ALM1",
                      *conn);
    EXPECT_TRUE(pago("FECHA_COB", "FOLIO=20").isNull());
    EXPECT_TRUE(pago("N_CORTE", "FOLIO=20").isNull());
    EXPECT_EQ(pago("FECHA_COB", "FOLIO=21").toDateTime(), QDateTime(QDate(2026, 3, 5), QTime(0, 0)));
    EXPECT_EQ(pago("N_CORTE", "FOLIO=21").toInt(), 7);
    EXPECT_EQ(pago("NO_CHEQUE || REFERENCIA || SERIE", "FOLIO=21").toString(), "123CHEQUEF");

    TPAGOS p;
    p.VCIA = 1;
    p.VTD_OR = 1;
    p.VFOLIO_OR = 22;
    p.VSERIE_OR = "F";
    p.VFECHA_PAGO = SALE_TIME;
    p.VMONTO_ABONO = 80;
    p.VTIPO_MOV = 2;
    p.VTC = 17.25;
    p.VALMACEN = "ALM1";
    // The cash cut and the paying document were left unset in the bean, and their columns are
    // expected to be NULL.
    TVENTAD::INS_PAGO_FROM_BEAN(p, *conn);
    // The same bean again under a new folio, now with the cash cut and the paying document filled
    // in.
    p.VFOLIO_OR = 23;
    p.VNUM_CORTE = 4;
    p.vTD_PAGO = 3;
    p.VFOLIO_PAGO = 9;
    p.VSERIE_FOLIO_PAGO = "Z";
    TVENTAD::INS_PAGO_FROM_BEAN(p, *conn);
    // The bean has no separate collection date: FECHA_COB is the day of VFECHA_PAGO, while FECHA
    // keeps its time.
    EXPECT_EQ(pago("FECHA_COB", "FOLIO=22").toDateTime(), QDateTime(SALE_TIME.date(), QTime(0, 0)));
    EXPECT_EQ(pago("FECHA", "FOLIO=22").toDateTime(), SALE_TIME);
    EXPECT_DOUBLE_EQ(pago("TIPO_CAMBIO", "FOLIO=22").toDouble(), 17.25);
    EXPECT_EQ(pagos("FOLIO=22 AND N_CORTE IS NULL AND TD_REL IS NULL AND FOLIO_PAGO IS NULL "
                    "AND SERIE_FOLIO_PAGOS IS NULL"),
              1);
    EXPECT_EQ(pagos("FOLIO=23 AND N_CORTE=4 AND TD_REL=3 AND FOLIO_PAGO=9 AND SERIE_FOLIO_PAGOS='Z'"), 1);
}

TEST_F(MoneyRowsTest, PaymentsOfADateAreLinkedToTheDocumentThatPaidThem)
{
    TPAGOS p;
    p.VCIA = 1;
    p.VTD_OR = 1;
    p.VFOLIO_OR = 30;
    p.VSERIE_OR = "F";
    p.VALMACEN = "ALM1";
    p.VFECHA_PAGO = SALE_TIME;
    p.VMONTO_ABONO = 10;
    p.VTIPO_MOV = 2;
    TVENTAD::INS_PAGO_FROM_BEAN(p, *conn);  // to link
    TVENTAD::INS_PAGO_FROM_BEAN(p, *conn);  // to link
    p.VFOLIO_PAGO = 4;
    p.VSERIE_FOLIO_PAGO = "Z";
    TVENTAD::INS_PAGO_FROM_BEAN(p, *conn);  // already paid by another
    // Folio 0 and an empty series mean no paying document, and are stored as NULL.
    p.VFOLIO_PAGO = 0;
    p.VSERIE_FOLIO_PAGO.clear();
    p.VFECHA_PAGO = SALE_TIME.addSecs(60);
    TVENTAD::INS_PAGO_FROM_BEAN(p, *conn);  // another date
    // A charge (TIPO_MOV=1) of the same document and date, which the linking has to pass over.
    TVENTAD::INS_PAGO(1, 1, 30, -1, 0, SALE_TIME, QDate(), "", "", "F", "", 40, 1, QVariant(), "ALM1", *conn);

    // p still has the date one minute later, so the copy goes back to SALE_TIME, the date whose
    // payments are to be linked.
    TPAGOS paying = p;
    paying.VFECHA_PAGO = SALE_TIME;
    paying.VFOLIO_PAGO = 12;
    paying.VSERIE_FOLIO_PAGO = "N";
    TVENTAD::update_pago_folio_pagos(paying, *conn);
    EXPECT_EQ(pagos("FOLIO_PAGO=12 AND SERIE_FOLIO_PAGOS='N'"), 2);
    EXPECT_EQ(pagos("FOLIO_PAGO=4"), 1);
    // The payment of another date and the charge. With the two linked and the one already paid,
    // that accounts for all five rows.
    EXPECT_EQ(pagos("FOLIO_PAGO IS NULL"), 2);
}

TEST_F(MoneyRowsTest, ManualDocumentsOfTheDataModuleShareTheRowsAndCarrySeriesA)
{
    // The module works on its own connection to the same database file, separate from conn.
    TDMod dmod(TestDb::runDir());
    dmod.DBZUVA.databaseName = path;
    dmod.DBZUVA.params = {TestDb::USER_LINE, TestDb::PASSWORD_LINE};
    dmod.INS_CARTERA(1, 1, 40, 7, 1, 1, QDate(2026, 3, 2), QDate(2026, 4, 1), "N", 500, 0, "ALM1");
    dmod.INS_PAGO(1, 1, 40, -1, 0, SALE_TIME, QDate(), "", 500, 1, QVariant(), "ALM1");
    // Has to come before the reads below, which go through other connections and would not see
    // uncommitted rows.
    dmod.udpate_db();
    EXPECT_EQ(readCommitted(path, "SELECT SERIE FROM CARTERA WHERE FOLIO=40").toString(), "A");
    EXPECT_EQ(readCommitted(path, "SELECT CLIENTE FROM CARTERA WHERE FOLIO=40").toInt(), 7);
    EXPECT_EQ(readCommitted(path, "SELECT FECHA_VCTO FROM CARTERA WHERE FOLIO=40").toDateTime(),
              QDateTime(QDate(2026, 4, 1), QTime(0, 0)));
    EXPECT_EQ(readCommitted(path, "SELECT SERIE FROM PAGOS WHERE FOLIO=40").toString(), "A");
    EXPECT_TRUE(readCommitted(path, "SELECT FECHA_COB FROM PAGOS WHERE FOLIO=40").isNull());

    // A credit note of the manual document pays it through the sales data access, series "A".
    TVENTAD::INS_PAGO(1, 1, 40, 3, 0, SALE_TIME, QDate(), "", "NOTA CREDITO 5", "A", "CAJA1", 100, 2, 0, "ALM1", *conn);
    // One row from the data module and one from the call above, so both ways write the same series
    // and folio.
    EXPECT_EQ(pagos("SERIE='A' AND FOLIO=40"), 2);
}
