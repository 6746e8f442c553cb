/*
 * Sells goods on credit through the direct sale screen with tax withholding switched on, and
 * checks that the screen, the database and the CFDI agree on the amounts withheld. Each test sets
 * prices, scans barcodes, ticks the retention boxes, notes the totals shown and saves with F12. It
 * then finds the saved invoice by series and folio and builds its XML once per CFDI version. A
 * parser walks that XML, checks each retention's base against its concept and returns the sums per
 * tax, which the tests compare with the noted totals.
 */
#include "DemoCfdiDocuments.h"
#include "cfdi/rules/TCFDI_3_3.h"
#include "cfdi/rules/TCFDI_4_0.h"
#include "support/CfdiChecker.h"
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <cmath>
#include <pugixml.hpp>
#include <random>

using demo_cfdi::DemoCfdiDocuments;
using demo_road::screen;

namespace {

// Barcodes of the demo goods, used both as what is scanned into the sale and as the CB key when a
// price is changed.
const QString kMilk = "7501000000012", kOil = "7501000000043", kBiscuits = "7501000000050", kCola = "7501000000067";

// Looks at direct children alone and compares the name after the last colon, so "cfdi:Concepto" is
// found as "Concepto" whatever the prefix. Matches come back in document order, and a null node
// gives an empty list.
QList<pugi::xml_node> children(const pugi::xml_node& node, const QString& name)
{
    QList<pugi::xml_node> found;
    for (pugi::xml_node e : node.children())
        if (QString(e.name()).section(':', -1) == name)
            found << e;
    return found;
}
// With no match, value(0) yields a null node. Lookups can therefore be chained through an absent
// element, such as a concept without Retenciones, and end in an empty list.
pugi::xml_node child(const pugi::xml_node& node, const QString& name) { return children(node, name).value(0); }
// An absent attribute reads as 0.
double number(const pugi::xml_node& node, const char* attribute) { return node.attribute(attribute).as_double(); }

// What a CFDI withholds: per concept, its retentions each on the concept's own base (the ISR on its
// Importe less its Descuento, the VAT on the Base of its transferred VAT); the document's, their
// sums per tax.
struct Withheld {
    double isr = 0, vat = 0;
    // Counts concepts, not retentions: a concept withholding both ISR and VAT adds one.
    int conceptsWithholding = 0;
};
// The checks inside are non-fatal, so a wrong base is reported and the sums are still returned.
// The nodes are handles into the local document, which is why the result holds plain numbers
// alone.
Withheld withheldOf(const QByteArray& xml)
{
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_buffer(xml.constData(), size_t(xml.size())));
    const pugi::xml_node comprobante = doc.document_element();
    Withheld w;
    for (const pugi::xml_node& concepto : children(child(comprobante, "Conceptos"), "Concepto")) {
        const QString name = concepto.attribute("Descripcion").value();
        const pugi::xml_node impuestos = child(concepto, "Impuestos");
        // Stays at -1 when the concept transfers no VAT (tax 002), so a VAT retention on such a
        // concept fails the comparison of bases below.
        double vatBase = -1;
        for (const pugi::xml_node& t : children(child(impuestos, "Traslados"), "Traslado"))
            if (QString(t.attribute("Impuesto").value()) == "002")
                vatBase = number(t, "Base");
        const QList<pugi::xml_node> retenciones = children(child(impuestos, "Retenciones"), "Retencion");
        w.conceptsWithholding += retenciones.isEmpty() ? 0 : 1;
        for (const pugi::xml_node& r : retenciones) {
            const QString tax = r.attribute("Impuesto").value();
            const double base = number(r, "Base");
            if (tax == "001") {
                // Half a cent absorbs floating-point noise, while a base one cent off still fails.
                EXPECT_NEAR(base, number(concepto, "Importe") - number(concepto, "Descuento"), 0.005)
                    << name.toStdString() << ": the ISR on the concept's amount less its discount";
                w.isr += number(r, "Importe");
            } else {
                // 001 is the SAT's code for ISR and 002 its code for VAT, so any other code is
                // reported here.
                EXPECT_EQ(tax, "002");
                EXPECT_NEAR(base, vatBase, 0.005) << name.toStdString() << ": the VAT on its transferred VAT's base";
                w.vat += number(r, "Importe");
            }
        }
    }
    // These are the retentions of the Impuestos directly under the root. The lookup does not
    // descend, so those of the concepts are not mixed in. By now w holds the finished sums they
    // are compared with.
    for (const pugi::xml_node& r : children(child(child(comprobante, "Impuestos"), "Retenciones"), "Retencion")) {
        const QString tax = r.attribute("Impuesto").value();
        EXPECT_NEAR(number(r, "Importe"), tax == "001" ? w.isr : w.vat, 0.005) << tax.toStdString();
    }
    return w;
}

// Adds repricing of the goods and a way to get a saved invoice's XML straight from the rule
// classes, so that one invoice can be checked in both CFDI versions.
class DemoRetentions : public DemoCfdiDocuments {
protected:
    void scan(TFVENTASGRAL& s, const QStringList& barcodes)
    {
        for (const QString& cb : barcodes) {
            QTest::keyClicks(s.ED_COD_BAR, cb);
            QTest::keyClick(s.ED_COD_BAR, Qt::Key_Return);
        }
    }
    // Writes the same amount to the three price columns, so the price sold at does not depend on
    // which of them the sale reads. A negative IEPS percentage, the default, leaves the article's
    // IEPS as it is; zero or more also sets its IEPS flag to '1'.
    void price(const QString& cb, double price, double iepsPercent = -1)
    {
        exec("UPDATE MATERIA SET P_V_MOST=:P, P_V_CRED=:P, P_V_ESP=:P WHERE CB=:CB", {{"P", price}, {"CB", cb}});
        if (iepsPercent >= 0)
            exec("UPDATE MATERIA SET IEPS='1', PORC_IEPS=:I WHERE CB=:CB", {{"I", iepsPercent}, {"CB", cb}});
    }
    // The CFDI of invoice serie-folio of customer 2 as its stamping builds it, of the version.
    QByteArray built(const QString& serie, int folio, const QString& version)
    {
        auto conn = demo.dmod->newConnection();
        const TWHERE job{{"CIA", "1"},           {"TIPO_DOC", "1"},  {"SERIE", serie}, {"FOLIO", QString::number(folio)},
                         {"VAL_LAST_NOT", "0"},  {"CLAVE", "2"},     {"ID_CLAVE", "ALM1"}};
        const TMapString params{{"PATH_COMPARTIDOS", demo.dir.filePath("compartidos") + "/"}},
            vars{{"FOL_CFDI_ASSIG", QString::number(folio)}};
        const QByteArray xml =
            version == "4.0"
                ? TCFDI_4_0(*conn).GENERAR_CFD(params, TTypeCFDI::m_CFDI_4_0, job, vars, nullptr).XML()
                : TCFDI_3_3(*conn).GENERAR_CFD(params, TTypeCFDI::m_CFDI_3_3, job, vars, nullptr).XML();
        // Undoes what the build left uncommitted on its own connection, so the other version is
        // built from the same stored invoice. The XML has been copied out by then.
        TCON_DB::ROLLBACK(conn.get());
        return xml;
    }
    // The column is spliced into the SQL as text, so an expression such as COUNT(*) works as well
    // as a column name.
    double stored(const QString& column, const QString& serie, int folio)
    {
        return demo.number("SELECT " + column + " FROM VENTA WHERE TIPO_DOC=1 AND SERIE=:S AND FOLIO=:F",
                           {{"S", serie}, {"F", folio}});
    }
};

}  // namespace

// A credit invoice to customer 2 withholding ISR at 10 % and VAT ("APLICAR IMPUESTOS RETENIDOS")
// of two colas (34.48) and biscuits of 56.00 at an IEPS of 30.4 % in their price (48.28): each
// concept withholds on its own amount (the colas 3.45 and 3.68 on 34.48, the biscuits 4.83 and
// 5.15 on 48.28), the document 8.28 and 8.83, as the screen showed them, and the invoice stores
// the CFDI's Total. CFDI 4.0 and 3.3, each as the SAT takes it.
TEST_F(DemoRetentions, EachConceptWithholdsOnItsOwnAmount)
{
    price(kBiscuits, 56, 30.4);
    auto* s = screen<TFVENTADIRECTA>(*demo.main, "TFVENTADIRECTA");
    ASSERT_NE(s, nullptr) << said().toStdString();
    demo_road::toCustomer2OnCredit(*s);
    s->RB_FACTURA->setChecked(true);
    demo_road::sell(*s, {kCola, kCola, kBiscuits});
    // The screen keeps one line per scan, so the two colas are two lines here. The saved invoice
    // has them as a single line of 34.48, hence two concepts further down.
    ASSERT_EQ(s->detailLines()->recordCount(), 3) << said().toStdString();
    // Ticking this one box is expected to tick both the ISR and the VAT retention boxes.
    s->CHBIMPUESTOSRET->click();
    ASSERT_TRUE(s->CHBISR->isChecked() && s->CHBIVARET->isChecked());
    EXPECT_EQ(s->STTOTISR->text(), "8.28");
    EXPECT_EQ(s->STIVARETTOT->text(), "8.83");
    // The amounts before VAT are 34.48 + 48.28 = 82.76. VAT at 16 % adds 5.52 + 7.72, giving
    // 96.00, and withholding 8.28 + 8.83 = 17.11 leaves 78.89.
    EXPECT_DOUBLE_EQ(s->totals.total, 78.89);
    const QString invoices = "SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=1";
    const double before = demo.number(invoices);
    QTest::keyClick(s->ED_COD_BAR, Qt::Key_F12);
    // Proves that F12 saved a new invoice; otherwise last(1) could return an earlier one and the
    // checks below would read the wrong document.
    ASSERT_EQ(demo.number(invoices), before + 1) << said().toStdString();
    const auto [serie, folio] = last(1);
    EXPECT_DOUBLE_EQ(stored("TOTAL", serie, folio), 78.89);

    // CTRL ties each tax row to its product line, and TIPO_IMP=2 picks the retentions. The
    // ordering puts ISR before IVA within each line, which the expected list relies on.
    const QString rows = "SELECT D.NOMBRE, I.ID_IMP, I.BASE, I.IMPORTE FROM IMPUESTOS I JOIN FAC_DET D ON "
                         "D.TIPO_DOC=I.TIPO_DOC AND D.SERIE=I.SERIE AND D.FOLIO=I.FOLIO AND D.CTRL=I.CTRL "
                         "WHERE I.TIPO_DOC=1 AND I.SERIE=:S AND I.FOLIO=:F AND I.TIPO_IMP=2 ORDER BY I.CTRL, I.ID_IMP";
    QStringList found;
    auto conn = demo.dmod->newConnection();
    db::Query q;
    conn->SET_PROPERTIES(q);
    q.setSQL(rows);
    q.bind("S", serie).bind("F", folio);
    for (q.open(); !q.eof(); q.next())
        found << QString("%1 %2 %3 %4")
                     .arg(q.field(0).asString().trimmed(), q.field(1).asString().trimmed())
                     .arg(q.field(2).asDouble())
                     .arg(q.field(3).asDouble());
    q.close();
    EXPECT_EQ(found, (QStringList{"REFRESCO COLA 600 ML ISR 34.48 3.45", "REFRESCO COLA 600 ML IVA 34.48 3.68",
                                  "GALLETAS SURTIDAS 500 G ISR 48.28 4.83", "GALLETAS SURTIDAS 500 G IVA 48.28 5.15"}));

    for (const QString version : {"4.0", "3.3"}) {
        SCOPED_TRACE("CFDI " + version.toStdString());
        const QByteArray xml = built(serie, folio, version);
        EXPECT_TRUE(cfdichecker::passes(xml));
        const Withheld w = withheldOf(xml);
        EXPECT_EQ(w.conceptsWithholding, 2);
        // Both figures are sums of two-decimal amounts, so the tolerance covers floating-point
        // error alone and a cent of difference fails.
        EXPECT_NEAR(w.isr, 8.28, 1e-9);
        EXPECT_NEAR(w.vat, 8.83, 1e-9);
        EXPECT_TRUE(xml.contains("TotalImpuestosRetenidos=\"17.11\"")) << xml.toStdString();
        // The leading space keeps the search from matching the end of SubTotal.
        EXPECT_TRUE(xml.contains(" Total=\"78.89\"")) << xml.toStdString();
    }
    s->parentWidget()->close();
}

// Seeded: credit invoices to customer 2 of milk (VAT 0 %), oil, colas and biscuits at an IEPS the
// SAT lists, at random prices and quantities, some with a discount (shown or not), the IEPS apart
// or in the price, withholding ISR at 10 % or 1.25 %, with or without the VAT. What the screen
// shows withheld is what is stored and what each CFDI (4.0 and 3.3) withholds: each concept on its
// own base, the document the sum of its concepts', every figure as the SAT takes it.
TEST_F(DemoRetentions, SeededInvoicesWithholdWhatTheirConceptsWithhold)
{
    // The fixed seed makes a failing round repeatable. Each choice draws from this one generator,
    // so adding, removing or reordering a pick changes all the draws after it.
    std::mt19937 random(168004);
    const QList<double> iepsRates{8, 30.4, 53, 160, 26.5, 25};
    const QStringList goods{kMilk, kOil, kCola, kBiscuits};
    // One window serves all the rounds, so each round sets every option explicitly, on or off,
    // rather than counting on defaults.
    auto* s = screen<TFVENTADIRECTA>(*demo.main, "TFVENTADIRECTA");
    ASSERT_NE(s, nullptr) << said().toStdString();
    for (int round = 0; round < 10; ++round) {
        // Gives 0 to n - 1, so 5 + pick(9000) / 100.0 ranges from 5.00 to 94.99.
        const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
        const double ieps = iepsRates[pick(iepsRates.size())];
        price(kBiscuits, 5 + pick(9000) / 100.0, ieps);
        price(kCola, 5 + pick(9000) / 100.0);
        price(kOil, 5 + pick(9000) / 100.0);
        QStringList sold;
        // One to five scans, in which the same article may come up more than once. Milk keeps its
        // catalogue price, as it is not repriced above.
        for (int n = 1 + pick(5); n > 0; --n)
            sold << goods[pick(goods.size())];
        const bool iepsApart = pick(2) == 1, shownDiscount = pick(2) == 1, vat = pick(2) == 1;
        const QString isr = pick(2) == 1 ? "10" : "1.25";
        SCOPED_TRACE(QString("round %1: %2, IEPS %3 %4, ISR %5, VAT %6, discount shown %7")
                         .arg(round)
                         .arg(sold.join(' '))
                         .arg(ieps)
                         .arg(iepsApart ? "apart" : "in the price", isr)
                         .arg(vat)
                         .arg(shownDiscount)
                         .toStdString());

        demo_road::toCustomer2OnCredit(*s);
        s->RB_FACTURA->setChecked(true);
        s->ChBdesglosarIEPS->setChecked(iepsApart);
        s->CHB_FAC_DESC->setChecked(shownDiscount);
        demo_road::sell(*s, sold);
        ASSERT_EQ(s->detailLines()->recordCount(), sold.size()) << said().toStdString();
        // About half the rounds discount one line, the one with the lowest ID_CAJA, by 1 to 30 %.
        // At 15 %, a price of 20.00 gets a unit discount of 3.00.
        if (pick(2) == 1)
            exec("UPDATE SAL_PROD SET IMPORTE_DESC_UNI=PRECIOV*:P/100, PORC_DESC_UNI=:P WHERE FOLIO=:F AND "
                 "ID_CAJA=(SELECT MIN(ID_CAJA) FROM SAL_PROD WHERE FOLIO=:F)",
                 {{"P", 1 + pick(30)}, {"F", s->get_folio_salida()}});
        s->ED_PORC_ISR->setText(isr);
        s->CHBIMPUESTOSRET->setChecked(true);
        s->CHBISR->setChecked(true);
        // Set after the general retention box, because ticking that one can tick the VAT box too;
        // set earlier, a round without VAT could end up withholding it.
        s->CHBIVARET->setChecked(vat);
        // The discount was written straight to the table and not through the screen, so the totals
        // are read only after this call.
        s->GLOBAL(s->get_folio_salida(), s->selectedCustomer());
        // Noted before F12, since the same window then goes on to the next sale.
        const double shownIsr = s->totals.isrAmount, shownVat = s->totals.retainedVatAmount;
        const double total = s->totals.total;
        QTest::keyClick(s->ED_COD_BAR, Qt::Key_F12);
        const auto [serie, folio] = last(1);
        ASSERT_EQ(stored("COUNT(*)", serie, folio), 1) << said().toStdString();
        EXPECT_NEAR(stored("TOTAL", serie, folio), total, 1e-9);

        for (const QString version : {"4.0", "3.3"}) {
            SCOPED_TRACE("CFDI " + version.toStdString());
            const QByteArray xml = built(serie, folio, version);
            EXPECT_TRUE(cfdichecker::passes(xml));
            const Withheld w = withheldOf(xml);
            EXPECT_NEAR(w.isr, shownIsr, 1e-9) << xml.toStdString();
            EXPECT_NEAR(w.vat, shownVat, 1e-9) << xml.toStdString();
            // Two fixed decimals keep trailing zeros, so a total of 78.9 is looked for as 78.90.
            EXPECT_TRUE(xml.contains(QString(" Total=\"%1\"").arg(total, 0, 'f', 2).toUtf8())) << xml.toStdString();
        }
    }
    s->parentWidget()->close();
}
