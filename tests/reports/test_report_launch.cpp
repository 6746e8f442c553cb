/*
 * Runs each ReportLaunch function against a test database and checks what reaches the report form
 * and where the output goes. A launch names a form, the sample form registered under that name
 * notes itself in filled() and what it received in handed(), and the result then goes to the
 * recording outlet or to a file in the temporary REPORTES folder. Both lists are shared by the
 * tests and read by position, so SetUp empties them and the order of launches within a test
 * matters.
 */
#include "RegistryFixture.h"
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "platform/report/Report.h"
#include "platform/report/ReportOutput.h"
#include "reports/print/ReportForm.h"
#include "reports/print/ReportLaunch.h"
#include "support/TestDb.h"
#include "support/TestErrors.h"
#include "support/TestSql.h"
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using registry_test::handed;

// Whether each launch was previewed or printed (an export leaves a file).
class RecordingOutlet : public rpt::PrintOutlet {
public:
    void preview(rpt::Report&) override { outputs << "vista"; }
    void print(rpt::Report&) override { outputs << "impresion"; }
    QStringList outputs;
};

class ReportLaunchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registry_test::registerSamples();
        for (const char* name : {"TFMINIMOS", "TFQRNOINVEN", "TFQRPRODXPROV", "TFQRENT_MAT"})
            ReportClasses::registerClass(
                name, [n = QString(name)] { return std::make_unique<registry_test::SampleForm>(n); });
        ReportClasses::registerClass("TFQRVENTAXPROD", [] {
            return std::make_unique<registry_test::SampleForm>("TFQRVENTAXPROD", QStringList{"QVENTAXPROD"});
        });
        // These lists outlive a single test. Without clearing them, handed()[0] could be a record
        // left by an earlier test.
        registry_test::filled().clear();
        handed().clear();
        // The outlet is a fixture member but is installed globally, so TearDown must uninstall it
        // before the fixture is destroyed.
        rpt::setPrintOutlet(&outlet);
        path = TestDb::freshCopy(::testing::UnitTest::GetInstance()->current_test_info()->name());
        conn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        dmod = std::make_unique<TDMod>(TestDb::runDir() + "/");
        // The data module has its own connection settings. They must name the same database as
        // conn, or the two would work on different companies.
        dmod->DBZUVA.databaseName = path;
        dmod->DBZUVA.params = QStringList{TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        ASSERT_TRUE(QDir(dir.path()).mkpath("REPORTES"));
        // PATH_COMPARTIDOS followed by REPORTES gives the folder created just above, the one
        // exported() looks in.
        settings = {{"PATH_COMPARTIDOS", dir.path() + "/"},
                    {"REPORTES", "REPORTES/"},
                    {"PATH_APP", dir.path() + "/"},
                    {"DIR_CFDI", "CFDI/"}};
        run = {"ALM1", "ALMACEN GENERAL", "ADMIN", &settings, 1};
    }
    void TearDown() override { rpt::setPrintOutlet(nullptr); }
    // Gives the lower-case suffix of the last file by name, not by time, or an empty string when
    // nothing was exported.
    QString exported() const
    {
        const QStringList files = QDir(dir.filePath("REPORTES")).entryList(QDir::Files);
        return files.isEmpty() ? QString() : QFileInfo(files.last()).suffix().toLower();
    }

    RecordingOutlet outlet;
    QString path;
    std::unique_ptr<TCON_DB> conn;
    std::unique_ptr<TDMod> dmod;
    QTemporaryDir dir;
    TMapString settings;
    ReportLaunch::Run run;
    const QDate first{2024, 3, 1}, last{2024, 3, 31};
    const ReportLaunch::Filters all{
        {0, "TODAS LAS MARCAS"}, {0, "TODAS LAS CALIFICACIONES"}, {0, "TODAS LAS CLASIFICACIONES"}};
};

}  // namespace

// Each button's report, output mode and record.
TEST_F(ReportLaunchTest, BestSellersMaximumsAndMinimums)
{
    // PDF wins when both boxes are ticked, Excel counts only without PDF, and neither gives 0, the
    // preview.
    const struct {
        bool pdf, excel;
        int mode;
    } modes[] = {{true, true, 2}, {false, true, 3}, {false, false, 0}};
    for (const auto& m : modes)
        EXPECT_EQ(ReportLaunch::bestSellersMode(m.pdf, m.excel), m.mode);

    ReportLaunch::bestSellers(*conn, run, first, last, true, 0);
    ASSERT_EQ(handed().size(), 1);
    EXPECT_EQ(outlet.outputs, QStringList{"vista"});
    EXPECT_EQ(handed()[0].options, (TMapString{{"XUNIDAD", "1"}}));
    EXPECT_EQ(handed()[0].record.FEC_INI, first);
    EXPECT_EQ(handed()[0].record.ALM, "ALM1");
    ReportLaunch::bestSellers(*conn, run, first, last, false, 2);
    // An empty map is still a value here: options were handed over, with nothing in them. A launch
    // that passes no options at all leaves has_value() false, as byProduct does without its
    // filter.
    EXPECT_EQ(handed()[1].options, TMapString{});
    EXPECT_EQ(exported(), "pdf");
    // The count stays at 1 because an export bypasses the outlet.
    EXPECT_EQ(outlet.outputs.size(), 1);

    ReportLaunch::maximums(run, first, last, all);
    EXPECT_NE(handed()[2].record.CONN, nullptr);  // the form reads the company database
    EXPECT_EQ(handed()[2].record.DESC_MARCA, "TODAS LAS MARCAS");
    EXPECT_EQ(handed()[2].record.INDICE_CALI, 0);

    ReportLaunch::minimumsAdm(*conn, run, {{3, "NORTE"}, {0, "TODAS LAS CALIFICACIONES"}, {5, "ABARROTES"}}, false);
    EXPECT_EQ(handed()[3].record.INDICE_MARCA, 3);
    EXPECT_EQ(handed()[3].record.DESC_CLAS, "ABARROTES");
    EXPECT_EQ(registry_test::filled(), QStringList({"TFMASVENDIDO", "TFMASVENDIDO", "TFMAXIMOS", "TFMINIMOS"}));
    // Three previews so far: the first best sellers, the maximums and the minimums. The PDF launch
    // added none.
    EXPECT_EQ(outlet.outputs.size(), 3);

    // Counts files instead of checking that one exists, because the best sellers PDF is already in
    // the folder.
    const auto pdfs = [&] { return QDir(dir.filePath("REPORTES")).entryList({"*.pdf"}, QDir::Files).size(); };
    const qsizetype before = pdfs();
    ReportLaunch::minimumsAdm(*conn, run, all, true);
    ASSERT_EQ(handed().size(), 5);
    EXPECT_EQ(pdfs(), before + 1);
    EXPECT_EQ(outlet.outputs.size(), 3);
}

// The minimums list: the products under their minimum in the group's warehouses.
TEST_F(ReportLaunchTest, TheMinimumsList)
{
    // M1 has a minimum of 5 and the movement below brings in 2, so 2 < 5 must put it on the list.
    execSql(*conn, "UPDATE OR INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE, CAN_MIN) VALUES (1, 'M1', 'MINIMO', 5) "
                   "MATCHING (CIA, MATERIAL)");
    execSql(*conn, "INSERT INTO MOVALM (CIA, ALMACEN, MATERIAL, FECHA, STATUS, CANTIDAD) "
                   "VALUES (1, 'ALM1', 'M1', CURRENT_TIMESTAMP, 2, 2)");
    TCON_DB::COMMIT(conn.get(), false);
    ReportLaunch::minimumsList(*conn, run, all);
    ASSERT_EQ(handed().size(), 1);
    const registry_test::HandedRecord& l = handed().first();
    EXPECT_EQ(registry_test::filled(), QStringList{"TFQRNOINVEN"});
    EXPECT_EQ(outlet.outputs, QStringList{"vista"});
    EXPECT_EQ(l.record.NOM_RPT, "MINIMOS");
    EXPECT_EQ(l.record.USUARIO, "ADMIN");
    EXPECT_EQ(l.record.ALMACENES, "\"ALM1\"");
    EXPECT_NE(l.record.FECHA, "SIN FECHA");
    ASSERT_EQ(l.record.OBJETOS_VARIOS.size(), 1);
    // Looks for M1 among the rows without fixing their number, since other products may also be
    // under their minimum.
    bool listed = false;
    for (const TMapString& row : l.record.OBJETOS_VARIOS.first())
        listed = listed || row.value("MATERIAL") == "M1";
    EXPECT_TRUE(listed);

    execSql(*conn, "INSERT INTO ALMACEN (CIA, CLAVE, DESCRIPCION, UBICACION, TIPO, ID_KEY) "
                   "VALUES (1, 'ALM2', 'BODEGA', 1, 'T', '2')");
    // Until this row exists the list covers just the run's own warehouse, "ALM1". With it, the
    // stored value arrives as written, quotes included.
    execSql(*conn, "INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES ('PARAM_IDS_ALMACENES_EXISTENCIAS', "
                   "'WS', '\"ALM1\",\"ALM2\"')");
    ReportLaunch::minimumsList(*conn, run, all);
    EXPECT_EQ(handed().last().record.ALMACENES, "\"ALM1\",\"ALM2\"");
}

// Products picked twice go twice; entries by purchase filter by the product chosen, and
// "FILTRAR MATERIAL" without one is refused.
TEST_F(ReportLaunchTest, PickedProductsAndTheProductFilter)
{
    const TPRECIOS jabon{"JABON", 0, "7501", "PIEZA"};
    ReportLaunch::purchasesBySupplier(run, {jabon, jabon}, first, last);
    ASSERT_EQ(handed().size(), 1);
    EXPECT_EQ(handed()[0].record.LISTA_PRECIOS.size(), 2);
    EXPECT_EQ(handed()[0].record.VCIA, 1);

    // The flag asks for the product filter. The key travels as text, so the leading zeros of
    // 000123 survive.
    ReportLaunch::byProduct("TFQRENT_MAT", first, last, true, QString("000123"));
    EXPECT_EQ(handed()[1].options, (TMapString{{"CVE_MAT", "000123"}}));
    // With the flag off the chosen product is ignored and no options are handed over.
    ReportLaunch::byProduct("TFQRVENTAXPROD", first, last, false, QString("000123"));
    EXPECT_FALSE(handed()[2].options.has_value());
    EXPECT_EQ(errorOf([&] { ReportLaunch::byProduct("TFQRENT_MAT", first, last, true, std::nullopt); }),
              ReportLaunch::kNoProduct);
    // Three names for four byProduct and supplier launches: the refused one stopped before a form
    // was filled.
    EXPECT_EQ(registry_test::filled(), QStringList({"TFQRPRODXPROV", "TFQRENT_MAT", "TFQRVENTAXPROD"}));
}
