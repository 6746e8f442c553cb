#include "DemoCfdiDocuments.h"
#include "core/ui/grid/EditGridModel.h"
#include "support/CfdiChecker.h"

using demo_cfdi::DemoCfdiDocuments;
using demo_cfdi::kUuid;
using demo_road::screen;

namespace {

class DemoCfdiRelated : public DemoCfdiDocuments {};

}  // namespace

// A credit note and a charge note to customer 2, each saved with nothing related and saved
// relating invoice A-30, built as CFDI 4.0 and 3.3: relating nothing, it goes without
// CfdiRelacionados (its relation type alone is no node the SAT's schemas take); relating A-30,
// the node holds its relation type and A-30's UUID. Each is a CFDI the SAT takes.
TEST_F(DemoCfdiRelated, ANoteRelatingNothingGoesWithoutCfdiRelacionados)
{
    const struct {
        const char* menuItem;
        int tipoDoc;
        const char* relation;
    } notes[] = {{"TFNOTA_CREDITO_CFDI", 3, "01"}, {"TFNOTA_CARGO_CFDI", 7, "02"}};
    for (const auto& d : notes) {
        auto* s = screen<TFVENTASGRAL>(*demo.main, d.menuItem);
        ASSERT_NE(s, nullptr) << said().toStdString();
        for (const QString version : {"4.0", "3.3"}) {
            for (const bool related : {false, true}) {
                SCOPED_TRACE(QString("%1, CFDI %2, %3").arg(d.menuItem, version, related ? "related" : "alone")
                                 .toStdString());
                start(*s);
                // A related row left without its UUID goes nowhere: only the UUID is related.
                if (related) {
                    relate(*s);
                    exec("INSERT INTO FAC_ELEC_CFDI_REL (FOL_SAL, UUID_REL) VALUES (:F, '')",
                         {{"F", s->get_folio_salida()}});
                }
                QTest::keyClicks(s->ED_COD_BAR, "7501000000067");
                QTest::keyClick(s->ED_COD_BAR, Qt::Key_Return);
                ASSERT_EQ(s->detailLines()->recordCount(), 1) << said().toStdString();
                ASSERT_EQ(s->EDRELCFDI->text(), d.relation);
                if (version == "3.3" && d.tipoDoc == 3)
                    s->EDID_USOCFDI->setText("G02");  // CFDI 3.3 has no use S01
                const int before = last(d.tipoDoc).second;
                QTest::keyClick(s->ED_COD_BAR, Qt::Key_F12);
                const auto [saved, folio] = last(d.tipoDoc);
                ASSERT_EQ(folio, before + 1) << said().toStdString();
                const QByteArray xml = stamped(d.tipoDoc, saved, folio, version);
                const QString node = QString("<CfdiRelacionados TipoRelacion=\"%1\"><CfdiRelacionado UUID=\"%2\"/>"
                                             "</CfdiRelacionados>")
                                         .arg(d.relation, kUuid);
                const QString unprefixed = QString::fromUtf8(xml).remove("cfdi:");
                EXPECT_EQ(unprefixed.contains(related ? node : QString("CfdiRelacionados")), related)
                    << xml.toStdString();
                EXPECT_TRUE(xml.contains(QString(" Version=\"%1\"").arg(version).toUtf8())) << xml.toStdString();
                EXPECT_TRUE(cfdichecker::passes(xml));
            }
        }
        s->parentWidget()->close();
    }
}
