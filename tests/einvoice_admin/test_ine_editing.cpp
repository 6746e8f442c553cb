/*
 * Checks how IneComplementEditing turns the editor's captions into the INE complement and back.
 * Each test saves a set of values into a TCOMPLEMENTOS map under an exit folio, then looks at the
 * XML made from them, at what load returns for that folio, or at the map after a refused save.
 * Saving also writes a file into the current folder, so the fixture moves the whole process to a
 * temporary one and back.
 */
#include "einvoice_admin/rules/IneComplementEditing.h"
#include "platform/base/AppError.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The working folder, where the save leaves its trace, is a temporary one.
class IneEditing : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The current folder belongs to the whole process, so it is kept here for TearDown, which
        // leaves the temporary folder before dir_ removes it.
        previous_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    }
    void TearDown() override { QDir::setCurrent(previous_); }

    static TMapString values()
    {
        // The spaces around MEX must be trimmed, FEDERAL must change spelling in the XML, and the
        // empty id must not come back from load.
        return {{"Version", "1.1"},        {"TipoProceso", "Campaña"}, {"TipoComite", "Ejecutivo Nacional"},
                {"IdContabilidadINE", ""}, {"CveEnditad", " MEX "},    {"Ambito", "FEDERAL"},
                {"IdContabilidad", "446"}};
    }

    QTemporaryDir dir_;
    QString previous_;
};

}  // namespace

TEST_F(IneEditing, SavedValuesComeBackForTheirExitFolioOnly)
{
    TCOMPLEMENTOS map;
    IneComplementEditing::save(map, 900, values());
    // A second save under the same folio replaces the entry, so the map still holds one.
    IneComplementEditing::save(map, 900, values());
    ASSERT_EQ(map.size(), 1);
    EXPECT_EQ(map.value(kCOMP_INE)->FOLIO_SAL, 900);

    QFile trace("COM_INI.XML");
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(trace.readAll());
    EXPECT_TRUE(xml.contains("ClaveEntidad=\"MEX\"")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("Ambito=\"Federal\"")) << xml.toStdString();  // as the INE 1.1 schema spells it

    const TMapString shown = IneComplementEditing::load(map, 900);
    EXPECT_EQ(shown.value("TipoProceso"), "Campaña");
    EXPECT_EQ(shown.value("TipoComite"), "Ejecutivo Nacional");
    EXPECT_EQ(shown.value("CveEnditad"), "MEX");
    EXPECT_EQ(shown.value("Ambito"), "FEDERAL");
    EXPECT_EQ(shown.value("IdContabilidad"), "446");
    // Asks for the key itself, since value() would give an empty string either way.
    EXPECT_FALSE(shown.contains("IdContabilidadINE"));
    EXPECT_TRUE(IneComplementEditing::load(map, 901).isEmpty());
}

// The editor's captions go into the complement as the schema's values, and come back as captions.
TEST_F(IneEditing, TheAmbitoIsWrittenAsTheSchemaSpellsIt)
{
    for (const auto& [caption, written] : {std::pair{"LOCAL", "Local"}, {"FEDERAL", "Federal"}}) {
        TCOMPLEMENTOS map;
        TMapString v = values();
        v.insert("Ambito", caption);
        IneComplementEditing::save(map, 900, v);
        const QString xml = QString::fromUtf8(map.value(kCOMP_INE)->XML_INE_DOC->XML());
        EXPECT_TRUE(xml.contains(QString("Ambito=\"") + written + "\"")) << xml.toStdString();
        EXPECT_EQ(IneComplementEditing::load(map, 900).value("Ambito"), caption);
    }
}

TEST_F(IneEditing, AnAccountingIdThatIsNoNumberLeavesTheMapAsItWas)
{
    TCOMPLEMENTOS map;
    IneComplementEditing::save(map, 900, values());
    const auto before = map.value(kCOMP_INE);
    for (const char* key : {"IdContabilidadINE", "IdContabilidad"}) {
        // Each pass spoils one key of an otherwise valid set, so the throw can only come from that
        // key.
        TMapString bad = values();
        bad.insert(key, "abc");
        EXPECT_THROW(IneComplementEditing::save(map, 901, bad), AppError) << key;
        EXPECT_EQ(map.value(kCOMP_INE), before);
    }
}
