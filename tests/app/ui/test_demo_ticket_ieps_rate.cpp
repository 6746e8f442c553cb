/*
 * Runs the same pair of tickets through one invoicing screen in five combinations of grouping,
 * IEPS apart and CFDI version. Each turn puts the wrong rate back on the product, sells the
 * tickets and loads them. With the IEPS apart it expects a refusal, corrects the product and
 * presses the same button again on the list still loaded. The stored invoice is then compared with
 * the tickets' money, and its XML is built directly by the version's generator.
 */
#include "DemoDay.h"
#include "DemoRoad.h"
#include "cfdi/rules/TCFDI_3_3.h"
#include "cfdi/rules/TCFDI_4_0.h"
#include "cfdi/ui/TFAC_ELEC_MONITOR_PROC.h"
#include "core/base/TCON_DB.h"
#include "core/base/TUTILS_DB.h"
#include "einvoice_admin/ui/TFFAC_TICKETS.h"
#include "support/CfdiChecker.h"
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>

using namespace demo_road;

namespace {

// The SQL below writes the soap's barcode out as a literal, so a change here must be made there
// too.
const QString kSoap = "7501000000081", kCola = "7501000000067";

}  // namespace

// Soap stored at an IEPS of 304 % (a 30.4 mistyped, as a download may bring it) is sold in the
// day's tickets. Their invoice on "FACTURAS CON TICKETS", "GLOBAL" and with "DESGLOSAR IEPS", is
// refused before it takes a folio, naming the soap, the tickets and what mends it; once the soap
// is corrected to 30.4 % the same invoice is stored, its tickets' soap at 30.4 % (their totals and
// VAT as they charged them) and its CFDI as the SAT takes it. Grouped or not, CFDI 4.0 and 3.3.
// With the IEPS in the price the tickets are invoiced as they were.
TEST(DemoTicketIepsRate, TheDaysInvoiceTakesTheCorrectedRateOrSaysWhatMendsIt)
{
    DemoSession demo;
    ASSERT_TRUE(demo.dmod->LOGUEADO) << demo.messages.join('|').toStdString();
    const auto said = [&demo] { return demo.messages.join('|').toStdString(); };
    const QString shared = demo.dir.filePath("compartidos") + "/";
    QDir().mkpath(shared);
    const auto exec = [&](const QString& sql) { execCommitted(demo.database(), sql); };
    demo_day::Day day(demo);
    auto* s = screen<TFFAC_TICKETS>(*demo.main, "TFFAC_TICKETS");
    ASSERT_NE(s, nullptr) << said();

    const QString version = demo.dmod->PARAMS.value("VERSION_CFDI");
    const struct {
        bool grouped, iepsApart;
        QString version;
    } cases[] = {{false, true, "4.0"}, {true, true, "4.0"}, {true, true, "3.3"}, {false, true, "3.3"},
                 {false, false, "4.0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("grouped %1, IEPS apart %2, CFDI %3").arg(c.grouped).arg(c.iepsApart).arg(c.version)
                         .toStdString());
        demo.dmod->PARAMS["VERSION_CFDI"] = c.version;
        // Needed in each turn, since a turn with the IEPS apart leaves the product at 30.4.
        exec("UPDATE MATERIA SET IEPS='1', PORC_IEPS=304 WHERE CB='7501000000081'");
        QList<int> tickets;
        double charged = 0;
        try {
            for (const QStringList& goods : {QStringList{kSoap, kCola}, QStringList{kSoap, kSoap}}) {
                tickets << day.ticket(day.enter(goods), {{0, "EFECTIVO"}});
                charged += demo.number("SELECT TOTAL FROM VENTA WHERE TIPO_DOC=2 AND FOLIO=:F", {{"F", tickets.last()}});
            }
        } catch (const std::exception& e) {
            FAIL() << errorText(e).toStdString();
        }
        s->pctickets->setCurrentIndex(1);
        for (const int ticket : tickets) {
            s->EdTICKET->setText(QString::number(ticket));
            s->BADDTICKET->click();
        }
        // The screen is reused, so a count of exactly 2 also shows that the turn before left no
        // tickets in the list.
        ASSERT_EQ(s->LBtickets->count(), 2) << said();
        s->CHBGLOBAL->setChecked(true);
        s->CHk->setChecked(c.grouped);
        s->ChBdesglosarIEPS->setChecked(c.iepsApart);
        s->CBCLI->setCurrentIndex(s->CBCLI->findText("PUBLICO EN GENERAL", Qt::MatchStartsWith));
        s->VALIDATE_CHANGE_CUSTOMER();
        const QString invoices = "SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=1";
        const double before = demo.number(invoices);
        // Reads the last invoice folio taken without advancing it: two readings around the refusal
        // must agree, and the invoice stored later must get this value plus one.
        const auto counter = [&] {
            auto conn = demo.dmod->newConnection();
            return TUTILS_DB::GET_FOLIO_FAC(1, 0, *conn);
        };
        const int taken = counter();

        // Without the IEPS apart nothing is refused and the product is not corrected, so that turn
        // invoices with the soap still at 304.
        if (c.iepsApart) {
            // Set up before the click, because a modal dialog would hold the click until it is
            // answered.
            answerGlobalInformation();
            demo.messages.clear();
            s->BBGEN->click();
            const QString refusal = QString("Error: EL SAT NO TIENE EN SU CATALOGO c_TasaOCuota EL IEPS DE JABON DE "
                                            "TOCADOR 150 G (7501000000081) AL 304 % EN LOS TICKETS %1, %2. EL IEPS "
                                            "POR TASA SOLO PUEDE SER 0, 3, 6, 7, 8, 9, 25, 26.5, 30, 30.4, 50, 53 O "
                                            "160 %: CORRIJA EL % IEPS DEL PRODUCTO Y LOS TICKETS SE FACTURARAN CON "
                                            "EL CORREGIDO, O FACTURELOS SIN DESGLOSAR IEPS")
                                        .arg(tickets[0])
                                        .arg(tickets[1]);
            EXPECT_TRUE(demo.messages.join('|').contains(refusal)) << said();
            EXPECT_EQ(demo.number(invoices), before) << said();
            EXPECT_EQ(counter(), taken) << "no folio taken";
            // The second attempt adds no tickets, so the refusal must leave both in the list.
            ASSERT_EQ(s->LBtickets->count(), 2) << said();
            // Only the product changes; the ticket lines already stored stay at 304, which the
            // counts at the end of the turn rely on.
            exec("UPDATE MATERIA SET PORC_IEPS=30.4 WHERE CB='7501000000081'");
        }
        answerGlobalInformation();
        whenModal<TFAC_ELEC_MONITOR_PROC>([](TFAC_ELEC_MONITOR_PROC* monitor) { monitor->reject(); });
        demo.messages.clear();
        s->BBGEN->click();
        // Matches one whole message, trailing space included, unlike the search for the refusal
        // inside the joined text.
        ASSERT_TRUE(demo.messages.contains("Proceso terminado ")) << said();
        ASSERT_EQ(demo.number(invoices), before + 1);
        const int folio = s->LFOL->text().toInt();
        EXPECT_EQ(folio, taken + 1);
        const QVariantMap invoice{{"F", folio}};
        // An invoice that is not grouped also has a listing line priced 0.001. For tickets adding
        // up to 100.00 it must store 100.001, and the tolerance of 0.0005 rejects a plain 100.00;
        // a grouped one must store 100.00.
        EXPECT_NEAR(demo.number("SELECT TOTAL FROM VENTA WHERE TIPO_DOC=1 AND SERIE='A' AND FOLIO=:F", invoice),
                    charged + (c.grouped ? 0 : 0.001), 0.0005);

        TCON_DB conn(demo.database(), DbSchema::USER_LINE, "password=masterkey");
        const TWHERE job{{"CIA", "1"}, {"TIPO_DOC", "1"},     {"SERIE", "A"},     {"FOLIO", QString::number(folio)},
                         {"VAL_LAST_NOT", "0"}, {"CLAVE", "1"}, {"ID_CLAVE", "ALM1"}};
        const TMapString params{{"PATH_COMPARTIDOS", shared}}, vars{{"FOL_CFDI_ASSIG", QString::number(folio)}};
        const QByteArray xml =
            c.version == "4.0"
                ? TCFDI_4_0(conn).GENERAR_CFD(params, TTypeCFDI::m_CFDI_4_0, job, vars, nullptr).XML()
                : TCFDI_3_3(conn).GENERAR_CFD(params, TTypeCFDI::m_CFDI_3_3, job, vars, nullptr).XML();
        // The XML is all the test needs from the generator, so whatever it wrote on this
        // connection is undone.
        TCON_DB::ROLLBACK(&conn);
        EXPECT_TRUE(cfdichecker::passes(xml));
        // The CFDI gives the rate as a fraction with six decimals: 30.4 / 100 is 0.304000, while
        // an uncorrected 304 would appear as 3.040000. The comparison works both ways, so with the
        // IEPS in the price the row must be absent.
        EXPECT_EQ(xml.contains("Impuesto=\"003\" TipoFactor=\"Tasa\" TasaOCuota=\"0.304000\""), c.iepsApart)
            << xml.toStdString();
        EXPECT_FALSE(xml.contains("3.040000")) << xml.toStdString();
        // The tickets keep what they charged; the invoice's soap lines carry 30.4 % when apart.
        EXPECT_EQ(demo.number("SELECT COUNT(*) FROM FAC_DET WHERE TIPO_DOC=2 AND PORC_IEPS=304 AND FOLIO IN (:A,:B)",
                              {{"A", tickets[0]}, {"B", tickets[1]}}),
                  2);
        // Grouped lines go under the general product's code, so only an invoice that is not
        // grouped can be searched by the soap's barcode. It has one soap line per ticket, the
        // second ticket's two soaps being a single line: at 30.4 when apart, otherwise at the
        // tickets' 304.
        if (!c.grouped) {
            EXPECT_EQ(demo.number("SELECT COUNT(*) FROM FAC_DET WHERE TIPO_DOC=1 AND SERIE='A' AND FOLIO=:F AND "
                                  "CB='7501000000081' AND PORC_IEPS=:P",
                                  {{"F", folio}, {"P", c.iepsApart ? 30.4 : 304}}),
                      2);
        }
    }
    exec("UPDATE MATERIA SET IEPS='0', PORC_IEPS=0 WHERE CB='7501000000081'");
    demo.dmod->PARAMS["VERSION_CFDI"] = version;
    s->parentWidget()->close();
}
