// Times the two lists of the product catalog screen on a generated catalogue of 50,000
// presentations (25,000 general products in two units): opening the screen up to its first page
// of general products, and the presentations of one general product. Each is compared with a
// floor measured in the same run: the bare read of the same rows. (The shared five-year data set
// replaces this catalogue once it is in the build.)
#include "core/base/DbSchema.h"
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFMATERIA.h"
#include "core/ui/grid/EditGridModel.h"
#include <limits>
#include "platform/ui/UiMessages.h"
#include "support/BenchSupport.h"
#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>

namespace {

const char* kUser = "user_name=SYSDBA";
const char* kPassword = "password=masterkey";
constexpr int kProducts = 25000;
constexpr int kRuns = 5;

void generate(const QString& path)
{
    TCON_DB conn(path, kUser, kPassword);
    db::Script script = conn.script();
    script.execute("INSERT INTO UNIDAD (CVE_UNIDAD, DESCRIPCION, ID_UNIDAD_SAT) VALUES (1, 'PIEZA', 'H87')");
    script.execute("INSERT INTO UNIDAD (CVE_UNIDAD, DESCRIPCION, ID_UNIDAD_SAT) VALUES (2, 'CAJA', 'XBX')");
    script.execute("INSERT INTO MARCA (CVE_MARCA, DESCRIPCION) VALUES (1, 'GENERICA')");
    script.execute("INSERT INTO CLASIFICACION (ID_CLASIFICACION, DESC_CLASIFICACION) VALUES (1, 'ABARROTES')");
    db::Query block;
    conn.SET_PROPERTIES(block);
    block.setParamCheck(false);
    block.setSQL(QString("EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE K CHAR(6); DECLARE N VARCHAR(80); BEGIN "
                         "WHILE (I < %1) DO BEGIN "
                         "K = 'G' || LPAD(I, 5, '0'); N = 'PRODUCTO ' || LPAD(MOD(I * 7919, %1), 5, '0'); "
                         "INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE, CVE_MARCA, ID_CLASIFICACION, "
                         "ID_PRODSERV_SAT) VALUES (1, :K, :N, 1, 1, '50181900'); "
                         "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD, P_COMPRA, P_V_MOST, "
                         "P_V_CRED, P_V_ESP, IVA, PORC_IVA, IEPS, STATUS, TIPO_CATALOGO) VALUES (1, :K, '75' || "
                         "LPAD(:I, 9, '0') || '1', :N, 1, 1, 7, 10, 10.5, 9.5, '1', 16, '0', 1, 1); "
                         "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD, P_COMPRA, P_V_MOST, "
                         "P_V_CRED, P_V_ESP, IVA, PORC_IVA, IEPS, STATUS, TIPO_CATALOGO) VALUES (1, :K, '75' || "
                         "LPAD(:I, 9, '0') || '2', :N || ' CAJA 12', 12, 2, 84, 120, 126, 114, '1', 16, '0', 1, 1); "
                         "I = I + 1; END END")
                     .arg(kProducts));
    block.exec();
    TCON_DB::COMMIT(&conn, true);
}

// Reads every row of a statement, as the bare floor of a list.
int bareRead(TCON_DB& conn, const QString& sql, const QVariantMap& params = {})
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.bind(it.key(), it.value());
    q.open();
    int n = 0;
    for (; !q.eof(); q.next())
        ++n;
    return n;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::setMessageHandler([](ui::Kind, const QString& text) {
        std::fprintf(stderr, "mensaje: %s\n", qPrintable(text));
        return true;
    });
    try {
        QTemporaryDir dir;
        const QString path = dir.path() + "/catalogo.fdb";
        const QString sat = dir.path() + "/sat.fdb";
        DbSchema::createCompanyDatabase(path, "masterkey", true, false);
        DbSchema::createSatDatabase(sat, "masterkey", false);
        const bench::Stopwatch made;
        generate(path);
        std::printf("catalogo: %d productos, %d presentaciones (generado en %.0f ms)\n", kProducts, 2 * kProducts,
                    made.read().wall);

        TDMod dmod(dir.path() + "/");
        dmod.DBZUVA.databaseName = path;
        dmod.DBZUVA.params = QStringList{kUser, kPassword};
        dmod.PARAMS["DB_SAT"] = sat;
        dmod.PARAMS["IVA"] = "16";
        TCON_DB conn(path, kUser, kPassword);

        const QString general =
            "SELECT PRODUCTO_GRAL.CIA,PRODUCTO_GRAL.MATERIAL,PRODUCTO_GRAL.NOMBRE,PRODUCTO_GRAL.CAN_MIN,"
            "PRODUCTO_GRAL.CANT_MAX,PRODUCTO_GRAL.CVE_MARCA,PRODUCTO_GRAL.PRESENTACION,PRODUCTO_GRAL.ID_CLASIFICACION,"
            "PRODUCTO_GRAL.ID_CALIFICACION,PRODUCTO_GRAL.ID_CATEGORIA,PRODUCTO_GRAL.ID_PRODSERV_SAT,"
            "CAT_SAT_PROD.DESC_PROD_SERV_SAT  FROM PRODUCTO_GRAL LEFT JOIN CAT_SAT_PROD ON  "
            "PRODUCTO_GRAL.ID_PRODSERV_SAT=CAT_SAT_PROD.ID_PRODSERV_SAT  ORDER BY MATERIAL";
        // The screen reads the list a page at a time: the floor is the bare read of its first page.
        const double openFloor = bench::bestMilliseconds(kRuns, [&] { bareRead(conn, general + " ROWS 1 TO 200"); });
        int generalRows = 0;
        double openScreen = std::numeric_limits<double>::max();
        for (int run = 0; run < kRuns; ++run) {
            const bench::Stopwatch watch;
            TFMATERIA screen;
            generalRows = screen.generales()->recordCount();
            openScreen = std::min(openScreen, watch.read().wall);
            screen.close();
        }

        const QVariantMap product{{"VCIA", 1}, {"VMAT", "G12345"}};
        const double presFloor = bench::bestMilliseconds(kRuns, [&] {
            bareRead(conn, "select M.* from MATERIA M WHERE CIA=:VCIA AND MATERIAL=:VMAT ORDER BY M.NOMBRE", product);
        });
        TFMATERIA screen;
        screen.generales()->locate("MATERIAL", "G12345");
        const double presentations = bench::bestMilliseconds(kRuns, [&] { screen.loadPresentations(); });
        const int presRows = screen.presentaciones()->recordCount();
        screen.close();

        std::printf("lista de productos (%d filas) hasta su primera pagina: %8.1f ms  lectura simple: %8.1f ms  "
                    "razon: %.2f  (meta: menos de 200 ms)\n",
                    generalRows, openScreen, openFloor, openScreen / openFloor);
        std::printf("presentaciones de un producto (%d filas):          %8.1f ms  lectura simple: %8.1f ms  "
                    "razon: %.2f  (meta: menos de 200 ms)\n",
                    presRows, presentations, presFloor, presentations / presFloor);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
}
