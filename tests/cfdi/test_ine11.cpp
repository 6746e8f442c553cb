#include "cfdi/records/TCOMP_INE.h"
#include "cfdi/records/ine11.h"
#include "platform/base/AppError.h"
#include <gtest/gtest.h>

using namespace ine11;

namespace {

const char kOpen[] = "<ine:INE xmlns:ine=\"http://www.sat.gob.mx/ine\"";

}  // namespace

TEST(Ine11, ValuesOfTheEntryScreenInTheirOrder)
{
    const struct {
        const char* name;
        TMapString values;
        QByteArray xml;
    } cases[] = {
        {"the six keys of the entry screen",
         {{"Version", "1.1"},
          {"TipoComite", "Ejecutivo Nacional"},
          {"TipoProceso", "Ordinario"},
          {"CveEnditad", "AGU"},
          {"IdContabilidadINE", "123456"},
          {"IdContabilidad", "654321"}},
         QByteArray(kOpen)
             + " TipoProceso=\"Ordinario\" Version=\"1.1\" TipoComite=\"Ejecutivo Nacional\" IdContabilidad=\"123456\">"
               "<Entidad xmlns=\"http://www.sat.gob.mx/ine\" ClaveEntidad=\"AGU\">"
               "<Contabilidad IdContabilidad=\"654321\"/></Entidad></ine:INE>"},
        {"an empty map writes no entity and no accounting", {}, QByteArray(kOpen) + "/>"},
        {"empty values are skipped",
         {{"TipoProceso", "Ordinario"}, {"CveEnditad", ""}, {"Ambito", ""}, {"IdContabilidad", ""}},
         QByteArray(kOpen) + " TipoProceso=\"Ordinario\"/>"},
        {"a key spelled ClaveEntidad is not the screen's",
         {{"TipoProceso", "Ordinario"}, {"ClaveEntidad", "AGU"}},
         QByteArray(kOpen) + " TipoProceso=\"Ordinario\"/>"},
    };
    for (const auto& c : cases) {
        TCOMP_INE ine;
        ine.INI_XML_INE(31);
        ine.SET_VALUES(c.values);
        EXPECT_EQ(ine.XML_INE.XML(), c.xml) << c.name;
        EXPECT_EQ(ine.TIPO_DOC, 1) << c.name;
        EXPECT_EQ(ine.FOLIO_SAL, 31) << c.name;
    }
}

TEST(Ine11, AnAccountingIdThatIsNoNumberStopsTheFilling)
{
    TCOMP_INE ine;
    ine.INI_XML_INE(1);
    EXPECT_THROW(ine.SET_VALUES({{"TipoProceso", "Ordinario"},
                                 {"Version", "1.1"},
                                 {"TipoComite", "Ejecutivo Nacional"},
                                 {"IdContabilidadINE", "abc"},
                                 {"CveEnditad", "AGU"},
                                 {"IdContabilidad", "1"}}),
                 AppError);
    EXPECT_EQ(ine.XML_INE.XML(), QByteArray(kOpen)
                                     + " TipoProceso=\"Ordinario\" Version=\"1.1\" TipoComite=\"Ejecutivo Nacional\"/>");
    EXPECT_EQ(ine.XML_INE.Count(), 0);
}

// A stamped complement binds by its root's local name in the INE namespace, whatever its prefix.
TEST(Ine11, RootBindsWhateverItsPrefix)
{
    const QByteArray texts[] = {
        "<INE xmlns=\"http://www.sat.gob.mx/ine\" Version=\"1.1\" TipoProceso=\"Ordinario\" IdContabilidad=\"7\">"
        "<Entidad ClaveEntidad=\"JAL\"><Contabilidad IdContabilidad=\"8\"/></Entidad></INE>",
        "<ine:INE xmlns:ine=\"http://www.sat.gob.mx/ine\" Version=\"1.1\" TipoProceso=\"Ordinario\" IdContabilidad=\"7\">"
        "<ine:Entidad ClaveEntidad=\"JAL\"><ine:Contabilidad IdContabilidad=\"8\"/></ine:Entidad></ine:INE>",
    };
    for (const QByteArray& text : texts) {
        TXMLDocument doc;
        doc.LoadFromXML(text);
        TXMLINE ine = GetINE11(doc);
        EXPECT_EQ(ine.Get_IdContabilidad(), 7) << text.constData();
        EXPECT_EQ(ine.Count(), 1);
        EXPECT_EQ(ine.Get_Entidad(0).Get_ClaveEntidad(), "JAL");
        EXPECT_EQ(ine.Get_Entidad(0).Get_Contabilidad(0).Get_IdContabilidad(), 8);
        EXPECT_EQ(doc.XML(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + text);
    }
    TXMLDocument other;
    other.LoadFromXML("<INE xmlns=\"http://www.sat.gob.mx/otro\"/>");
    EXPECT_THROW(GetINE11(other), XmlCastError);
}
