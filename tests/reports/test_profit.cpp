#include "ProfitFixture.h"
#include "core/base/FormatFloat.h"
#include "core/base/TFile.h"
#include "core/base/TIBQ_CONV.h"
#include "platform/report/ReportOutput.h"
#include "reports/data/TcostosDao.h"
#include "reports/print/TQRUTILIDAD.h"
#include "reports/rules/SalesByCustomer.h"
#include "support/PrintTo.h"
#include "reports/rules/ProfitListing.h"
#include "support/TestErrors.h"
#include "support/TestTools.h"
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

class ProfitTest : public ProfitFixture {
protected:
    TListMapString lines(const QDate& first, const QDate& last)
    {
        db::Query q;
        TcostosDao::costosXFolioYCtrl(0, first, last, *conn, q);
        return TIBQ_CONV::IBQTOLIST(q);
    }
    TMapString document(int folio, int tipo, const QString& serie)
    {
        db::Query q;
        TcostosDao::costosXFolio(folio, tipo, serie, *conn, q);
        const TListMapString rows = TIBQ_CONV::IBQTOLIST(q);
        return rows.isEmpty() ? TMapString{} : rows.first();
    }
    static double number(const TMapString& row, const QString& key) { return row.value(key).toDouble(); }
};

const QDate DAY = ProfitFixture::SOLD.date();

}  // namespace

// What each sold line earned: a line at cost 0 earns nothing per line but its whole sale in the
// document's sums; the cost is the weight of the layers the line took.
TEST_F(ProfitTest, EachLineAndEachDocument)
{
    ticketA1();
    const TListMapString rows = lines(DAY, DAY);
    ASSERT_EQ(rows.size(), 2);
    const TMapString& first = rows[0].value("MATERIAL") == "P1" ? rows[0] : rows[1];
    const TMapString& second = rows[0].value("MATERIAL") == "P1" ? rows[1] : rows[0];
    EXPECT_DOUBLE_EQ(number(first, "P_COMPRA"), 6.00);
    EXPECT_DOUBLE_EQ(number(first, "TOTAL_COMPRA"), 18.00);
    EXPECT_DOUBLE_EQ(number(first, "TOTAL_VENTA"), 30.00);
    EXPECT_DOUBLE_EQ(number(first, "UTXUNI"), 4.00);
    EXPECT_DOUBLE_EQ(number(first, "UTILIDAD"), 12.00);
    EXPECT_EQ(first.value("NOMBRE"), "P1");
    EXPECT_EQ(first.value("FOLIO"), "1");
    EXPECT_DOUBLE_EQ(number(second, "TOTAL_VENTA"), 10.00);
    EXPECT_DOUBLE_EQ(number(second, "UTXUNI"), 0);
    EXPECT_DOUBLE_EQ(number(second, "UTILIDAD"), 0);

    const TMapString doc = document(1, 2, "A");
    EXPECT_DOUBLE_EQ(number(doc, "TOTAL_COMPRA"), 18.00);
    EXPECT_DOUBLE_EQ(number(doc, "TOTAL_VENTA"), 40.00);
    EXPECT_DOUBLE_EQ(number(doc, "UTILIDAD"), 22.00);

    db::Query shown;
    EXPECT_DOUBLE_EQ(ProfitListing(*conn).search(DAY, DAY, shown), 12.00);
}

// Which sales count: a line still waiting for its layers has no cost (no profit per line, its
// sale in the document's sums); cancelled sales, invoices of another origin and the days
// around the range count nowhere.
TEST_F(ProfitTest, WhatCounts)
{
    ticketA1();
    sale({.folio = 2, .folioSal = 501, .lines = {{1, "P1", 1, 10.00, 6.00}, {2, "P2", 4, 2.50, std::nullopt}}});
    sale({.folio = 3, .folioSal = 502, .status = 5, .lines = {{1, "P1", 9, 10.00, 1.00}}});
    sale({.folio = 4, .folioSal = 503, .tipoDoc = 1, .origen = "T", .lines = {{1, "P1", 9, 10.00, 1.00}}});
    sale({.folio = 5, .folioSal = 504, .tipoDoc = 1, .lines = {{1, "P1", 1, 20.00, 15.00}}});
    sale({.folio = 6, .folioSal = 505, .when = QDateTime(DAY.addDays(1), QTime(0, 0)), .lines = {{1, "P1", 9, 10, 1}}});
    sale(
        {.folio = 7, .folioSal = 506, .when = QDateTime(DAY, QTime(0, 0)).addSecs(-1), .lines = {{1, "P1", 9, 10, 1}}});

    QStringList folios;
    for (const TMapString& row : lines(DAY, DAY))
        folios << row.value("FOLIO");
    folios.sort();
    EXPECT_EQ(folios, QStringList({"1", "1", "2", "2", "5"}));

    const TMapString pending = document(2, 2, "A");
    EXPECT_DOUBLE_EQ(number(pending, "TOTAL_COMPRA"), 6.00);
    EXPECT_DOUBLE_EQ(number(pending, "TOTAL_VENTA"), 20.00);
    EXPECT_DOUBLE_EQ(number(pending, "UTILIDAD"), 14.00);
    EXPECT_TRUE(document(3, 2, "A").isEmpty());
    EXPECT_TRUE(document(4, 1, "A").isEmpty());
    db::Query shown;
    EXPECT_DOUBLE_EQ(ProfitListing(*conn).search(DAY, DAY, shown), 12.00 + 4.00 + 5.00);
}

// The date-group texts: no leading zeros, sorted as text.
TEST_F(ProfitTest, DateGroups)
{
    ticketA1();
    sale({.folio = 2,
          .folioSal = 501,
          .when = QDateTime(QDate(2024, 10, 1), QTime(9, 0)),
          .lines = {{1, "P1", 1, 10.00, 6.00}}});
    sale({.folio = 3,
          .folioSal = 502,
          .when = QDateTime(QDate(2024, 2, 1), QTime(9, 0)),
          .lines = {{1, "P1", 1, 10.00, 6.00}}});
    const struct {
        TMapString flags;
        QStringList groups;
    } cases[] = {
        {{{"VYEAR", "1"}, {"VMONTH", "1"}, {"VDAY", "1"}}, {" 2024/10/1 ", " 2024/2/1 ", " 2024/3/5 "}},
        {{{"VYEAR", "1"}, {"VMONTH", "1"}}, {" 2024/10/ ", " 2024/2/ ", " 2024/3/ "}},
        {{{"VDAY", "1"}}, {" 1 ", " 5 "}},
        {{}, {"  "}},
    };
    for (const auto& c : cases) {
        db::Query q;
        TcostosDao::costosXFecha(c.flags, 0, QDate(2024, 1, 1), QDate(2024, 12, 31), *conn, q);
        QStringList groups;
        for (; !q.eof(); q.next())
            groups << q.field("FECHA_V").asString();
        EXPECT_EQ(groups, c.groups);
    }
    db::Query q;
    TcostosDao::costosXFecha({{"VYEAR", "1"}, {"VMONTH", "1"}, {"VDAY", "1"}}, 0, DAY, DAY, *conn, q);
    EXPECT_DOUBLE_EQ(q.field("UTILIDAD").asDouble(), 22.00);
}

// "costos.txt" holds the last search's rows under the dates shown now; nothing before a search.
TEST_F(ProfitTest, TheExport)
{
    ticketA1();
    QTemporaryDir dir;
    ProfitListing listing(*conn);
    EXPECT_EQ(errorOf([&] { listing.exportTo(dir.path(), DAY, DAY); }), ProfitListing::kNoData);
    EXPECT_FALSE(QFile::exists(dir.filePath("costos.txt")));
    db::Query shown;
    listing.search(DAY, DAY, shown);
    listing.exportTo(dir.path(), DAY.addDays(1), DAY.addDays(2));
    QFile file(dir.filePath("costos.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    EXPECT_TRUE(content.endsWith("\r\n"));
    QStringList lines = QString::fromLatin1(content).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "Costos del 06/03/2024 al 07/03/2024");
    EXPECT_EQ(
        lines[1],
        "MATERIAL\tNOMBRE\tCANTIDAD\tP_COMPRA\tTOTAL COMPRA\tP VENTA\tTOTAL VENTA\tUT. X UNIDAD\tUTILIDAD\tFOLIO");
    lines = lines.mid(2);
    lines.sort();
    EXPECT_EQ(lines[0], "P1\tP1\t3\t6\t18\t10\t30\t4\t12\t1");
    EXPECT_EQ(lines[1], "P2\tP2\t2\t0\t0\t5\t10\t0\t0\t1");
}

// The profit per month and product, chosen by the receivables: two sales of one folio in two
// series are each counted once.
TEST_F(ProfitTest, TheProfitReport)
{
    ticketA1();
    sale({.serie = "A", .folio = 7, .folioSal = 507, .lines = {{1, "P1", 1, 10.00, 6.00}}});
    sale({.serie = "B", .folio = 7, .folioSal = 508, .lines = {{1, "P1", 1, 10.00, 6.00}}});
    TQRUTILIDAD report;
    report.fill(*conn, DAY, DAY);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("utilidad.pdf");
    rpt::exportPdf(report.report(), pdf);
    const QString text = pdfPages(pdf).join("\f").simplified();
    EXPECT_TRUE(text.contains("UTILIDAD DEL 05/03/2024 AL 05/03/2024")) << text.toStdString();
    EXPECT_TRUE(text.contains("MES: 3")) << text.toStdString();
    EXPECT_TRUE(QRegularExpression("ARROZ 5.00 10.00 6.00 4.00 50.00 30.00 20.00 5.00 20.00").match(text).hasMatch())
        << text.toStdString();
    EXPECT_TRUE(text.contains("UTILIDAD TOTAL $ 20.00")) << text.toStdString();
}

// The report's lines per product, price and cost: exits of one product and price at another cost
// stay apart, those at the same cost are summed across documents, and a line still waiting for its
// layers has its own line without cost or profit.
TEST_F(ProfitTest, TheProfitReportKeepsEachCost)
{
    ticketA1();
    sale({.folio = 2,
          .folioSal = 501,
          .lines = {{1, "P1", 1, 10.00, 7.00}, {2, "P1", 2, 10.00, 6.00}, {3, "P1", 4, 10.00, std::nullopt}}});
    const struct {
        QString product, cost;
        double quantity, profit;
    } expected[] = {
        {"P1", "", 4, 0}, {"P1", "6", 5, 20.00}, {"P1", "7", 1, 3.00}, {"P2", "0", 2, 0},
    };
    db::Query rows;
    TQRUTILIDAD::openRows(*conn, DAY, DAY, rows);
    QStringList found;
    for (; !rows.eof(); rows.next())
        found << QString("%1 %2 %3 %4")
                     .arg(rows.field("MATERIAL").asString(),
                          rows.field("P_COMPRA").isNull() ? QString()
                                                          : QString::number(rows.field("P_COMPRA").asDouble()))
                     .arg(rows.field("CANTIDAD").asDouble())
                     .arg(rows.field("UTILIDAD").asDouble());
    found.sort();
    QStringList wanted;
    for (const auto& e : expected)
        wanted << QString("%1 %2 %3 %4").arg(e.product, e.cost).arg(e.quantity).arg(e.profit);
    EXPECT_EQ(found.join(" | ").toStdString(), wanted.join(" | ").toStdString());
}

// Ticket A-1 of exit folio 500 and service invoice A-9 of order 500 (its FOLIO_SAL, no exit
// folio): the report counts the ticket's exits once, never again as the service invoice's.
TEST_F(ProfitTest, AServiceDocumentCountsNoExitOfTheSaleOnTheExitFolioOfItsOrdersNumber)
{
    ticketA1();
    sale({.folio = 9, .folioSal = 500, .tipoDoc = 1, .tipoFac = 1, .lines = {}});
    db::Query rows;
    TQRUTILIDAD::openRows(*conn, DAY, DAY, rows);
    QStringList found;
    for (; !rows.eof(); rows.next())
        if (!rows.field("MATERIAL").isNull())
            found << QString("%1 %2 %3")
                         .arg(rows.field("MATERIAL").asString())
                         .arg(rows.field("CANTIDAD").asDouble())
                         .arg(rows.field("UTILIDAD").asDouble());
    found.sort();
    EXPECT_EQ(found, (QStringList{"P1 3 12", "P2 2 0"}));
}

// Ticket A-1 of exit folio 500 and service invoice A-9 of order 500 (its FOLIO_SAL, no exit
// folio) with a line of its own numbered 1: the costs screen gives that line and its invoice no
// cost or profit of the ticket's exits, and counts the day's profit once.
TEST_F(ProfitTest, TheCostsOfAServiceDocumentTakeNoExitOfTheSaleOnTheExitFolioOfItsOrdersNumber)
{
    ticketA1();
    sale({.folio = 9, .folioSal = 500, .tipoDoc = 1, .tipoFac = 1, .lines = {}});
    exec("INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, NOMBRE, CANTIDAD, PRECIO, IVA, TOTALMIVA, "
         "FACTOR_CONV, CB, CVE_UNIDAD) VALUES (1, 1, 'A', 9, 1, 'SERV', 'MANTENIMIENTO', 1, 500, 0, 500, 1, 'SERV', 1)");
    const TMapString service = document(9, 1, "A");
    EXPECT_EQ(number(service, "TOTAL_COMPRA"), 0);
    EXPECT_EQ(number(service, "UTILIDAD"), 0);
    QStringList found;
    for (const TMapString& row : lines(DAY, DAY))
        found << row.value("FOLIO") + " " + row.value("MATERIAL") + " " + row.value("UTILIDAD");
    found.sort();
    EXPECT_EQ(found.join(" | ").toStdString(), "1 P1 12 | 1 P2 0 | 9  0");
    EXPECT_DOUBLE_EQ(TcostosDao::utilidadXFolioYCtrl(0, DAY, DAY, *conn), 12);
}

// A line of 3 at 19.00 that took 1 at 10.00 and 2 at 12.50 from its layers cost 35.00 and earned
// 22.00: a hundred such sales cost 3,500.00 and earn 2,200.00 to the cent on the screen, in the
// report, in "costos.txt" and in the sales-by-customer rows.
TEST_F(ProfitTest, LinesTakingTwoLayersAddUpToTheCent)
{
    customer(1, "PUBLICO EN GENERAL");
    for (int i = 0; i < 100; ++i) {
        const QString vale = QString::number(600 + i);
        sale({.folio = 100 + i, .folioSal = 600 + i, .lines = {{1, "P1", 3, 19.00, 10.00}}});
        exec("UPDATE DET_INV_PEPS_SAL SET CANTIDAD=1 WHERE VALE=:V", {{"V", vale}});
        exec("INSERT INTO DET_INV_PEPS_SAL (CIA, ALMACEN, PRODUCTO, CANTIDAD, PRECIO_COMPRA, TIPO_MOV, VALE, CTRL, "
             "FECHA) VALUES (1, 'ALM1', 'P1', 2, 12.5, 21, :V, 1, :D)",
             {{"V", vale}, {"D", SOLD}});
    }
    commit();
    const auto cents = [](double value) { return formatFloat("###,###,##0.00", value); };
    const auto sums = [&](db::Query& rows) {
        double cost = 0, profit = 0;
        for (rows.first(); !rows.eof(); rows.next()) {
            cost += rows.field("TOTAL_COMPRA").asDouble();
            profit += rows.field("UTILIDAD").asDouble();
        }
        return cents(cost) + " " + cents(profit);
    };

    ProfitListing listing(*conn);
    db::Query shown;
    const double total = listing.search(DAY, DAY, shown);
    EXPECT_EQ(cents(total), "2,200.00");
    EXPECT_EQ(sums(shown), "3,500.00 2,200.00");

    db::Query reported;
    TQRUTILIDAD::openRows(*conn, DAY, DAY, reported);
    EXPECT_EQ(sums(reported), "3,500.00 2,200.00");
    TQRUTILIDAD report;
    report.fill(*conn, DAY, DAY);
    QTemporaryDir dir;
    rpt::exportPdf(report.report(), dir.filePath("utilidad.pdf"));
    const QString text = pdfPages(dir.filePath("utilidad.pdf")).join("\f").simplified();
    EXPECT_TRUE(text.contains("UTILIDAD TOTAL $ 2,200.00")) << text.toStdString();

    listing.exportTo(dir.path(), DAY, DAY);
    QFile file(dir.filePath("costos.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(file.readAll()).split("\r\n", Qt::SkipEmptyParts).mid(2);
    ASSERT_EQ(lines.size(), 100);
    double cost = 0, profit = 0;
    for (const QString& line : lines) {
        cost += line.split('\t').value(4).toDouble();
        profit += line.split('\t').value(8).toDouble();
    }
    EXPECT_EQ(cents(cost) + " " + cents(profit), "3,500.00 2,200.00");

    SalesByCustomer screen(*conn, "ADMIN");
    SalesByCustomer::Search search;
    search.first = search.last = DAY;
    search.costs = true;
    for (const bool grouped : {true, false}) {
        SCOPED_TRACE(grouped ? "AGRUPADO" : "FOLIOS");
        search.grouped = grouped;
        db::Query rows;
        screen.search(search, rows);
        EXPECT_EQ(sums(rows), "3,500.00 2,200.00");
    }
    screen.close();
}
