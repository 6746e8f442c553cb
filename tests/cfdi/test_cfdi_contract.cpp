/*
 * Checks which CFDI builder tCFDIFactory returns for a version text, how both builders fail when
 * the CFDI is not found, and the XML that TCOMP_INE builds from a map of values. The factory
 * returns an ICFDIPtr, so the tests tell the builders apart with dynamic_cast. The two factory
 * tests each open their own database copy, while the INE test needs no connection.
 */
#include "cfdi/rules/TCFDI_3_3.h"
#include "cfdi/rules/TCFDI_4_0.h"
#include "cfdi/rules/tCFDIFactory.h"
#include "core/base/TCON_DB.h"
#include "platform/base/AppError.h"
#include "support/TestDb.h"
#include "support/TestErrors.h"
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// last starts at -1, a value that shows whether SetPosition was ever called.
class NoProgress : public TCFDIProgress {
public:
    int Max() const override { return 100; }
    void SetPosition(int position) override { last = position; }
    int last = -1;
};

}  // namespace

TEST(CfdiFactory, OnlyTheExactVersionTextGivesTheFourZeroBuilder)
{
    TCON_DB conn(TestDb::freshCopy("cfdifactory"), TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    struct Case {
        const char* version;
        bool fourZero;
    };
    const Case cases[] = {{"4.0", true}, {"4.0 ", false}, {"4", false}, {"3.3", false}, {"", false}, {" 4.0", false}};
    for (const Case& c : cases) {
        for (bool fromSettings : {false, true}) {
            // The start value is the wrong answer for the cases that matter: "4.0" from settings
            // begins at m_CFDI_3_3 and must end at m_CFDI_4_0, while "3.3" passed as text begins
            // at m_CFDI_4_0 and must end at m_CFDI_3_3.
            TTypeCFDI kind = fromSettings ? TTypeCFDI::m_CFDI_3_3 : TTypeCFDI::m_CFDI_4_0;  // overwritten
            const ICFDIPtr cfdi = fromSettings
                                      ? tCFDIFactory::getVersionCFD(TMapString{{"VERSION_CFDI", c.version}}, conn, kind)
                                      : tCFDIFactory::getVersionCFD(QString(c.version), conn, kind);
            ASSERT_TRUE(cfdi) << c.version;
            EXPECT_EQ(dynamic_cast<TCFDI_4_0*>(cfdi.get()) != nullptr, c.fourZero) << '"' << c.version << '"';
            EXPECT_EQ(dynamic_cast<TCFDI_3_3*>(cfdi.get()) != nullptr, !c.fourZero) << '"' << c.version << '"';
            // Pins the numeric values as well: 1 for 4.0 and 0 for the fallback.
            EXPECT_EQ(static_cast<int>(kind), c.fourZero ? 1 : 0) << '"' << c.version << '"';
        }
    }

    TTypeCFDI kind = TTypeCFDI::m_CFDI_4_0;
    // The "4.0" sits under another key, so it must be ignored and the 3.3 builder chosen.
    const ICFDIPtr withoutKey = tCFDIFactory::getVersionCFD(TMapString{{"OTRA", "4.0"}}, conn, kind);
    EXPECT_TRUE(dynamic_cast<TCFDI_3_3*>(withoutKey.get()));
    EXPECT_EQ(kind, TTypeCFDI::m_CFDI_3_3);

    const auto fourZero = std::dynamic_pointer_cast<TCFDI_4_0>(tCFDIFactory::getVersionCFD("4.0", conn, kind));
    // The builder keeps the address of the caller's connection, so conn has to outlive it.
    EXPECT_EQ(fourZero->CON_DB, &conn);
    EXPECT_FALSE(fourZero->fDocumentoXML);  // nothing is read or built until an operation runs
    EXPECT_FALSE(fourZero->MONEDA);
}

// Both builders look the CFDI up before anything else; none pretends to have stamped, cancelled
// or asked.
TEST(CfdiFactory, BothBuildersLookTheCfdiUpInsteadOfAnsweringSuccess)
{
    TCON_DB conn(TestDb::freshCopy("cfdipending"), TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    // Left unset here because getVersionCFD fills it in before GENERARYTIMBRARFAC receives it.
    TTypeCFDI kind;
    NoProgress pb;
    const TWHERE where{{"SERIE", "A"}, {"FOLIO", "1"}, {"TIPO_DOC", "1"}, {"VAL_LAST_NOT", "0"}, {"CIA", "1"}};
    // Their traces go to the working folder.
    QTemporaryDir work;
    const QString previous = QDir::currentPath();
    // The working folder belongs to the whole process. The checks below are EXPECT, not ASSERT, so
    // a failed one still reaches the line that restores it.
    QDir::setCurrent(work.path());
    for (const char* version : {"3.3", "4.0"}) {
        SCOPED_TRACE(version);
        const ICFDIPtr cfdi = tCFDIFactory::getVersionCFD(QString(version), conn, kind);
        // Only the start of this message is fixed; the two messages below are compared in full.
        EXPECT_TRUE(errorOf([&] {
                        cfdi->GENERARYTIMBRARFAC({}, kind, where, pb, false, {}, nullptr);
                    }).startsWith("ERROR EN LA GENARACION DEL XML"));
        EXPECT_EQ(errorOf([&] { cfdi->CACELAR_CFDI(1, "U", "R", pb, "", "02", ""); }),
                  "No existe el folio el SAT para cancelar favor de verificar");
        EXPECT_EQ(errorOf([&] { cfdi->GET_STATUS_CFDI(1, "U"); }),
                  "No existe el folio el SAT para obtener estatus favor de verificar");
    }
    // Still -1 after both versions: the failure came before any progress was reported.
    EXPECT_EQ(pb.last, -1);
    QDir::setCurrent(previous);
}

TEST(CompIne, ValuesGoIntoTheIneElementItsEntityAndAccounting)
{
    TCOMP_INE ine;
    ine.INI_XML_INE(77);
    EXPECT_EQ(ine.FOLIO_SAL, 77);
    // The values spread over three levels: TipoProceso to the root, CveEnditad to Entidad as
    // ClaveEntidad, IdContabilidad to Contabilidad. The empty IdContabilidadINE yields no
    // attribute at all.
    ine.SET_VALUES({{"TipoProceso", "Ordinario"},
                    {"Version", "1.1"},
                    {"TipoComite", "Ejecutivo Nacional"},
                    {"IdContabilidadINE", ""},
                    {"CveEnditad", "AGU"},
                    {"Ambito", "Local"},
                    {"IdContabilidad", "123"}});
    EXPECT_EQ(ine.XML_INE.XML().toStdString(),
              "<ine:INE xmlns:ine=\"http://www.sat.gob.mx/ine\" TipoProceso=\"Ordinario\" Version=\"1.1\" "
              "TipoComite=\"Ejecutivo Nacional\"><Entidad xmlns=\"http://www.sat.gob.mx/ine\" ClaveEntidad=\"AGU\" "
              "Ambito=\"Local\"><Contabilidad IdContabilidad=\"123\"/></Entidad></ine:INE>");

    TCOMP_INE bad;
    bad.INI_XML_INE(1);
    // "12a" starts with digits but is not a whole number, and it must be refused rather than cut
    // to 12.
    EXPECT_THROW(bad.SET_VALUES({{"IdContabilidad", "12a"}}), AppError);
}
