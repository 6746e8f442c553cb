/*
 * Keeps batches of payments in PREPAGO until they are applied. A batch is identified by point of
 * sale, user and ID_FECHA, and CTRL numbers the lines within it. Every statement goes through
 * prepare, which binds the batch key; the method then binds the rest and runs it. Lines of status
 * 1 are waiting and count in the sums, and status 10 marks applied ones.
 */
#include "finance/data/TPREPAGODAO.h"
#include "core/base/Rounding.h"
#include "core/base/TCON_DB.h"

namespace {

const QString BATCH = "PUNTOVENTA=:VPV AND ID_USER=:VUSER AND ID_FECHA=:VFECHA";
// Built from BATCH while the program starts, so BATCH has to stay defined above it.
const QString LINE = BATCH + " AND CTRL=:VCTRL";

// The SQL must name VPV, VUSER and VFECHA, since all three are bound here. ID_FECHA is compared
// for equality, so callers must pass the same date and time the batch was stored with.
db::Query& prepare(db::Query& q, TCON_DB& conn, const QString& sql, const QString& pv, int idUser,
                   const QDateTime& idFecha)
{
    q.close();
    conn.SET_PROPERTIES(q);
    q.setSQL(sql);
    q.bind("VPV", pv).bind("VUSER", idUser).bind("VFECHA", idFecha);
    return q;
}

// The view's fields a title click may order by.
const QStringList VIEW_ORDER{"CTRL",   "FECHAPAGO",    "FOLIO",     "SERIE",         "IMPORTE",     "ABONO",
                             "XPAGAR", "SALDOIMPORTE", "FORMAPAGO", "NOMBRECLIENTE", "DESC_ESTATUS"};

}  // namespace

// CTRL comes from the caller; getLastCtrlById tells the highest one in use.
void TPREPAGODAO::insPrepagoItem(const TPREPAGOBEAN& b, TCON_DB& conDB)
{
    db::Query q;
    prepare(q, conDB,
            "INSERT INTO PREPAGO (ID_FECHA,PUNTOVENTA,ID_USER,CTRL,TIPO_DOC,FOLIO,SERIE,CLIENTE,ABONO,SALDO,IMPORTE,"
            "XPAGAR,TIPO_PAGO,STATUS,FECHAPAGO) VALUES (:VFECHA,:VPV,:VUSER,:VCTRL,:VTD,:VFOLIO,:VSERIE,:VCLIENTE,"
            ":VABONO,:VSALDO,:VIMPORTE,:VXPAGAR,:VTP,:VSTATUS,:VFECHAPAGO)",
            b.PUNTOVENTA, b.ID_USER, b.ID_FECHA);
    q.bind("VCTRL", b.CTRL).bind("VTD", b.TIPO_DOC).bind("VFOLIO", b.FOLIO).bind("VSERIE", b.SERIE);
    q.bind("VCLIENTE", b.CLIENTE).bind("VABONO", b.ABONO).bind("VSALDO", b.SALDO).bind("VIMPORTE", b.IMPORTE);
    q.bind("VXPAGAR", b.XPAGAR).bind("VTP", b.TIPO_PAGO).bind("VSTATUS", b.STATUS).bind("VFECHAPAGO", b.FECHAPAGO);
    q.exec();
}

// Changes only the payment's date, type and amounts; SALDO, IMPORTE and STATUS stay as they were
// inserted.
void TPREPAGODAO::updateDataPrePago(const TPREPAGOBEAN& b, TCON_DB& conDB)
{
    db::Query q;
    prepare(q, conDB,
            "UPDATE PREPAGO SET FECHAPAGO=:VFECHAPAGO,TIPO_PAGO=:VTP,XPAGAR=:VXPAGAR,ABONO=:VABONO WHERE " + LINE,
            b.PUNTOVENTA, b.ID_USER, b.ID_FECHA);
    q.bind("VCTRL", b.CTRL).bind("VFECHAPAGO", b.FECHAPAGO).bind("VTP", b.TIPO_PAGO).bind("VXPAGAR", b.XPAGAR);
    q.bind("VABONO", b.ABONO);
    q.exec();
}

void TPREPAGODAO::updateAbonoYSaldoforPago(const QString& pv, int idUser, const QDateTime& idFecha, int vctrl,
                                           TCON_DB& conDB, double vabono, double vsaldo)
{
    db::Query q;
    prepare(q, conDB, "UPDATE PREPAGO SET ABONO=:VABONO,SALDO=:VSALDO WHERE " + LINE, pv, idUser, idFecha);
    q.bind("VCTRL", vctrl).bind("VABONO", vabono).bind("VSALDO", vsaldo);
    q.exec();
}

// Sets the status whatever it was before; claimStatus is the form that checks the current one.
void TPREPAGODAO::updatStatusPago(const QString& pv, int idUser, const QDateTime& idFecha, int vctrl, int status,
                                  TCON_DB& vconn)
{
    db::Query q;
    prepare(q, vconn, "UPDATE PREPAGO SET STATUS=:VSTATUS WHERE " + LINE, pv, idUser, idFecha);
    q.bind("VCTRL", vctrl).bind("VSTATUS", status);
    q.exec();
}

// Test and change happen in one statement, so a line can be claimed only once: going from 1 to 10,
// the first call changes a row and returns true, and a repeat finds status 10, changes none and
// returns false.
bool TPREPAGODAO::claimStatus(const QString& pv, int idUser, const QDateTime& idFecha, int vctrl, int from, int to,
                              TCON_DB& vconn)
{
    db::Query q;
    prepare(q, vconn, "UPDATE PREPAGO SET STATUS=:VTO WHERE " + LINE + " AND STATUS=:VFROM", pv, idUser, idFecha);
    q.bind("VCTRL", vctrl).bind("VTO", to).bind("VFROM", from);
    q.exec();
    return q.rowsAffected() == 1;
}

int TPREPAGODAO::getLastCtrlById(const QString& pv, int idUser, const QDateTime& idFecha, TCON_DB& vconn)
{
    db::Query q;
    prepare(q, vconn, "SELECT COALESCE(MAX(CTRL),0) AS LASTCTRL FROM PREPAGO WHERE " + BATCH, pv, idUser, idFecha);
    q.open();
    return q.field("LASTCTRL").asInt();
}

double TPREPAGODAO::getTotalPagosXID(const QString& pv, int idUser, const QDateTime& idFecha, TCON_DB& vconn)
{
    db::Query q;
    prepare(q, vconn, "SELECT COALESCE(SUM(XPAGAR),0) AS TOTALXPAGAR FROM PREPAGO WHERE " + BATCH + " AND STATUS=1", pv,
            idUser, idFecha);
    q.open();
    return q.field("TOTALXPAGAR").asDouble();
}

double TPREPAGODAO::getPagosInPrepago(const QString& pv, int idUser, const QDateTime& idFecha, int vctrl, int vfol,
                                      int vtd, const QString& vserie, TCON_DB& conDB)
{
    db::Query q;
    prepare(q, conDB,
            "SELECT COALESCE(SUM(XPAGAR),0) AS PENDIENTE FROM PREPAGO WHERE " + BATCH
                + " AND CTRL<>:VCTRL AND FOLIO=:VFOLIO AND TIPO_DOC=:VTD AND SERIE=:VSERIE AND STATUS=1",
            pv, idUser, idFecha);
    q.bind("VCTRL", vctrl).bind("VFOLIO", vfol).bind("VTD", vtd).bind("VSERIE", vserie.trimmed());
    q.open();
    // Rounding to cents removes the tail a floating-point sum can carry, such as
    // 0.30000000000000004 for 0.1 + 0.2.
    return roundHalfAwayFromZero(q.field("PENDIENTE").asDouble(), 2);
}

// Returns lines of any status, applied ones included, and leaves vibq open for the caller.
void TPREPAGODAO::getPrePagosForFolio(const QString& pv, int idUser, const QDateTime& idFecha, int vfol, int vtd,
                                      const QString& vserie, TCON_DB& conDB, db::Query& vibq)
{
    prepare(vibq, conDB,
            "SELECT * FROM PREPAGO WHERE " + BATCH
                + " AND FOLIO=:VFOLIO AND TIPO_DOC=:VTD AND SERIE=:VSERIE ORDER BY CTRL",
            pv, idUser, idFecha);
    vibq.bind("VFOLIO", vfol).bind("VTD", vtd).bind("VSERIE", vserie.trimmed());
    vibq.open();
}

// A column name cannot be bound as a parameter, so it is joined into the SQL text, and only names
// in VIEW_ORDER get through. " importe " becomes IMPORTE; an unlisted name falls back to CTRL.
QString TPREPAGODAO::orderColumn(const QString& field)
{
    const QString name = field.trimmed().toUpper();
    return VIEW_ORDER.contains(name) ? name : "CTRL";
}

// The inner SELECT lets ORDER BY use computed columns such as SALDOIMPORTE by name, and CTRL
// settles ties. SALDOIMPORTE is what remains after this payment: 500 less 200 paid and 100 to pay
// gives 200. Lines of negative status are hidden.
void TPREPAGODAO::getPreventaByKeys(const QString& pv, int idUser, const QDateTime& idFecha, TCON_DB& conDB,
                                    db::Query& vibq, const QString& orderBy)
{
    // A line whose customer or payment type left its catalog still shows: it is counted in the
    // batch's total and paid by the processing.
    prepare(vibq, conDB,
            "SELECT * FROM (SELECT P.*,P.IMPORTE-(P.ABONO+P.XPAGAR) AS SALDOIMPORTE,TRIM(C.NOMBRE) AS NOMBRECLIENTE,"
            "TRIM(T.DESC_TIPO_PAGO) AS FORMAPAGO,CASE P.STATUS WHEN 1 THEN 'X APLICAR' WHEN 10 THEN 'APLICADO' END "
            "AS DESC_ESTATUS FROM PREPAGO P LEFT JOIN CLIENTES C ON C.CIA=1 AND C.CLAVE=P.CLIENTE "
            "LEFT JOIN TIPO_PAGOS T ON T.ID_TIPO_PAGO=P.TIPO_PAGO WHERE P.PUNTOVENTA=:VPV AND P.ID_USER=:VUSER "
            "AND P.ID_FECHA=:VFECHA AND P.STATUS>=0) ORDER BY "
                + orderColumn(orderBy) + ",CTRL",
            pv, idUser, idFecha);
    vibq.open();
}
