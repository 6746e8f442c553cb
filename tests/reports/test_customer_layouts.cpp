/*
 * Fills customer-specific ticket and invoice layouts from database rows and checks what they
 * print. A typical test stores a document with the fixture's helpers, sets datos and settings,
 * builds the form with filled(), and reads the rendering back through textsOf(), besideOf() or the
 * text of an exported PDF. The pre-printed invoice has its own fixture, because it reads through a
 * second connection and sees committed rows alone. The last tests cover how a ticket picks its
 * printer, using a fixed list of printer names.
 */
#include "CustomerLayoutFixture.h"
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "reports/print/PrintItems.h"
#include "reports/print/RollTickets.h"
#include "reports/print/TQRFAC_YUX2.h"
#include "reports/print/TQRFac.h"
#include "reports/print/TQRTICKET_VTA_QZOV2.h"
#include "support/PdfWords.h"
#include "support/TestDb.h"
#include "support/TestErrors.h"
#include <functional>

namespace {

class CustomerLayoutTest : public CustomerLayoutFixture {
protected:
    // Ticket 57 of series "0": 2 x 58.00 and 1 x 10.50.
    void ticket57()
    {
        // 2 x 58.00 + 10.50 = 126.50. document() also gives it exit folio 880, which ties it to
        // the pre-sale of VENDEDOR1.
        document(2, "0", 57, 126.50);
        docLine(2, "0", 57, 1, "PRA001", "ARROZ 1 KG", 2, 58.00);
        docLine(2, "0", 57, 2, "PRA002", "FRIJOL 1 KG", 1, 10.50);
        datos.FOL = 57;
    }

    // Remission A-57: lines of classifications A, B, A (ABARROTES, BEBIDAS).
    void remissionA57(const QVariantMap& extra = {}, int tipoFac = 0)
    {
        execSql(*conn, "INSERT INTO CLASIFICACION (ID_CLASIFICACION, DESC_CLASIFICACION) VALUES (91, 'GRUPO A')");
        execSql(*conn, "INSERT INTO CLASIFICACION (ID_CLASIFICACION, DESC_CLASIFICACION) VALUES (92, 'GRUPO B')");
        for (const auto& [product, clas] : {std::pair{"PRA001", 91}, {"PRB001", 92}, {"PRA002", 91}})
            insert("PRODUCTO_GRAL", {{"CIA", 1}, {"MATERIAL", product}, {"ID_CLASIFICACION", clas}});
        // extra is inserted last, so a TIPO_FAC in it would win over the tipoFac argument.
        QVariantMap header{{"TIPO_FAC", tipoFac}};
        header.insert(extra);
        document(2, "A", 57, 500.00, header);
        // The quantities add up to 3.5. The lines are worth 350.00 while the header says 500.00,
        // so a printed 500.00 comes from the header and not from a sum of lines.
        docLine(2, "A", 57, 1, "PRA001", "ARROZ", 2, 100.00);
        docLine(2, "A", 57, 2, "PRB001", "REFRESCO", 1.5, 100.00);
        docLine(2, "A", 57, 3, "PRA002", "FRIJOL", 0, 100.00);
        datos.SERIE = "A";
        datos.FOL = 57;
    }

    void payment(const QString& serie, int folio, double amount)
    {
        insert("PAGOS", {{"CIA", 1},
                         {"TIPO_DOC", 2},
                         {"SERIE", serie},
                         {"FOLIO", folio},
                         {"FAC_ALM", "ALM1"},
                         {"TIPO_PAGO", 1},
                         {"ID_BANCO", 1},
                         {"FECHA", SALE_TIME},
                         {"IMPORTE", amount},
                         {"TIPO_MOV", 2}});
    }

    // PRINT_RPT reads datos as it is now, so set the record, settings and rows first. The form
    // owns its report: in a chain such as render(filled<X>()->report()) it lives until the
    // statement ends, but a reference to the report kept longer would dangle.
    template <class Form>
    std::unique_ptr<Form> filled()
    {
        auto form = std::make_unique<Form>();
        form->PRINT_RPT(datos);
        return form;
    }
};

TEST_F(CustomerLayoutTest, QuirvalTicketPrintsItsTotalReceivedAndChange)
{
    ticket57();
    datos.CAN_REC = "200";
    datos.CAN_CAM = "73.50";
    auto form = filled<TQRTICKET_VTA_QUIRVAL>();
    const QString text = pdfOf(form->report());
    // The gaps between columns vary in the PDF's text, so the patterns accept any run of spaces.
    // The \b after 200.0 refuses 200.00, which proves the single decimal.
    for (const char* pattern :
         {R"(TICKET NO\.\s+57)", R"(TOTAL \$\s+126\.50)", R"(Recibo:\s+200\.0\b)", R"(Cambio:\s+73\.50)",
          R"(ARROZ 1 KG)", R"(58\.00\s+116\.00)", R"(RFC: EKU9003173C9)", R"(CP: 64000)",
          R"(HIDALGO #12 COL\. CENTRO MONTERREY)", R"(CAJA:\s+CAJA1)", R"(LUGAR Y FECHA DE EXPEDICION:)",
          R"(CALLE: AV\. JUAREZ)", R"(CLIENTE:\s+COMERCIALIZADORA DEL NORTE)", R"(USER:\s+CAJERO1)"})
        EXPECT_TRUE(hasLine(text, pattern)) << pattern << "\n" << text.toStdString();

    // An unreadable amount counts as zero, which this layout's mask prints as ".0" with no leading
    // digit. With the warehouse address null, the heading for the place of issue goes away as well
    // as the street.
    datos.CAN_REC = "abc";
    execSql(*conn, "UPDATE ALMACEN SET DIRECCION=NULL WHERE CIA=1");
    form = filled<TQRTICKET_VTA_QUIRVAL>();
    const rpt::Document document = rpt::render(form->report());
    EXPECT_EQ(besideOf(document, "Recibo:"), ".0");
    EXPECT_FALSE(textsOf(document).contains("LUGAR Y FECHA DE EXPEDICION:"));
    EXPECT_FALSE(textsOf(document).join(' ').contains("CALLE:"));

    // Done last, because a required setting that is missing stops PRINT_RPT with an error that
    // names it.
    settings.remove("CP_CIA");
    EXPECT_EQ(errorOf([&] { filled<TQRTICKET_VTA_QUIRVAL>(); }), "NO SE ENCONTRO PARAMETRO DEL SISTEMA:CP_CIA");
}

// The typed received amount: "Recibo:" with one decimal, "Efectivo:" with two.
TEST_F(CustomerLayoutTest, TheTypedReceivedAmountPrintsThroughItsLayoutsMask)
{
    ticket57();
    datos.CAN_REC = "1200.25";
    const auto beside = [](const auto& form, const char* label) {
        return besideOf(rpt::render(form->report()), label);
    };
    // 1200.25 lies exactly halfway between two values of one decimal and goes up to 1,200.3, not
    // to the even 1,200.2.
    EXPECT_EQ(beside(filled<TQRTICKET_VTA_QUIRVAL>(), "Recibo:"), "1,200.3");
    EXPECT_EQ(beside(filled<TQRTICKET_VTA>(), "Recibo:"), "1,200.3");
    EXPECT_EQ(beside(filled<TFQRSUPER1>(), "Recibo:"), "1,200.3");
    EXPECT_EQ(beside(filled<TQRTICKET_VBLUNTAVIR2>(), "Efectivo:"), "1,200.25");
}

// The detail columns' money: one decimal on TREVO and QUIRVAL3, two on the other roll layouts.
TEST_F(CustomerLayoutTest, TheDetailColumnsPrintTheirLayoutsMoneyMask)
{
    ticket57();
    const auto texts = [](const auto& form) { return textsOf(rpt::render(form->report())); };
    const struct {
        const char* layout;
        QStringList printed;
    } cases[] = {
        {"TREVO", texts(filled<TQRTICKET_VTA>())},
        {"QUIRVAL3", texts(filled<TFQRSUPER1>())},
        {"QUIRVAL", texts(filled<TQRTICKET_VTA_QUIRVAL>())},
        {"SARBI", texts(filled<TQRTICKET_VTASARBI>())},
    };
    for (const auto& c : cases) {
        const bool oneDecimal = QString(c.layout) == "TREVO" || QString(c.layout) == "QUIRVAL3";
        for (const char* amount : {"58.00", "116.00", "10.50"}) {
            // Dropping the last character turns 58.00 into 58.0. The list is searched for whole
            // texts, so a printed 58.00 would not pass for 58.0.
            const QString shown = oneDecimal ? QString(amount).chopped(1) : QString(amount);
            EXPECT_TRUE(c.printed.contains(shown)) << c.layout << " " << shown.toStdString();
        }
        // The total keeps its cents on every layout.
        EXPECT_TRUE(c.printed.contains("126.50")) << c.layout;
    }
}

// Every data-bound layout prints the same sums on a second rendering (a preview, then a PDF).
TEST_F(CustomerLayoutTest, RenderingsAgainPrintTheSameSums)
{
    ticket57();
    // Sums that build up while the bands print must start from zero each time; otherwise the
    // second rendering would show 253.00 instead of 126.50. Returns the first rendering's texts so
    // that the caller can check the amount too.
    auto same = [](rpt::Report& report) {
        const QStringList first = textsOf(rpt::render(report));
        EXPECT_EQ(textsOf(rpt::render(report)), first) << report.name.toStdString();
        return first;
    };
    EXPECT_TRUE(same(filled<TQRTICKET_VTA_QUIRVAL>()->report()).contains("126.50"));
    EXPECT_TRUE(same(filled<TQRTICKET_VTA>()->report()).contains("126.50"));
    EXPECT_TRUE(same(filled<TQRTICKET_VBLUNTAVIR2>()->report()).contains("126.50"));
    EXPECT_TRUE(same(filled<TQRTICKET_VTASARBI>()->report()).contains("126.50"));
    EXPECT_TRUE(same(filled<TFQRSUPER1>()->report()).contains("126.50"));

    // Points datos at A-57, so the layouts that print ticket 57 have to come before it.
    remissionA57();
    EXPECT_TRUE(same(filled<TQRTICKET_VTA_QZOV2>()->report()).contains("3.5"));  // the quantities printed
    // The invoice takes its customer from ID_CLI and refuses one without an RFC, which the
    // fixture's customer 2 does not get when it is stored.
    datos.ID_CLI = 2;
    execSql(*conn, "UPDATE CLIENTES SET RFC='CCC010101CCC' WHERE CIA=1 AND CLAVE=2");
    EXPECT_TRUE(same(filled<TQRFAC_YUX2>()->report()).contains("500.00"));
}

TEST_F(CustomerLayoutTest, TrevoTicketCountsItemsAndPrintsThePromissoryNoteLast)
{
    ticket57();
    // The same folio in another series belongs to another ticket.
    document(2, "B", 57, 999.0, {{"CLIENTE", 1}});
    // If the series were ignored, these 5 would raise the item count from 3 to 8.
    docLine(2, "B", 57, 1, "PRA001", "ARROZ 1 KG", 5, 58.00);
    QStringList texts = textsOf(rpt::render(filled<TQRTICKET_VTA>()->report()));
    EXPECT_TRUE(texts.contains("126.50"));
    // The customer's name has the rest of its line and is cut at the paper's edge, never past it.
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QString& t) {
        // The full name has 35 characters and the expected start 32, so a shorter text with that
        // start is the name cut near its end.
        return t.startsWith("COMERCIALIZADORA DEL NORTE SA DE") && t.size() < 35;
    })) << texts.join('|').toStdString();
    EXPECT_EQ(besideOf(rpt::render(filled<TQRTICKET_VTA>()->report()), "NUMERO DE ARTICULOS"), "3");
    EXPECT_FALSE(texts.join(' ').contains("Debo y pagare"));

    // FORMA_PAGO 1 makes it a credit sale, and that brings the promissory note.
    execSql(*conn, "UPDATE VENTA SET FORMA_PAGO=1 WHERE FOLIO=57 AND SERIE='0'");
    texts = textsOf(rpt::render(filled<TQRTICKET_VTA>()->report()));
    const auto pagare = std::find_if(texts.begin(), texts.end(), [](const QString& t) { return t.startsWith("Debo"); });
    // Stops here when the note is missing, since the positions compared below would mean nothing.
    ASSERT_NE(pagare, texts.end());
    EXPECT_GT(pagare - texts.begin(), texts.indexOf("NUMERO DE ARTICULOS"));
    EXPECT_GT(pagare - texts.begin(), texts.indexOf("126.50"));
}

TEST_F(CustomerLayoutTest, SarbiDetailTextBandGrowsByFortyTwoCharactersAndNeedsItsSale)
{
    // One line per started 42 characters, up to seven: 253 already needs seven, and 300, which
    // would need eight, stays at seven.
    const struct {
        int length, lines;
    } cases[] = {{0, 0}, {42, 1}, {43, 2}, {252, 6}, {253, 7}, {300, 7}};
    for (const auto& c : cases)
        EXPECT_EQ(TQRTICKET_VTASARBI::detailLines(QString(c.length, 'X')), c.lines) << c.length;
    // A text of blanks alone counts as no text.
    EXPECT_EQ(TQRTICKET_VTASARBI::detailLines("   "), 0);

    ticket57();
    // This layout takes the received amount and the change from the sale's row, not from CAN_REC
    // and CAN_CAM.
    execSql(*conn, "UPDATE VENTA SET RECIBO=200, CAMBIO=73.5 WHERE FOLIO=57");
    insert("FAC_DET_DESC",
           {{"CIA", 1}, {"TIPO_DOC", 2}, {"SERIE", "0"}, {"FOLIO", 57}, {"CTRL", 2}, {"DESC_DET", QString(43, 'D')}});
    auto form = filled<TQRTICKET_VTASARBI>();
    QList<double> heights;
    // The height is set while the report renders, so it is collected as each band finishes. The
    // hook has to be in place before render().
    form->report().findBand("QRSBDET")->afterPrint = [&heights](rpt::Band& b) { heights << b.height; };
    const rpt::Document document = rpt::render(form->report());
    EXPECT_EQ(heights, QList<double>{32});
    EXPECT_EQ(besideOf(document, "ATENDIO:"), "VENDEDOR1");
    EXPECT_EQ(besideOf(document, "Efectivo:"), "200.00");
    EXPECT_EQ(besideOf(document, "Cambio:"), "73.5");

    // No sale has folio 58, so filling the form fails instead of printing an empty ticket.
    datos.FOL = 58;
    EXPECT_EQ(errorOf([&] { filled<TQRTICKET_VTASARBI>(); }), "Error: VENTA NO ENCONTRADA ");
}

// A service document keeps its order's folio where a goods sale keeps its exit folio, and a goods
// pre-sale may have that number: who attended, and when, comes from the goods sale's pre-sale
// alone, and a service ticket prints that line empty.
TEST_F(CustomerLayoutTest, AServiceTicketPrintsNoAttendantOfTheGoodsPreSaleOfItsOrdersNumber)
{
    // One day before the sale's own date, so a printed 03/05/2026 can come from the pre-sale and
    // nowhere else.
    execSql(*conn, "UPDATE PREVENTA SET FECHA_MOV=:D WHERE ID_PREVENTA=880",
            {{"D", QDateTime(QDate(2026, 5, 3), QTime(9, 15))}});
    // Functions rather than ready texts, because each layout must be filled again after the loop
    // changes TIPO_FAC.
    const struct {
        const char* layout;
        std::function<QString()> pdf;
        bool dated;  // prints the pre-sale's date beside its user
    } printouts[] = {
        {"TFQRNR_GRAL",
         [&] {
             // This form hands out its report through QR_NR_GRAL() instead of report(), so it is
             // filled here by hand.
             TFQR_TICKET_SUPER5 form;
             form.PRINT_RPT(datos);
             return pdfOf(form.QR_NR_GRAL());
         },
         false},
        {"QZOV_2", [&] { return pdfOf(filled<TQRTICKET_VTA_QZOV2>()->report()); }, true},
        {"SARBI", [&] { return pdfOf(filled<TQRTICKET_VTASARBI>()->report()); }, false},
    };
    // Prints the fixture's own ticket 15, which datos still points at, first as a goods sale and
    // then as a service one.
    for (const int tipoFac : {0, 1}) {
        execSql(*conn, "UPDATE VENTA SET TIPO_FAC=:T WHERE CIA=1 AND TIPO_DOC=2 AND SERIE='0' AND FOLIO=15",
                {{"T", tipoFac}});
        const bool goods = tipoFac == 0;
        for (const auto& p : printouts) {
            SCOPED_TRACE(std::string(p.layout) + (goods ? " mercancia" : " servicio"));
            const QString text = p.pdf();
            // The heading stays in both cases; what must vanish on a service ticket is the name
            // and, on the layout that shows it, the date.
            EXPECT_TRUE(text.contains("ATENDIO:")) << text.toStdString();
            EXPECT_EQ(text.contains("VENDEDOR1"), goods) << text.toStdString();
            EXPECT_EQ(text.contains("03/05/2026"), goods && p.dated) << text.toStdString();
        }
    }
}

TEST_F(CustomerLayoutTest, RemissionGroupsLinesByClassificationAndClosesEachGroupWithItsTitle)
{
    // Turns grouping on. It is read when the form is filled, so it has to be set before filled().
    settings["CLAS_ITEMS_TICKET"] = "S";
    remissionA57();
    const QStringList texts = textsOf(rpt::render(filled<TQRTICKET_VTA_QZOV2>()->report()));
    // Index of the first text from a position on that begins with the given words, or -1 when
    // there is none.
    auto at = [&texts](const QString& start, int from = 0) {
        for (int i = from; i < texts.size(); ++i)
            if (texts[i].startsWith(start))
                return i;
        return -1;
    };
    const int arroz = at("ARROZ"), frijol = at("FRIJOL"), refresco = at("REFRESCO");
    const int firstTitle = at("CLASIFICACION:"), secondTitle = at("CLASIFICACION:", firstTitle + 1);
    // Once ARROZ is known to be found, each later check asks for a greater position, so none of
    // the others can be a missing -1 either.
    ASSERT_GE(arroz, 0);
    // The lines are stored as A, B, A. Printed order has to be ARROZ, FRIJOL, the title of GRUPO
    // A, REFRESCO, the title of GRUPO B: a title closes its group rather than opening it.
    EXPECT_LT(arroz, frijol);
    EXPECT_LT(frijol, firstTitle);
    EXPECT_EQ(texts.value(firstTitle + 1), "GRUPO A");
    EXPECT_LT(firstTitle, refresco);
    EXPECT_LT(refresco, secondTitle);
    EXPECT_EQ(texts.value(secondTitle + 1), "GRUPO B");
    EXPECT_EQ(at("CLASIFICACION:", secondTitle + 1), -1);
    // Grouping leaves the sum of quantities alone: 2 + 1.5 + 0.
    EXPECT_EQ(besideOf(rpt::render(filled<TQRTICKET_VTA_QZOV2>()->report()), "TOTAL CANTIDADES:"), "3.5");

    settings["CLAS_ITEMS_TICKET"] = "N";
    const QStringList plain = textsOf(rpt::render(filled<TQRTICKET_VTA_QZOV2>()->report()));
    EXPECT_FALSE(plain.contains("CLASIFICACION:"));
}

TEST_F(CustomerLayoutTest, CreditRemissionShowsPaidOnAccountRemainderAndPromissoryNote)
{
    execSql(*conn, "UPDATE CLIENTES SET DIRECCION='REFORMA 5', TELEFONO='8112345678' WHERE CIA=1 AND CLAVE=2");
    // Thirty days of credit from 15 January 2024: 16 days reach the 31st and 14 more give
    // 14/02/2024, the due date checked below.
    remissionA57({{"FORMA_PAGO", 1}, {"DIAS_CRED", 30}, {"FECHA", QDateTime(QDate(2024, 1, 15), QTime(10, 0))}});
    insert("PAGOS", {{"CIA", 1},
                     {"TIPO_DOC", 2},
                     {"SERIE", "A"},
                     {"FOLIO", 57},
                     {"FAC_ALM", "ALM1"},
                     {"TIPO_PAGO", 1},
                     {"FECHA", QDateTime(QDate(2024, 1, 15), QTime(10, 0))},
                     {"IMPORTE", 100.0},
                     {"TIPO_MOV", 2}});
    // A second payment, so that the amount on account has to be a sum: 100 + 50 = 150.00, which
    // leaves 500 - 150 = 350.00.
    insert("PAGOS", {{"CIA", 1},
                     {"TIPO_DOC", 2},
                     {"SERIE", "A"},
                     {"FOLIO", 57},
                     {"FAC_ALM", "ALM1"},
                     {"TIPO_PAGO", 1},
                     {"FECHA", QDateTime(QDate(2024, 1, 15), QTime(10, 0))},
                     {"IMPORTE", 50.0},
                     {"TIPO_MOV", 2}});
    rpt::Document document = rpt::render(filled<TQRTICKET_VTA_QZOV2>()->report());
    QStringList texts = textsOf(document);
    EXPECT_EQ(besideOf(document, "A CTA $"), "150.00");
    EXPECT_EQ(besideOf(document, "RESTA $"), "350.00");
    EXPECT_EQ(besideOf(document, "TOTAL $"), "500.00");
    EXPECT_EQ(besideOf(document, "LA FACTURA O NOTA NO."), "A-57");
    EXPECT_TRUE(texts.contains("14/02/2024"));
    EXPECT_TRUE(texts.contains("NOMBRE Y FIRMA"));
    EXPECT_EQ(besideOf(document, "DEBE(MOS) Y PAGARE(MOS) INCONDICIONALMENTE A"), "EMPRESA DEMOSTRACION SA DE CV");
    EXPECT_EQ(besideOf(document, "TELEFONO:"), "8112345678");
    EXPECT_EQ(besideOf(document, "RFC:"), "EKU9003173C9");
    EXPECT_EQ(besideOf(document, "ATENDIO:"), "VENDEDOR1");
    EXPECT_FALSE(texts.contains("SUBTOTAL $"));  // prices with taxes
    EXPECT_FALSE(texts.join(' ').contains("CANCELADA"));

    // Switches off the note and the company's RFC, then marks the sale cancelled and printed with
    // taxes apart. The amount on account must survive the loss of the note.
    datos.LEYENDA_PAGARE = false;
    settings["HIDEN_TICKET_RFC"] = "S";
    execSql(*conn, "UPDATE VENTA SET STATUS=5, TIPO_IMPRESION=1 WHERE FOLIO=57 AND SERIE='A'");
    document = rpt::render(filled<TQRTICKET_VTA_QZOV2>()->report());
    texts = textsOf(document);
    EXPECT_FALSE(texts.contains("NOMBRE Y FIRMA"));
    EXPECT_EQ(besideOf(document, "A CTA $"), "150.00");
    EXPECT_FALSE(texts.contains("RFC:"));
    EXPECT_FALSE(texts.contains("EKU9003173C9"));
    EXPECT_TRUE(texts.contains("CANCELADA         CANCELADA          CANCELADA"));
    EXPECT_TRUE(texts.contains("SUBTOTAL $"));

    // The payments are still stored, but a cash sale prints neither what was paid on account nor
    // what remains.
    execSql(*conn, "UPDATE VENTA SET FORMA_PAGO=0 WHERE FOLIO=57 AND SERIE='A'");
    texts = textsOf(rpt::render(filled<TQRTICKET_VTA_QZOV2>()->report()));
    EXPECT_FALSE(texts.contains("A CTA $"));
    EXPECT_FALSE(texts.contains("RESTA $"));
}

TEST_F(CustomerLayoutTest, RemissionLinePricesFollowTheLayoutAndTheTaxSwitch)
{
    // With TIPO_FAC 2 the layout shows the price before discount, the discount's percentage and
    // the price after it.
    remissionA57({}, 2);
    // 100 less 10% is 90; 16% of 90 is 14.40, so 104.40 with tax. The price before discount with
    // tax is 116.00.
    execSql(*conn, "UPDATE FAC_DET SET PU_SD=100, PORC_IVA=16, IVA=14.4, PORC_DESC_UNI=10, PRECIO=90, TOTALMIVA=104.4 "
                   "WHERE SERIE='A' AND FOLIO=57 AND CTRL=1");
    rpt::Document document = rpt::render(filled<TQRTICKET_VTA_QZOV2>()->report());
    QStringList texts = textsOf(document);
    const int line = texts.indexOf("2.00");
    ASSERT_GE(line, 0);
    EXPECT_EQ(texts.mid(line, 6), QStringList({"2.00", "PIEZA", "ARROZ", "116.00", "10.0", "104.40"}));
    EXPECT_TRUE(texts.contains("PRECIO UNITARIO"));
    EXPECT_TRUE(texts.contains("PU CON DESC"));

    execSql(*conn, "UPDATE VENTA SET TIPO_IMPRESION=1 WHERE SERIE='A' AND FOLIO=57");
    texts = textsOf(rpt::render(filled<TQRTICKET_VTA_QZOV2>()->report()));
    // With taxes apart, the same columns show the amounts without tax: 100.00 and 90.00.
    EXPECT_EQ(texts.mid(texts.indexOf("2.00"), 6), QStringList({"2.00", "PIEZA", "ARROZ", "100.00", "10.0", "90.00"}));

    execSql(*conn, "UPDATE VENTA SET TIPO_FAC=0 WHERE SERIE='A' AND FOLIO=57");
    texts = textsOf(rpt::render(filled<TQRTICKET_VTA_QZOV2>()->report()));
    // TIPO_FAC 0 drops the discount columns. The row then holds the net price of 90.00 and its
    // amount, 2 x 90.00 = 180.00.
    EXPECT_EQ(texts.mid(texts.indexOf("2.00"), 5), QStringList({"2.00", "PIEZA", "ARROZ", "90.00", "180.00"}));
    EXPECT_EQ(texts.count("PRECIO UNITARIO"), 1);
    EXPECT_FALSE(texts.contains("% DESC"));
    EXPECT_FALSE(texts.contains("PU CON DESC"));
}

TEST(TQRTICKET_VTA_QZOV2, DescriptionFitsByTheFontSizeOfItsLabel)
{
    // The form is built without a database or a record, as SET_TAM_QRDB needs just a text, a label
    // and its band.
    TQRTICKET_VTA_QZOV2 form;
    const struct {
        int points;
        double label, band;
    } cases[] = {{8, 42, 43}, {10, 51, 52}, {14, 115, 116}, {9, 45, 46}, {13, 88, 89}};
    for (const auto& c : cases) {
        // A new band and label for each size, so that the growth of one case does not carry over
        // to the next. In each case the band ends up 1 higher than its label.
        rpt::Band band(rpt::BandType::Strings, "B", 15);
        rpt::Label* label = band.addLabel("L", {0, 0, 100, 14});
        label->font = PrintItems::arial(c.points);
        form.SET_TAM_QRDB(QString(100, 'x'), *label, band);
        EXPECT_EQ(label->rect.height(), c.label) << c.points;
        EXPECT_EQ(band.height, c.band) << c.points;
    }
}

TEST_F(CustomerLayoutTest, PlainInvoiceNamesTheGivenCustomerWithTotalsToTheCent)
{
    // Two customers: 4 is the one stored on the sale and 9 the one chosen in datos.ID_CLI, which
    // has to win.
    insert("CLIENTES", {{"CIA", 1}, {"CLAVE", 4}, {"NOMBRE", "CLIENTE DE LA VENTA"}, {"RFC", "AAA010101AAA"}});
    insert(
        "CLIENTES",
        {{"CIA", 1}, {"CLAVE", 9}, {"NOMBRE", "CLIENTE ELEGIDO"}, {"RFC", "BBB010101BBB"}, {"TELEFONO", "5550001111"}});
    // Long enough to wrap in the description column, so the second row has to grow.
    const QString twoLines = QString("TORNILLO ") + QString(110, 'T');
    document(1, "A", 70, 1160.00, {{"CLIENTE", 4}, {"SUBTOTAL", 1000.0}, {"IVA", 160.0}, {"REFERENCIA", "REF-1"}});
    // The extra PRECIO replaces the 58.0 passed as price, while TOTALMIVA keeps it: 50.00 + 8.00
    // of tax. Each line is worth 10 x 50 = 500.00 before tax, and both together the 1,000.00
    // subtotal.
    docLine(1, "A", 70, 1, "PRA001", "CLAVO", 10, 58.0, {{"PRECIO", 50.0}, {"IVA", 8.0}, {"PORC_IVA", 16}});
    docLine(1, "A", 70, 2, "PRA002", twoLines, 10, 58.0, {{"PRECIO", 50.0}, {"IVA", 8.0}, {"PORC_IVA", 16}});
    datos.TIPO_DOC = 1;
    datos.SERIE = "A";
    datos.FOL = 70;
    datos.ID_CLI = 9;
    auto form = filled<TQRFAC_YUX2>();
    QList<double> heights;
    form->report().findBand("QRSBDET")->afterPrint = [&heights](rpt::Band& b) { heights << b.height; };
    const rpt::Document document = rpt::render(form->report());
    const QStringList texts = textsOf(document);
    EXPECT_EQ(besideOf(document, "CLIENTE"), "CLIENTE ELEGIDO");
    EXPECT_EQ(besideOf(document, "RFC"), "BBB010101BBB");
    EXPECT_FALSE(texts.contains("CLIENTE DE LA VENTA"));
    EXPECT_EQ(besideOf(document, "SUBTOTAL"), "1,000.00");
    EXPECT_EQ(besideOf(document, "IVA"), "160.00");
    EXPECT_EQ(besideOf(document, "TOTAL $"), "1,160.00");
    EXPECT_EQ(besideOf(document, "REF:"), "REF-1");
    EXPECT_TRUE(texts.contains("DOCUMENTO SIN FOLIO FISCAL"));
    EXPECT_TRUE(texts.contains("500.00"));
    const double width = form->report().find<rpt::Label>("QRLDESCRIPCION")->rect.width();
    // Makes sure that the short name fits the row's normal 15 with the fonts at hand, as the
    // expected heights depend on it.
    ASSERT_LT(form->get_height_from_cad("CLAVO   ", width), 15);
    // The first row keeps its 15; the second takes the measured height of its text plus 40. The
    // three blanks are part of the text that is measured.
    EXPECT_EQ(heights, QList<double>({15, form->get_height_from_cad(twoLines + "   ", width) + 40.0}));

    datos.ID_CLI = 10;  // no such customer: no RFC to print
    EXPECT_EQ(errorOf([&] { filled<TQRFAC_YUX2>(); }), "NO SE ENCONTRO PARAMETRO DEL SISTEMA:RFC");
}

// The customer's address wraps as the company's does, so its postal code and state print, and the
// rows below it stay clear of it.
TEST_F(CustomerLayoutTest, PlainInvoicePrintsTheCustomersWholeAddress)
{
    // Every part of the address is filled, which makes it long. The postal code and the state
    // stand at its end, where a cut would show first.
    insert("CLIENTES", {{"CIA", 1},
                        {"CLAVE", 9},
                        {"NOMBRE", "COMERCIALIZADORA DEL NORTE SA DE CV"},
                        {"RFC", "CNO150101AB3"},
                        {"TELEFONO", "8183000000"},
                        {"DIRECCION", "AV. CONSTITUCION"},
                        {"NO_EXTERIOR", "450"},
                        {"COLONIA", "CENTRO"},
                        {"MUNICIPIO", "MONTERREY"},
                        {"CP", "66220"},
                        {"ESTADO", "COAHUILA"}});
    document(1, "A", 72, 116.00, {{"CLIENTE", 9}, {"SUBTOTAL", 100.0}, {"IVA", 16.0}});
    docLine(1, "A", 72, 1, "PRA001", "CLAVO", 2, 58.0);
    datos.TIPO_DOC = 1;
    datos.SERIE = "A";
    datos.FOL = 72;
    datos.ID_CLI = 9;
    auto form = filled<TQRFAC_YUX2>();
    const QString path = dir.path() + "/direccion.pdf";
    rpt::exportPdf(form->report(), path);
    // Works on the words of the exported PDF, because a rendered text does not tell whether it
    // overlaps another or is cut on the page.
    const QList<PdfWord> words = pdfWords(path);
    EXPECT_GE(findPhrase(words, "CP: 66220 ESTADO COAHUILA"), 0);
    EXPECT_EQ(emptyHeadingFields(words, {"DIRECCION", "RFC", "TELEFONO"}), QStringList());
    EXPECT_EQ(readingFaults(words, path), QStringList());
}

TEST_F(CustomerLayoutTest, TotalsPrintRoundedToTheCentAndTheirWordsSayTheSame)
{
    // 9.4819 + 1.5171 = 10.999, which rounds to 11.00. Cutting it off instead would give 10.99 in
    // figures or DIEZ PESOS 99/100 in words. The document has no lines, so the total has to come
    // from its header.
    document(1, "A", 71, 10.999, {{"SUBTOTAL", 9.4819}, {"IVA", 1.5171}});
    datos.TIPO_DOC = 1;
    datos.SERIE = "A";
    datos.FOL = 71;
    datos.ID_CLI = 2;
    execSql(*conn, "UPDATE CLIENTES SET RFC='CCC010101CCC' WHERE CIA=1 AND CLAVE=2");
    const rpt::Document invoice = rpt::render(filled<TQRFAC_YUX2>()->report());
    EXPECT_EQ(besideOf(invoice, "TOTAL $"), "11.00");
    const QString words = textsOf(invoice).join(' ');
    EXPECT_TRUE(words.contains("(ONCE PESOS 00/100 M.N.)")) << words.toStdString();

    // The same series and folio as the invoice but of kind 2, so TIPO_DOC alone decides which of
    // them is printed.
    document(2, "A", 71, 10.999);
    datos.TIPO_DOC = 2;
    const rpt::Document remission = rpt::render(filled<TQRTICKET_VTA_QZOV2>()->report());
    EXPECT_EQ(besideOf(remission, "TOTAL $"), "11.00");
    EXPECT_TRUE(textsOf(remission).join(' ').contains("00/100 M.N.)"));
}

// The pre-printed invoice reads the company logged in on a connection of its own.
class PrePrintedInvoiceTest : public CustomerLayoutTest {
protected:
    void SetUp() override
    {
        // Must come first: it opens conn, whose database name is needed below.
        CustomerLayoutTest::SetUp();
        dmod = std::make_unique<TDMod>(TestDb::runDir());
        // The same database through a second connection, which does not see what conn has not
        // committed. That is why the tests commit before they call PRINT_FAC.
        dmod->DBZUVA.databaseName = conn->DB_->databaseName;
        dmod->DBZUVA.params = {TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        dmod->CIA = 1;
        dmod->NOM_SYS = "ABARROTES DEMO";
        // One product in two presentations.
        for (const char* cb : {"7509999000011", "7509999000028"})
            insert("MATERIA", {{"CIA", 1}, {"MATERIAL", "PRA001"}, {"CB", cb}, {"NOMBRE", "ARROZ PRESENTACION"}});
    }
    std::unique_ptr<TDMod> dmod;
};

TEST_F(PrePrintedInvoiceTest, InvoiceFromTicketsListsEveryTicketLineOnLegalPaper)
{
    insert("CLIENTES", {{"CIA", 1},
                        {"CLAVE", 6},
                        {"NOMBRE", "FERRETERIA LUNA"},
                        {"DIRECCION", "AV. SOL 3 "},
                        {"COLONIA", "CENTRO"},
                        {"CIUDAD", "SALTILLO"},
                        {"RFC", "FLU010101AAA"}});
    // ORIGEN T marks an invoice made from tickets. It has no lines of its own; they come from the
    // tickets whose FACTURA names it.
    document(1, "A", 90, 10.999,
             {{"ORIGEN", "T"},
              {"CLIENTE", 6},
              {"SUBTOTAL", 9.48},
              {"IVA", 1.52},
              {"FECHA", QDateTime(QDate(2024, 3, 5), QTime(9, 30))}});
    document(2, "0", 91, 5.0, {{"FACTURA", 90}});
    document(2, "0", 92, 6.0, {{"FACTURA", 90}});
    // Has no FACTURA, so its JABON must stay off the invoice.
    document(2, "0", 93, 7.0);
    docLine(2, "0", 91, 1, "PRA001", "ARROZ", 1, 5.0, {{"CB", "7509999000011"}});
    docLine(2, "0", 92, 1, "PRB001", "REFRESCO", 2, 3.0);
    docLine(2, "0", 92, 2, "PRA001", "ARROZ", 3, 5.0, {{"CB", "7509999000028"}});
    docLine(2, "0", 93, 1, "PRC001", "JABON", 1, 7.0);
    TCON_DB::COMMIT(conn.get(), false);

    TQRFac form;
    form.PRINT_FAC(90, "ALM1");
    const rpt::Report& r = form.report();
    // Legal paper, 8.5 x 14 inches, in millimetres.
    EXPECT_DOUBLE_EQ(r.page.widthMm, 215.9);
    EXPECT_DOUBLE_EQ(r.page.lengthMm, 355.6);
    const QStringList texts = textsOf(rpt::render(form.report()));
    // One for each ARROZ line of tickets 91 and 92; matching by product alone would give 4.
    // REFRESCO has no presentation stored, so it prints the name kept on its ticket line.
    EXPECT_EQ(texts.count("ARROZ PRESENTACION"), 2);
    EXPECT_EQ(texts.count("REFRESCO"), 1);
    EXPECT_FALSE(texts.contains("JABON"));
    // The trailing blank of the street is trimmed, which joins it to the next part as "AV. SOL
    // 3CENTRO". 11.00 is 10.999 rounded, 15.00 is 3 x 5.00 and 6.00 is 2 x 3.00.
    for (const char* expected : {"CONTADO", "FERRETERIA LUNA", "AV. SOL 3CENTRO", "SALTILLO", "FLU010101AAA",
                                 "ABARROTES DEMO", "90", "05", "03", "2024", "11.00", "15.00", "6.00"})
        EXPECT_TRUE(texts.contains(expected)) << expected << "\n" << texts.join('|').toStdString();
    EXPECT_TRUE(texts.join(' ').contains("ONCE  PESOS 00/100 M.N.)")) << texts.join('|').toStdString();
}

TEST_F(PrePrintedInvoiceTest, DirectInvoiceReadsItsPaymentKindAndDateBoxes)
{
    document(1, "A", 95, 116.0, {{"FECHA", QDateTime(QDate(2024, 3, 5), QTime(9, 30))}});
    docLine(1, "A", 95, 1, "PRA001", "ARROZ", 2, 58.0, {{"PRECIO", 50.0}, {"CB", "7509999000011"}});
    // The payment kind comes from the receivable: TIPO_PAGO 1 prints CREDITO and 0 prints CONTADO.
    insert("CARTERA",
           {{"CIA", 1}, {"TIPO_DOC", 1}, {"SERIE", "A"}, {"FOLIO", 95}, {"FAC_ALM", "ALM1"}, {"TIPO_PAGO", 1}});
    TCON_DB::COMMIT(conn.get(), false);
    TQRFac form;
    form.PRINT_FAC(95, "ALM1");
    QStringList texts = textsOf(rpt::render(form.report()));
    EXPECT_TRUE(texts.contains("CREDITO"));
    EXPECT_EQ(texts.count("ARROZ PRESENTACION"), 1);
    // 2 x 50.00, the price without tax, and not the 116.00 of the total.
    EXPECT_TRUE(texts.contains("100.00"));

    // The change has to be committed for the form's own connection to read it.
    execCommitted(conn->DB_->databaseName, "UPDATE CARTERA SET TIPO_PAGO=0 WHERE FOLIO=95");
    TQRFac cash;
    cash.PRINT_FAC(95, "ALM1");
    EXPECT_TRUE(textsOf(rpt::render(cash.report())).contains("CONTADO"));

    // Replaces the date after the invoice was filled, with no second PRINT_FAC. Day 28 cannot be
    // taken for a month, so swapped boxes would be noticed.
    cash.SET_FECHA(QDateTime(QDate(2024, 11, 28), QTime(23, 59)));
    texts = textsOf(rpt::render(cash.report()));
    for (const char* box : {"28", "11", "2024"})
        EXPECT_TRUE(texts.contains(box)) << box;
    // Nothing is stored under folio 96, and the form reports that instead of printing an empty
    // invoice.
    EXPECT_EQ(errorOf([] { TQRFac().PRINT_FAC(96, "ALM1"); }), "Error ventag sin datos");
}

// Answers the installed printers as a workstation would.
class FixedPrinters : public rpt::PrintOutlet {
public:
    explicit FixedPrinters(QStringList names) : names_(std::move(names)) {}
    // Previewing and printing do nothing here, so a test can use this outlet without opening a
    // window or sending paper to a printer.
    void preview(rpt::Report&) override {}
    void print(rpt::Report&) override {}
    QStringList printers() const override { return names_; }

private:
    QStringList names_;
};

TEST(TicketPrinterChoice, KeptNameIsTrimmedAndComparedExactly)
{
    const struct {
        const char* wanted;
        QStringList installed;
        bool lastEqual;
        int index;
    } cases[] = {
        {" TICKETS ", {"LASER", "TICKETS"}, true, 1},
        {"tickets", {"LASER", "TICKETS"}, true, 0},
        {"TICKETS", {"TICKETS", "LASER", "TICKETS"}, true, 2},
        {"TICKETS", {"TICKETS", "LASER", "TICKETS"}, false, 0},
        {"", {"LASER", "TICKETS"}, true, 0},
        {"TICKETS", {}, true, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rpt::printerIndex(c.wanted, c.installed, c.lastEqual), c.index) << c.wanted;
}

TEST_F(CustomerLayoutTest, TicketsChooseTheirPrinterWhenTheyRender)
{
    FixedPrinters printers({"LASER", "TICKETS"});
    // The outlet is shared by the program and keeps a pointer to this local object, so it has to
    // be reset before the test returns.
    rpt::setPrintOutlet(&printers);
    ticket57();
    datos.PRINT2 = " TICKETS ";
    auto quirval = filled<TQRTICKET_VTA_QUIRVAL>();
    // The printer is chosen during rendering, not in PRINT_RPT, so printerName is read after this
    // call.
    rpt::render(quirval->report());
    EXPECT_EQ(quirval->report().printerName, "TICKETS");
    datos.PRINT2 = "tickets";
    auto trevo = filled<TQRTICKET_VTA>();
    rpt::render(trevo->report());
    // The case differs from the installed name, so the first printer is used.
    EXPECT_EQ(trevo->report().printerName, "LASER");
    auto narrow = filled<TFQRSUPER1>();
    rpt::render(narrow->report());
    EXPECT_EQ(narrow->report().printerName, "");  // the default printer

    remissionA57();
    settings["IMP_TICKET"] = "S";
    datos.PRINT2 = "TICKETS";
    auto first = filled<TQRTICKET_VTA_QZOV2>();
    rpt::render(first->report());
    EXPECT_EQ(first->report().printerName, "TICKETS");
    // With the switch off, neither the wanted LASER nor the first printer, also LASER, is taken.
    settings["IMP_TICKET"] = "N";
    datos.PRINT2 = "LASER";
    auto second = filled<TQRTICKET_VTA_QZOV2>();
    rpt::render(second->report());
    EXPECT_EQ(second->report().printerName, "TICKETS");
    // Done before printers goes out of scope, so that later tests do not reach a destroyed object.
    rpt::setPrintOutlet(nullptr);
}

}  // namespace
