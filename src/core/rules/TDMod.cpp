#include "core/rules/TDMod.h"
#include "core/base/IdleConnections.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "core/base/TFFunctions.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TPARAMS_DAO.h"
#include "core/base/TUTILS_DB.h"
#include "core/rules/tPvMonitorService.h"
#include "finance/data/ReceivableRows.h"
#include "platform/base/AppError.h"
#include "platform/base/Cp1252.h"
#include "platform/base/HostName.h"
#include "platform/db/EngineErrors.h"
#include <QFile>
#include <cmath>

namespace {
TDMod* runInstance = nullptr;
TDMod::Unlock pointOfSaleUnlock;
TDMod::DetailViewer detailViewer;
constexpr const char* USER_LINE = "user_name=SYSDBA";
}  // namespace

TDMod::TDMod(const QString& pathApp) : PATH_APP(pathApp)
{
    if (!PATH_APP.isEmpty() && !PATH_APP.endsWith('/'))
        PATH_APP += '/';
    DBZUVA.params = {USER_LINE, "password="};
    DBZUVA.defaultTransaction = &IBTZUVA;
    IBTZUVA.params = {"read_committed", "rec_version", "wait"};
    IBTZUVA.setDefaultDatabase(&DBZUVA);
    if (!runInstance)
        runInstance = this;
}

TDMod::~TDMod()
{
    IBQ.reset();
    IBQGEN.reset();
    if (IBTZUVA.inTransaction()) {
        try {
            IBTZUVA.commit();  // an automatic stop commits
        } catch (...) {
        }
    }
    // The connections kept open for the next document end with the run that led to them.
    IdleConnections::closeAll();
    if (runInstance == this)
        runInstance = nullptr;
}

TDMod* TDMod::instance() { return runInstance; }

TDMod& TDMod::current()
{
    if (!runInstance)
        throw AppError("No hay modulo de datos");
    return *runInstance;
}

void TDMod::DataModuleCreate()
{
    CIA = 1;
    YEAR = 0;
    IDLE_TICKS = 0;
    try {
        startUp();
    } catch (const std::exception& e) {
        throw StartupError(db::describeError(e));
    }
}

void TDMod::startUp()
{
    std::unique_ptr<TCON_DB> conn = INI("conf.ini");
    TMANAGER_LIST::SET_VALUE_STRING(PARAMS, "PATH_APP", PATH_APP);
    const QString numProd = TMANAGER_LIST::FIND_IN_LIST(PARAMS, "NUM_PROD", true);
    const auto number = sysfmt::toInt(numProd);
    if (!number)
        throw AppError("'" + numProd + "' no es un valor entero válido");
    NUM_PROD = *number;
    ALMACEN.INI_DATA(*conn, CIA);
    RELOJ = QTime::currentTime();
    TMANAGER_LIST::SET_VALUE_STRING(PARAMS, "CN", hostname::computerName());
    const QString lock = TPARAMS_DAO::GET_PARAM_TO_STRING(*conn, "VALIDAR_PV_INGRESO", "ALL_MODULS");
    TMANAGER_LIST::SET_VALUE_STRING(PARAMS, "VALIDAR_PV_INGRESO", lock);
    BLOQUEO_PV = TMANAGER_LIST::FIND_IN_LIST_TO_BOOLEAN(PARAMS, "VALIDAR_PV_INGRESO");
    if (BLOQUEO_PV) {
        QString message;
        int seed = 0;
        if (!tPvMonitorService::getAcceso(PARAMS.value("CN"), ALMACEN.GET_ALM(), *conn, message, seed)) {
            if (!pointOfSaleUnlock)
                throw AppError("Acceso denegado al punto de venta");
            pointOfSaleUnlock(*conn, seed);
        }
    }
    TCON_DB::COMMIT(conn.get(), true);
}

void TDMod::setPointOfSaleUnlock(Unlock unlock) { pointOfSaleUnlock = std::move(unlock); }

void TDMod::setDetailViewer(DetailViewer viewer) { detailViewer = std::move(viewer); }

void TDMod::INI_FORM_DET(const QString& VSERIE, int VFOL, int DOC, int TF) const
{
    if (BLOCK_VIEW)
        return;
    if (!detailViewer)
        throw AppError("No hay visor de documentos");
    detailViewer(VSERIE, VFOL, DOC, TF);
}

std::unique_ptr<TCON_DB> TDMod::INI(const QString& Vfile)
{
    const QString path = PATH_APP + Vfile;
    if (!QFile::exists(path))
        throw AppError("No existe el archivo de configuración " + path);
    PARAMS = TFFunctions::load_params(cp1252::readLines(path));
    baseDatabase_ = TENCRYP_DECRYPT::Descifrar(TMANAGER_LIST::FIND_IN_LIST(PARAMS, "SERVERDB", true), CLAVE_CIFRADO);
    const int year = TMANAGER_LIST::FIND_IN_LIST_TO_INT(PARAMS, "BD_X_YAER");
    DB_PASSWORD = TENCRYP_DECRYPT::Descifrar(TMANAGER_LIST::FIND_IN_LIST(PARAMS, "PASSDB"), CLAVE_CIFRADO);
    return INI_CONNECTION(baseDatabase_, year, DB_PASSWORD);
}

QString TDMod::yearDatabaseName(const QString& base, int year)
{
    if (year <= 0)
        return base;
    // The file part starts after the last separator (or after the server's "host:" prefix).
    const int fileStart = std::max({base.lastIndexOf('/'), base.lastIndexOf('\\'), base.indexOf(':')}) + 1;
    const int dot = base.lastIndexOf('.');
    if (dot < fileStart)
        throw AppError("Error CONEXION:SIN FORMATO CONOCIDO");
    return base.left(dot) + "_" + QString::number(year) + base.mid(dot);
}

std::unique_ptr<TCON_DB> TDMod::INI_CONNECTION(const QString& VPATH, int VYEAR, const QString& VPASSDB)
{
    const QString name = yearDatabaseName(VPATH, VYEAR);
    try {
        auto conn = std::make_unique<TCON_DB>(name, USER_LINE, "password=" + VPASSDB);
        TMANAGER_LIST::SET_VALUE_STRING(PARAMS, "SERVERDB", name);
        DB_NAME = name;
        if (DBZUVA.connected())
            DBZUVA.disconnect();
        DBZUVA.databaseName = name;
        DBZUVA.params = {USER_LINE, "password=" + VPASSDB};
        return conn;
    } catch (const AppError& e) {
        throw db::retold(e, "Error CONEXION:");
    }
}

std::unique_ptr<TCON_DB> TDMod::newConnection() const
{
    return std::make_unique<TCON_DB>(DBZUVA.databaseName, DBZUVA.params.value(0), DBZUVA.params.value(1));
}

void TDMod::set_fecha_from_datetime(const QDateTime& fechahora) { RELOJ = fechahora.time(); }

QString TDMod::FECHAHORA(const QString& FECHA)
{
    auto conn = newConnection();
    const QString text = TUTILS_DB::FECHAHORA(FECHA.toUpper(), *conn);
    TCON_DB::COMMIT(conn.get(), true);
    return text;
}

void TDMod::udpate_db()
{
    if (IBTZUVA.inTransaction())
        IBTZUVA.commit();
}

db::Database* TDMod::mainDatabase()
{
    DBZUVA.connect();
    return &DBZUVA;
}

db::Query& TDMod::moduleQuery(std::unique_ptr<db::Query>& query)
{
    if (!query)
        query = std::make_unique<db::Query>(mainDatabase(), &IBTZUVA);
    DBZUVA.connect();
    return *query;
}

void TDMod::INS_CARTERA(int VCIA, int VTIPO_DOC, int VFOLIO, int VCLIENTE, int VHABILI, int VTIPO_PAGO,
                        const QDate& VFECHA, const QDate& VFECHA_VCTO, const QString& VORIGEN, double VIMPORTE,
                        double VPAGADO, const QVariant& VALM)
{
    CarteraRow row;
    row.CIA = VCIA;
    row.TIPO_DOC = VTIPO_DOC;
    row.FOLIO = VFOLIO;
    row.CLIENTE = VCLIENTE;
    row.HABILI = VHABILI;
    row.TIPO_PAGO = VTIPO_PAGO;
    row.FECHA = VFECHA.startOfDay();
    row.FECHA_VCTO = VFECHA_VCTO.startOfDay();
    row.ORIGEN = VORIGEN;
    row.IMPORTE = VIMPORTE;
    row.PAGADO = VPAGADO;
    row.FAC_ALM = VALM;
    db::Query q(mainDatabase(), &IBTZUVA);
    ReceivableRows::insertCartera(q, row);
}

void TDMod::INS_PAGO(int VCIA, int VTIPO_DOC, int VFOLIO, int VTIPO_PAGO, int VID_BANCO, const QDateTime& VFECHA,
                     const QDate& VFECHA_COB, const QString& VNO_CHEQUE, double VIMPORTE, int VTIPO_MOV,
                     const QVariant& VNC, const QVariant& VALM)
{
    PagoRow row;
    row.CIA = VCIA;
    row.TIPO_DOC = VTIPO_DOC;
    row.FOLIO = VFOLIO;
    row.TIPO_PAGO = VTIPO_PAGO;
    row.ID_BANCO = VID_BANCO;
    row.FECHA = VFECHA;
    row.FECHA_COB = VFECHA_COB;
    row.NO_CHEQUE = VNO_CHEQUE;
    row.IMPORTE = VIMPORTE;
    row.TIPO_MOV = VTIPO_MOV;
    row.N_CORTE = VNC;
    row.FAC_ALM = VALM;
    db::Query q(mainDatabase(), &IBTZUVA);
    ReceivableRows::insertPago(q, row);
}

void TDMod::INS_PAGO_PROV(int VCIA, int VTIPO_DOC, const QString& VFOLIO, int VTIPO_PAGO, int VID_BANCO,
                          const QDateTime& VFECHA, const QDate& VFECHA_COB, const QString& VNO_CHEQUE, double VIMPORTE,
                          int VTIPO_MOV, int VNO_DOC, const QVariant&, const QString& VID_PROV, const QVariant& VCONCEP)
{
    db::Query q(mainDatabase(), &IBTZUVA);
    q.setSQL("INSERT INTO PAGOS_COMPRAS (CIA,TIPO_DOC,FACTURA,TIPO_PAGO,ID_BANCO,FECHA,FECHA_COB,NO_CHEQUE,IMPORTE,"
             "TIPO_MOV,NO_DOC,ID_PROV,CONCEPTO) VALUES (:VCIA,:VTIPO_DOC,:VFOLIO,:VTIPO_PAGO,:VID_BANCO,:VFECHA,"
             ":VFECHA_COB,:VNO_CHEQUE,:VIMPORTE,:VTIPO_MOV,:VNO_DOC,:VID_PROV,:VCON)");
    q.bind("VCIA", VCIA).bind("VTIPO_DOC", VTIPO_DOC).bind("VFOLIO", VFOLIO).bind("VTIPO_PAGO", VTIPO_PAGO);
    q.bind("VID_BANCO", VID_BANCO).bind("VFECHA", VFECHA).bind("VFECHA_COB", VFECHA_COB);
    q.bind("VNO_CHEQUE", VNO_CHEQUE).bind("VIMPORTE", VIMPORTE).bind("VTIPO_MOV", VTIPO_MOV);
    q.bind("VNO_DOC", VNO_DOC).bind("VID_PROV", VID_PROV).bind("VCON", VCONCEP);
    q.exec();
}

db::Query& TDMod::FIND_DET_FAC(const QString& VFAC, const QString& VID_PROV)
{
    db::Query& q = moduleQuery(IBQGEN);
    q.setSQL("SELECT P.*,B.DESCRIPCION,CASE TIPO_PAGO WHEN 0 THEN 'EFECTIVO' WHEN 1 THEN 'CHEQUE' END AS PAGO, "
             "CASE TIPO_MOV WHEN 1 THEN IMPORTE END AS CARGO, CASE TIPO_MOV WHEN 2 THEN IMPORTE END AS ABONO, "
             "CASE TIPO_DOC WHEN 1 THEN 'FACTURA' WHEN 3 THEN 'NOTA CREDITO' END AS DOCTO "
             "FROM (PAGOS_COMPRAS P LEFT JOIN BANCOS B ON P.ID_BANCO=B.ID_BANCO) "
             "WHERE P.FACTURA=:VFAC AND P.CIA=:VCIA AND P.ID_PROV=:VPROV");
    q.bind("VFAC", VFAC).bind("VCIA", CIA).bind("VPROV", VID_PROV);
    q.open();
    return q;
}

QString TDMod::existencia(const QString& valm, const QString& vprod, double canti)
{
    db::Query& q = moduleQuery(IBQ);
    q.setSQL("SELECT FINAL FROM EXISTENCIA WHERE ALMACEN=:VALM AND MATERIAL=:VMAT AND CIA=:VCIA");
    q.bind("VALM", valm).bind("VMAT", vprod).bind("VCIA", CIA);
    q.open();
    if (q.eof())
        return "No existe producto";
    if (q.field("FINAL").asDouble() - canti < 0)
        return "No existe esta cantidad en almacen";
    return QString();
}

QString TDMod::cantidad_letra(double cantidad)
{
    // The amount as decimal text to 15 significant digits: an amount typed keeps its cents, and a
    // summed total loses the binary noise that would put it below the cent it prints as.
    const double size = std::fabs(cantidad);
    const int intDigits = size < 1 ? 1 : int(std::floor(std::log10(size))) + 1;
    return TFFunctions::cantidad_letra(QString::number(cantidad, 'f', std::max(0, 15 - intDigits)), " pesos", "M.N.");
}

double TDMod::unformatfloat(const QString& cad)
{
    QString text = cad;
    text.remove(',');
    const auto value = sysfmt::toFloat(text);
    if (!value)
        throw AppError("'" + cad + "' no es un valor numérico válido");
    return *value;
}
