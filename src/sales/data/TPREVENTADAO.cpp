/*
 * Reads, writes and lists the header rows of PREVENTA, and reads the lines and totals that belong
 * to them in SAL_PROD, where the header's id is the folio. A header is created or edited through
 * INSERTPREV, can be turned into a warehouse exit while its STATUS is 0, and receives status,
 * series and folio through update_venta. Nothing is committed here, so several steps can share the
 * caller's transaction. The list methods fill a query owned by the caller and leave it open; the
 * others use a local one.
 */
#include "sales/data/TPREVENTADAO.h"
#include "core/base/TCON_DB.h"
#include "sales/records/TVENTAGRAL.h"

namespace {

// The list window: from 24 hours before the start to 24 hours after the end.
constexpr qint64 DAY_SECONDS = 24 * 60 * 60;
// Widens by elapsed seconds: a start of 10 March 12:00 becomes 9 March 12:00, and the queries take
// only rows strictly after it.
QDateTime windowStart(const QDateTime& start) { return start.addSecs(-DAY_SECONDS); }
QDateTime windowEnd(const QDateTime& end) { return end.addSecs(DAY_SECONDS); }

}  // namespace

// With lock set, WITH LOCK makes Firebird hold the row against other writers until the transaction
// ends, so a caller can check the status and then change it. FORMA_VENTA and APPLY_PROMO are not
// read: the bean keeps its initial values for them, and they must be set before it is passed to
// INSERTPREV, which writes both.
std::optional<TPREVENTABEAN> TPREVENTADAO::get_Preventa(int vid_Preventa, TCON_DB& VCONN, bool lock)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    q.setSQL(QString("SELECT ID_PREVENTA,TIPO_MOV,FECHA_MOV,ID_CLIENTE,USUARIO,STATUS,FECHA_MOD,SERIE,FOLIO,"
                     "ID_CLIENTE_DESCUENTO FROM PREVENTA WHERE ID_PREVENTA=:VID")
             + (lock ? " WITH LOCK" : ""));
    q.bind("VID", vid_Preventa);
    q.open();
    if (q.eof())
        return std::nullopt;
    TPREVENTABEAN b;
    b.ID_PREVENTA = q.field("ID_PREVENTA").asInt();
    b.TIPO_MOV = static_cast<qint16>(q.field("TIPO_MOV").asInt());
    b.FECHA_MOV = q.field("FECHA_MOV").asDateTime();
    b.ID_CLIENTE = q.field("ID_CLIENTE").asInt();
    b.ID_CLI_DESCU = q.field("ID_CLIENTE_DESCUENTO").asInt();
    b.USUARIO = q.field("USUARIO").asString().trimmed();
    b.STATUS = static_cast<qint16>(q.field("STATUS").asInt());
    b.FECHA_MOD = q.field("FECHA_MOD").asDateTime();
    b.SERIE = q.field("SERIE").asString().trimmed();
    b.FOLIO = q.field("FOLIO").asInt();
    return b;
}

std::optional<TPREVENTABEAN> TPREVENTADAO::ofSale(const TVENTAGRAL& sale, TCON_DB& VCONN)
{
    const int exitFolio = sale.relationsExitFolio();
    // A sale without an exit folio has no header to look for, so the database isn't asked.
    if (exitFolio == exitfolio::kNone)
        return std::nullopt;
    return get_Preventa(exitFolio, VCONN);
}

// VUPDATE asks for an update but doesn't force one: if the row is missing, the header is inserted.
// Without VUPDATE it goes straight to the insert, with no search first.
void TPREVENTADAO::INSERTPREV(bool VUPDATE, const TPREVENTABEAN& VPREVENTA, TCON_DB& VCONN)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    if (VUPDATE && get_Preventa(VPREVENTA.ID_PREVENTA, VCONN)) {
        // An edit touches just the customer, the discount customer, the form of sale and the
        // promotion flag; type, dates, user, status, series and folio stay as first stored.
        q.setSQL("UPDATE PREVENTA SET ID_CLIENTE=:VID_CLIENTE,FORMA_VENTA=:VFORMA_VENTA,"
                 "ID_CLIENTE_DESCUENTO=:VID_CLI_DESCU,APPLY_PROMO=:VAPPLY_PROMO WHERE ID_PREVENTA=:VID");
    } else {
        q.setSQL("INSERT INTO PREVENTA (ID_PREVENTA,TIPO_MOV,FECHA_MOV,ID_CLIENTE,USUARIO,STATUS,FECHA_MOD,SERIE,FOLIO,"
                 "FORMA_VENTA,ID_CLIENTE_DESCUENTO,APPLY_PROMO) VALUES (:VID,:VTIPO_MOV,:VFECHA_MOV,:VID_CLIENTE,"
                 ":VUSUARIO,:VSTATUS,:VFECHA_MOD,:VSERIE,:VFOLIO,:VFORMA_VENTA,:VID_CLI_DESCU,:VAPPLY_PROMO)");
        // These parameters exist only in the INSERT, so they are bound in this branch; the ones
        // after it are common to both statements.
        q.bind("VTIPO_MOV", VPREVENTA.TIPO_MOV).bind("VFECHA_MOV", VPREVENTA.FECHA_MOV);
        q.bind("VUSUARIO", VPREVENTA.USUARIO).bind("VSTATUS", VPREVENTA.STATUS);
        q.bind("VFECHA_MOD", VPREVENTA.FECHA_MOD).bind("VSERIE", VPREVENTA.SERIE).bind("VFOLIO", VPREVENTA.FOLIO);
    }
    q.bind("VID", VPREVENTA.ID_PREVENTA).bind("VID_CLIENTE", VPREVENTA.ID_CLIENTE);
    q.bind("VFORMA_VENTA", VPREVENTA.FORMA_VENTA).bind("VID_CLI_DESCU", VPREVENTA.ID_CLI_DESCU);
    q.bind("VAPPLY_PROMO", VPREVENTA.APPLY_PROMO);
    q.exec();
}

// The checks sit in the WHERE clause, so testing and changing are one statement. The result is
// true only when this call made the change: a missing row, a STATUS other than 0 or a header that
// is already a warehouse exit gives false, so a repeated call does nothing the second time.
bool TPREVENTADAO::markWarehouseExit(const TPREVENTABEAN& VPREVENTA, TCON_DB& VCONN)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    // IS DISTINCT FROM also accepts a row whose TIPO_MOV is NULL, which a plain <> would skip.
    // Discount customer, form of sale and promotion are reset in the same step.
    q.setSQL("UPDATE PREVENTA SET TIPO_MOV=:VTIPO_MOV,ID_CLIENTE=:VID_CLIENTE,FECHA_MOD=:VFECHA_MOD,"
             "ID_CLIENTE_DESCUENTO=0,FORMA_VENTA=0,APPLY_PROMO=FALSE "
             "WHERE ID_PREVENTA=:VID AND STATUS=0 AND TIPO_MOV IS DISTINCT FROM :VTIPO_MOV");
    q.bind("VTIPO_MOV", TPREVENTABEAN::WAREHOUSE_EXIT).bind("VID_CLIENTE", VPREVENTA.ID_CLIENTE);
    q.bind("VFECHA_MOD", VPREVENTA.FECHA_MOD).bind("VID", VPREVENTA.ID_PREVENTA);
    q.exec();
    return q.rowsAffected() == 1;
}

void TPREVENTADAO::update_venta(const TPREVENTABEAN& VPREVENTA, TCON_DB& VCONN)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    // The modification time comes from the database clock, so FECHA_MOD in the bean is ignored
    // here, unlike in markWarehouseExit.
    q.setSQL("UPDATE PREVENTA SET STATUS=:VSTATUS,SERIE=:VSERIE,FOLIO=:VFOLIO,FECHA_MOD=CURRENT_TIMESTAMP "
             "WHERE ID_PREVENTA=:VID");
    q.bind("VSTATUS", VPREVENTA.STATUS).bind("VSERIE", VPREVENTA.SERIE).bind("VFOLIO", VPREVENTA.FOLIO);
    q.bind("VID", VPREVENTA.ID_PREVENTA);
    q.exec();
}

void TPREVENTADAO::update_atendio_preventa(int vid_Preventa, const QString& VUSER, TCON_DB& VCONN)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    q.setSQL("UPDATE PREVENTA SET USUARIO=:VUSER WHERE ID_PREVENTA=:VID");
    q.bind("VUSER", VUSER).bind("VID", vid_Preventa);
    q.exec();
}

void TPREVENTADAO::GET_ALL_PREVENTA(db::Query& VIBQ, TCON_DB& VCONN, const QDateTime& VFECINI, const QDateTime& VFECFIN)
{
    VIBQ.close();
    VCONN.SET_PROPERTIES(VIBQ);
    // The left join keeps headers whose customer has no row in CLIENTES; their NOM_CLI is null.
    VIBQ.setSQL("SELECT PV.ID_PREVENTA,PV.TIPO_MOV,PV.FECHA_MOV,PV.ID_CLIENTE, PV.USUARIO,PV.STATUS,CL.NOMBRE NOM_CLI,"
                "  PV.FECHA_MOD,PV.SERIE,PV.FOLIO FROM PREVENTA PV LEFT JOIN CLIENTES CL  ON PV.ID_CLIENTE=CL.CLAVE "
                "WHERE PV.FECHA_MOV>:VFECINI AND PV.FECHA_MOV<:VFECFIN  ORDER BY PV.ID_PREVENTA DESC");
    VIBQ.bind("VFECINI", windowStart(VFECINI)).bind("VFECFIN", windowEnd(VFECFIN));
    VIBQ.open();
}

// The connection argument is not used, so VIBQ must already be attached to one before the call, as
// GET_ALL_PREVENTA does for its query.
void TPREVENTADAO::GET_DETAIL_PREVENTA(db::Query& VIBQ, int vid_Preventa, TCON_DB&, int VCIA)
{
    VIBQ.close();
    // PRECIOU is the price after the unit discount: 50 less 5 gives 45, and with KGS 2 a TOTAL of
    // 90.
    VIBQ.setSQL("SELECT S.PRODUCTO,(S.PRECIOV-S.IMPORTE_DESC_UNI)*S.KGS TOTAL,S.PRECIOV-S.IMPORTE_DESC_UNI PRECIOU,"
                "S.KGS CANTIDAD,S.CVE_UNIDAD,U.DESCRIPCION DES_UNIDAD,M.NOMBRE FROM SAL_PROD S "
                "LEFT JOIN UNIDAD U ON S.CVE_UNIDAD=U.CVE_UNIDAD LEFT JOIN MATERIA M ON S.CB=M.CB "
                "WHERE S.CIA=:VCIA AND S.FOLIO=:VFOLIO ORDER BY S.FECHA");
    VIBQ.bind("VCIA", VCIA).bind("VFOLIO", vid_Preventa);
    VIBQ.open();
}

double TPREVENTADAO::GET_TOTAL(TCON_DB& VCONN, int VCIA, int VFOLIO)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    q.setSQL("SELECT COALESCE(SUM(KGS*(PRECIOV-IMPORTE_DESC_UNI)),0) TOTAL FROM SAL_PROD "
             "WHERE CIA=:VCIA AND FOLIO=:VFOLIO");
    q.bind("VCIA", VCIA).bind("VFOLIO", VFOLIO);
    q.open();
    // An aggregate without GROUP BY returns exactly one row, so no end test is needed, and
    // COALESCE turns the null sum of a folio without lines into 0.
    return q.field("TOTAL").asDouble();
}

int TPREVENTADAO::GET_TOTAL_PREVENTASBYCLIENTE(int VCLIENTE, TCON_DB& VCONN, const QDateTime& VFECINI,
                                               const QDateTime& VFECFIN)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    q.setSQL("SELECT COUNT(*) FROM PREVENTA WHERE ID_CLIENTE=:VCLIENTE AND FECHA_MOV>:VFECINI AND FECHA_MOV<:VFECFIN");
    // The same widened window as in GET_ALL_PREVENTA, so the count agrees with that customer's
    // rows in the list; headers of every status are counted.
    q.bind("VCLIENTE", VCLIENTE).bind("VFECINI", windowStart(VFECINI)).bind("VFECFIN", windowEnd(VFECFIN));
    q.open();
    return q.field(0).asInt();
}
