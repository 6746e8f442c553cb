#include "DemoCfdiDocuments.h"
#include "core/base/TUTILS_DB.h"
#include "core/ui/grid/EditGridModel.h"
#include <QLabel>
#include <QListWidget>

using demo_cfdi::DemoCfdiDocuments;
using demo_cfdi::kUuid;
using demo_road::screen;

namespace {

class DemoCfdiSeries : public DemoCfdiDocuments {};

}  // namespace

// Two documents saved one after the other from one window of each CFDI document screen: both
// are numbered by the screen's counter, one after the other, and both are stored (the sale, its
// related CFDI, the stamped CFDI), handed to the monitor and sent by the screen's series, never
// by the ticket's "0".
TEST_F(DemoCfdiSeries, EveryDocumentOfAWindowKeepsTheScreensSeries)
{
    const struct {
        const char* menuItem;
        int tipoDoc;
        const char *counter, *serie;
        bool related, monitored;
    } screens[] = {
        {"TFNOTA_CREDITO_CFDI", 3, "Z", "NC", true, true}, {"TFNOTA_CARGO_CFDI", 7, "S", "NCA", true, true},
        {"TFANTICIPOS_CFDI", 4, "A", "AN", false, false},  {"TFPAGOS_CFDI_2", 10, "X", "P", false, true},
        {"TFTRASLADOS", 6, "P", "T", false, false},
    };
    const double paid[] = {300, 200};  // of A-30, by each payment document
    for (const auto& d : screens) {
        SCOPED_TRACE(d.menuItem);
        const int before = [&] {
            auto conn = demo.dmod->newConnection();
            return TUTILS_DB::GET_FOLIO(d.counter, 0, *conn);
        }();
        jobs.clear();
        auto* s = screen<TFVENTASGRAL>(*demo.main, d.menuItem);
        ASSERT_NE(s, nullptr) << said().toStdString();
        for (int n = 0; n < 2; ++n) {
            SCOPED_TRACE(n + 1);
            start(*s);
            if (d.related)
                relate(*s);
            aLine(*s);
            ASSERT_EQ(s->detailLines()->recordCount(), 1) << said().toStdString();
            if (auto* payment = qobject_cast<TFPAGOS_CFDI_2*>(s)) {
                payA30(paid[n]);
                addPayment(*payment, paid[n]);
                ASSERT_EQ(payment->LisTctrl->count(), 1) << said().toStdString();
            }
            EXPECT_EQ(s->LSERIE->text(), d.serie);
            QTest::keyClick(s->ED_COD_BAR, Qt::Key_F12);
            ASSERT_EQ(demo.number("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=:TD", {{"TD", d.tipoDoc}}), n + 1)
                << said().toStdString();
            EXPECT_EQ(s->LFOLIO->text(), QString::number(before + n + 2));  // ready for the next one
        }
        const QVariantMap kind{{"TD", d.tipoDoc}};
        const QString numbered = QString("%1-%2|%1-%3").arg(d.serie).arg(before + 1).arg(before + 2);
        const QString stored = readCommitted(demo.database(),
                                             "SELECT LIST(TRIM(SERIE)||'-'||FOLIO, '|') FROM (SELECT SERIE, FOLIO "
                                             "FROM VENTA WHERE TIPO_DOC=:TD ORDER BY FOLIO)",
                                             kind)
                                   .toString();
        EXPECT_EQ(stored, numbered);
        if (d.related) {
            EXPECT_EQ(readCommitted(demo.database(),
                                    "SELECT LIST(TRIM(SERIE)||'-'||FOLIO, '|') FROM (SELECT SERIE, FOLIO FROM "
                                    "FAC_ELEC_CFDI_REL WHERE TIPO_DOC=:TD ORDER BY FOLIO)",
                                    kind)
                          .toString(),
                      numbered);
        }
        if (d.monitored) {
            ASSERT_EQ(jobs.size(), 2);
            EXPECT_EQ(QString("%1-%2|%3-%4").arg(jobs[0].serie).arg(jobs[0].folio).arg(jobs[1].serie).arg(jobs[1].folio),
                      numbered);
        }
        // Each document as stored, built and stamped: it goes, and is kept, by the screen's series.
        for (const QString& document : stored.split('|')) {
            const QString serie = document.section('-', 0, -2);
            const int folio = document.section('-', -1).toInt();
            const QByteArray xml = stamped(d.tipoDoc, serie, folio);
            EXPECT_TRUE(xml.contains(QString(" Serie=\"%1\" Folio=\"%2\" ").arg(d.serie).arg(folio).toUtf8()))
                << xml.toStdString();
            EXPECT_EQ(demo.number("SELECT COUNT(*) FROM FAC_ELEC_DATOS WHERE TIPO_CFDI=:TD AND SERIE_CFDI=:S AND "
                                  "FOLIO_CFDI=:F",
                                  {{"TD", d.tipoDoc}, {"S", d.serie}, {"F", folio}}),
                      1);
        }
        EXPECT_EQ(demo.number("SELECT COUNT(*) FROM FAC_ELEC_DATOS WHERE TRIM(SERIE_CFDI)='0'"), 0);
        s->parentWidget()->close();
    }
}
