#include "CashCutFixture.h"
#include "core/base/AppHome.h"
#include "core/base/TFile.h"
#include "core/base/TIBQ_CONV.h"
#include "platform/base/AppError.h"
#include "sales/data/TCOR_CAJADAO.h"
#include <QDir>
#include <QFile>

namespace {

// The breakdown rows as "TPAGO=amount", in their order.
QStringList breakdown(const TListMapString& rows)
{
    QStringList out;
    for (const TMapString& row : rows)
        out << row.value("TPAGO").trimmed() + "=" + row.value("T_IMPORTE");
    return out;
}

}  // namespace

using Cut = TCOR_CAJADAO;

// The open cut of CAJA1 counts its five sales and nothing beside them: totals, breakdowns by
// payment type (a payment type the catalog lacks named by its number) and listings.
TEST_F(CashCutFixture, OpenCutOfOneTill)
{
    struct Total {
        int selection;
        double amount;
    };
    for (const Total& t : {Total{1, 606.92}, Total{2, 232.00}, Total{3, 506.92}})
        EXPECT_DOUBLE_EQ(Cut::CREATE_CC_GLOBAL(*conn, 1, 0, t.selection, "ALM1", "CAJA1", ""), t.amount)
            << t.selection;

    db::Query q;
    conn->SET_PROPERTIES(q);
    Cut::CREATE_CC_DETAIL(q, 1, 0, 1, "ALM1", "CAJA1", "");
    EXPECT_EQ(breakdown(TIBQ_CONV::IBQTOLIST(q)), (QStringList{"EFECTIVO=448.92", "TARJETA=58"}));
    EXPECT_DOUBLE_EQ(Cut::GET_TOTAL_CREATE_CC_DETAIL(q), 506.92);
    Cut::CREATE_CC_DETAIL(q, 1, 0, 3, "ALM1", "CAJA1", "");
    EXPECT_EQ(breakdown(TIBQ_CONV::IBQTOLIST(q)), (QStringList{"EFECTIVO=100"}));
    Cut::CREATE_CC_DETAIL(q, 1, 0, 2, "ALM1", "CAJA1", "");
    EXPECT_EQ(breakdown(TIBQ_CONV::IBQTOLIST(q)), (QStringList{"CREDITO=232"}));

    // The open listing keeps to the till it is asked for.
    QStringList folios;
    for (const TMapString& row : Cut::GET_CC_DETAIL_LIST(q, 1, 0, 1, "ALM1", "CAJA1"))
        folios << row.value("DOC") + " " + row.value("FOLIO");
    EXPECT_EQ(folios, (QStringList{"TICKET 1", "TICKET 2", "TICKET 3", "TICKET 4"}));
    const TListMapString credit = Cut::GET_CC_DETAIL_LIST(q, 1, 0, 3, "ALM1", "CAJA1");
    ASSERT_EQ(credit.size(), 1);
    EXPECT_EQ(credit[0].value("NOMBRE"), "ABARROTES LUNA - LUNA");
    EXPECT_EQ(credit[0].value("TPAGO"), "EFECTIVO");

    Cut::CREATE_CC_get_USUARIOS(q, *conn, 1, "ALM1", "");
    QStringList tills;
    for (; !q.eof(); q.next())
        tills << q.field("PUNTO_VENTA").asString();
    EXPECT_EQ(tills, (QStringList{"CAJA1", "CAJA2"}));

    // A payment type missing from the catalog keeps its amount in the breakdown.
    exec("UPDATE PAGOS SET TIPO_PAGO=9 WHERE TIPO_DOC=2 AND FOLIO=2 AND TIPO_MOV=2");
    Cut::CREATE_CC_DETAIL(q, 1, 0, 1, "ALM1", "CAJA1", "");
    EXPECT_EQ(breakdown(TIBQ_CONV::IBQTOLIST(q)), (QStringList{"EFECTIVO=448.92", "9=58"}));
}

// A stamped cut: its tax buckets, sales count and average, and the totals per classification
// count each document once; the cancelled ticket, stamped too, counts nowhere.
TEST_F(CashCutFixture, StampedCutBuckets)
{
    stampCut(7);
    EXPECT_DOUBLE_EQ(Cut::CREATE_CC_GLOBAL(*conn, 1, 7, 1, "ALM1", "", ""), 606.92);
    EXPECT_DOUBLE_EQ(Cut::CREATE_CC_GLOBAL(*conn, 1, 0, 1, "ALM1", "", "7, 8"), 606.92);
    EXPECT_DOUBLE_EQ(Cut::CREATE_CC_GLOBAL(*conn, 1, 0, 1, "ALM1", "CAJA1", ""), 0);
    try {
        Cut::CREATE_CC_GLOBAL(*conn, 1, 0, 1, "ALM1", "", "7) OR (1=1");
        ADD_FAILURE() << "a list of cuts that is not made of numbers was taken";
    } catch (const std::exception& e) {
        EXPECT_EQ(errorText(e), "'7) OR (1=1' no es un numero de corte valido");
    }

    Cut cut(*conn);
    cut.GET_COR_CAJA_X_NUM_CORTE(7);
    EXPECT_DOUBLE_EQ(cut.TASA_0, 58.00);
    EXPECT_DOUBLE_EQ(cut.TASA_16, 587.00);
    EXPECT_DOUBLE_EQ(cut.T_IVA, 93.92);
    EXPECT_DOUBLE_EQ(cut.IEPS1, 25.00);
    EXPECT_DOUBLE_EQ(cut.IEPS2, 0);
    EXPECT_DOUBLE_EQ(cut.IEPS3, 0);
    EXPECT_DOUBLE_EQ(cut.IEPS4, 12.00);
    EXPECT_DOUBLE_EQ(cut.TOTAL, 738.92);
    cut.get_num_ventas_y_promedio(7);
    EXPECT_EQ(cut.NUM_VENTAS, 5);
    EXPECT_DOUBLE_EQ(cut.PROMEDIO_VENTA, 147.78);

    const auto classes = cut.GET_GLOBAL_CORTE_Z(7, -1);
    ASSERT_TRUE(classes.has_value());
    ASSERT_EQ(classes->size(), 2);
    EXPECT_EQ((*classes)[0].DESC_CLAS, "ABARROTES");
    EXPECT_DOUBLE_EQ((*classes)[0].TOTAL, 535.92);
    EXPECT_EQ((*classes)[1].DESC_CLAS, "BEBIDAS");
    EXPECT_DOUBLE_EQ((*classes)[1].TOTAL, 203.00);
    EXPECT_FALSE(cut.GET_GLOBAL_CORTE_Z(99, -1).has_value());

    const TListMapString row = Cut::GET_DATOS_GLOB_CC_(7, 1, *conn);
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(row[0].value("PUNTO_VENTA"), "CAJA1");
    EXPECT_TRUE(Cut::GET_DATOS_GLOB_CC_(8, 1, *conn).isEmpty());
    cut.get_num_ventas_y_promedio(99);
    EXPECT_EQ(cut.NUM_VENTAS, 0);
    EXPECT_DOUBLE_EQ(cut.PROMEDIO_VENTA, 0);
}

// A return before the cut adds a charge row and a payment to D: the cut follows the lines and
// still counts D once.
TEST_F(CashCutFixture, ReturnBeforeTheCut)
{
    returnOneOfD();
    EXPECT_DOUBLE_EQ(Cut::CREATE_CC_GLOBAL(*conn, 1, 0, 1, "ALM1", "CAJA1", ""), 544.28);
    stampCut(7);
    Cut cut(*conn);
    cut.GET_COR_CAJA_X_NUM_CORTE(7);
    EXPECT_DOUBLE_EQ(cut.TASA_16, 533.00);
    EXPECT_DOUBLE_EQ(cut.T_IVA, 85.28);
    EXPECT_DOUBLE_EQ(cut.IEPS4, 8.00);
    EXPECT_DOUBLE_EQ(cut.TOTAL, 676.28);
    cut.get_num_ventas_y_promedio(7);
    EXPECT_EQ(cut.NUM_VENTAS, 5);
    EXPECT_DOUBLE_EQ(cut.PROMEDIO_VENTA, 135.26);
    const auto classes = cut.GET_GLOBAL_CORTE_Z(7, -1);
    ASSERT_TRUE(classes.has_value());
    EXPECT_DOUBLE_EQ((*classes)[0].TOTAL, 473.28);

    db::Query q;
    QStringList tickets;
    Cut::GET_VENTAS_DID_TICKETS_BY_CC(7, q, *conn);
    for (; !q.eof(); q.next())
        tickets << q.field("FOLIO").asString();
    EXPECT_EQ(tickets, (QStringList{"1", "2", "3", "4", "5"}));  // D once for its two charge rows

    conn->SET_PROPERTIES(q);
    Cut::GET_DETALLE_PRODUCTOS_SOLO_CARGOS(q, 1, 7);
    double units = 0;
    int lines = 0;
    for (; !q.eof(); q.next(), ++lines)
        units += q.field("CANTIDAD").asDouble();
    EXPECT_EQ(lines, 5);
    EXPECT_DOUBLE_EQ(units, 8);
}

// The oldest sale of a till not yet cut, as the sale screen warns of it.
TEST_F(CashCutFixture, OldestOpenSale)
{
    Cut cut(*conn);
    EXPECT_EQ(cut.GET_VENTA_AFTER_CC("CAJA1"), "04/05/2026");
    EXPECT_EQ(cut.GET_VENTA_AFTER_CC("CAJA9"), "");
    stampCut(7);
    exec("UPDATE PAGOS SET N_CORTE=8 WHERE N_CORTE IS NULL AND PUNTO_VENTA='CAJA1'");
    EXPECT_EQ(cut.GET_VENTA_AFTER_CC("CAJA1"), "");
}

// One day's tax buckets (amounts with taxes) and their text file beside the program.
TEST_F(CashCutFixture, DayExport)
{
    const QDate day(2026, 6, 1);
    const QDateTime at(day, QTime(9, 0));
    sale(2, "0", 20, 0, 174, 1, -1, "N", 0, "CAJA1", "ALM1", at);
    line(2, "0", 20, 1, "ARROZ", 1, 116, 100, 16, 0, 16, 0);
    line(2, "0", 20, 2, "AGUA", 2, 29, 29, 0, 0, 0, 0);
    const QDate small(2026, 6, 2);
    sale(2, "0", 21, 0, 0.3, 1, -1, "N", 0, "CAJA1", "ALM1", QDateTime(small, QTime(9, 0)));
    for (int ctrl = 1; ctrl <= 3; ++ctrl)
        line(2, "0", 21, ctrl, "AGUA", 1, 0.1, 0.1, 0, 0, 0, 0);

    qputenv("TRESOLAN_HOME", TestDb::runDir().toUtf8());
    const QString file = appHomeFolder() + "CORTE_CAJA.TXT";
    const auto exported = [&](const QDate& date, int brand) {
        Cut cut(*conn);
        cut.GET_COR_CAJA_CONTA(date, brand);
        Cut::EXPORT_CORTE_CAJA("CORTE_CAJA.TXT", "CORTE DEL X AL X", cut);
        return TFile::read_file2(file);
    };
    EXPECT_EQ(exported(day, -1),
              (QStringList{"CORTE DEL X AL X", "VENTAS TASA 0.00% : \t58", "VENTAS TASA 16.00% : \t116",
                           "IVA  16% : \t16", "IEPS AL 25% : \t0", "IEPS AL 30% : \t0", "IEPS AL 53% : \t0",
                           "IEPS OTRO % : \t0", "TOTAL DE VENTAS \t174"}));
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_TRUE(raw.readAll().contains("\t58\r\n"));
    EXPECT_EQ(exported(small, -1).value(1), "VENTAS TASA 0.00% : \t0.3");
    EXPECT_EQ(exported(small, -1).value(8), "TOTAL DE VENTAS \t0.3");
    // Brand 2 (the water) left out.
    EXPECT_EQ(exported(day, 2).value(8), "TOTAL DE VENTAS \t116");
    const QStringList none = exported(QDate(2026, 7, 1), -1);
    ASSERT_EQ(none.size(), 9);
    for (int i = 1; i < 9; ++i)
        EXPECT_TRUE(none[i].endsWith("\t0")) << none[i].toStdString();
    qunsetenv("TRESOLAN_HOME");
}
