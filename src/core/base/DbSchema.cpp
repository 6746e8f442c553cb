#include "core/base/DbSchema.h"
#include "core/base/DbScripts.h"
#include "core/base/TCON_DB.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "core/base/TPARAMS_DAO.h"
#include "core/base/TUTILS_DB.h"
#include "platform/base/AppError.h"
#include "platform/base/Cp1252.h"
#include "platform/base/HostName.h"
#include <QDir>
#include <QFile>

namespace {

bool opens(const QString& name, const QString& password)
{
    try {
        TCON_DB conn(name, DbSchema::USER_LINE, "password=" + password);
        TCON_DB::COMMIT(&conn, true);
        return true;
    } catch (const AppError&) {
        return false;
    }
}

}  // namespace

bool DbSchema::inCompanyDatabase(const QString& scriptName, bool demo)
{
    return scriptName != "sat" && scriptName != "demo_data" && (scriptName != "demo" || demo);
}

void DbSchema::createCompanyDatabase(const QString& name, const QString& password, bool demo, bool forcedWrites)
{
    db::Database::create(name, "SYSDBA", password, forcedWrites);
    TCON_DB conn(name, USER_LINE, "password=" + password);
    for (const DbScript& script : embeddedDbScripts()) {
        if (inCompanyDatabase(script.name, demo))
            applyScript(conn, script.name);
    }
    TCON_DB::COMMIT(&conn, true);
}

void DbSchema::createCompany(const QString& name, const QString& password)
{
    createCompanyDatabase(name, password, true);
    const QString sat = TUTILS_DB::GET_STR_CONN_TO_DBSAT(name, "SAT.FDB");
    if (db::Database::serverOf(sat).isEmpty() ? QFile::exists(sat) : opens(sat, password))
        return;
    createSatDatabase(sat, password);
}

void DbSchema::createDemo(const QString& home, const QString& password)
{
    QDir().mkpath(home);
    const QString database = home + "DEMO.FDB";
    if (!QFile::exists(database)) {
        createCompanyDatabase(database, password, true);
        TCON_DB conn(database, USER_LINE, "password=" + password);
        applyScript(conn, "demo_data");
        // The workstation that makes the demo names its ticket printer; with no printer
        // installed the printouts show on screen.
        TPARAMS_DAO::SAVE_VALUE_PARAM(conn, hostname::computerName(), "PRINTER2", "IMPRESORA TICKETS");
        TCON_DB::COMMIT(&conn, true);
    }
    if (!QFile::exists(home + "SAT.FDB"))
        createSatDatabase(home + "SAT.FDB", password);
    // This workstation is no point of sale of the central service ("ID_PV_WS" 0). Tickets are
    // previewed as each sale is saved, the printed invoice too, a payment's ticket follows it,
    // line labels name their own printer, the tool button "VENTAS" opens the direct sale and
    // the CFDI files go to the folder CFDI beside conf.ini; the sale screens' other options are off.
    QDir().mkpath(home + "CFDI");
    if (QFile::exists(home + "conf.ini"))
        return;
    QStringList conf{"SERVERDB|" + TENCRYP_DECRYPT::Cifrar(database, CLAVE_CIFRADO) + "|",
                     "PASSDB|" + TENCRYP_DECRYPT::Cifrar(password, CLAVE_CIFRADO) + "|",
                     "NUM_PROD|500|",
                     "ID_PV_WS|0|",
                     "BD_X_YAER|0|",
                     "PATH_COMPARTIDOS|" + home + "|",
                     "DIR_CFDI|CFDI/|",
                     "BOTON_VENTA|BTFVENTADIRECTA|",
                     "IMP_AUTO_TICKET_AL_SALVAR|S|",
                     "IMP_TICKET|N|",
                     "PREVIEW_DOC|S|",
                     "PRINT_FORMAT_TICKET|N|",
                     "TRECPAG|S|",
                     "PRINTER1|IMPRESORA ETIQUETAS|",
                     "SERIE_FOLIO|1|",
                     "FIND_PRODUCT_CHAR|0|",
                     "SONIDO_PROD_NO_ENCONTRADO|0|",
                     "SONIDO_TIEMPO|0|"};
    for (const char* off : {"COMPROBAR_CAMBIO", "HABILITAR_PAGO_VALES", "BORRAR_IMAGEN_VENTA", "IMAGEN_EN_VENTA",
                            "VISTA_VENTA_DETALLE", "IMP_SALXCLAS_VENTAS", "SHOW_DESC_VENTA", "DESG_IVA_TICKETS",
                            "IMP_ETIQ_DET", "VALIDAR_FECHA_CORTE", "ORDENAR_BUSQ_PROD_X_DESC", "LOAD_ITEMS_FROM_DB",
                            "TIPO_ROMANE_CAJAS", "VENTA_PROMEDIO", "CANTIDAD_PROMEDIO"})
        conf << QString(off) + "|N|";
    cp1252::writeLines(home + "conf.ini", conf);
}

void DbSchema::createSatDatabase(const QString& name, const QString& password, bool forcedWrites)
{
    db::Database::create(name, "SYSDBA", password, forcedWrites);
    TCON_DB conn(name, USER_LINE, "password=" + password);
    applyScript(conn, "sat");
    TCON_DB::COMMIT(&conn, true);
}

void DbSchema::applyScript(TCON_DB& conn, const QString& scriptName)
{
    for (const DbScript& script : embeddedDbScripts()) {
        if (scriptName == script.name) {
            try {
                conn.script().execute(QString::fromUtf8(script.text));
            } catch (const std::exception& e) {
                throw AppError("Error al aplicar el script " + scriptName + ".sql: " + errorText(e));
            }
            return;
        }
    }
    throw AppError("No existe el script " + scriptName + ".sql");
}
