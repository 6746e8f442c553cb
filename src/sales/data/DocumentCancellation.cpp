/*
 * Cancels stored sales documents by updating their rows rather than deleting them: status 5, with
 * the receivables at zero. One entry point takes a document's full key and also undoes what it
 * paid or covered; the other finds a ticket by company and number, writes inventory entries for
 * its goods and fills the layers record for its caller. Both build one key that the helpers share.
 * No commit or rollback is issued here, so a caller has to look at the result before keeping the
 * changes.
 */
#include "sales/data/DocumentCancellation.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/records/TDATA_GEN.h"
#include "inventory/data/TMOV_DIRECTOS.h"
#include "inventory/records/MovementCodes.h"
#include "platform/base/AppError.h"
#include "platform/db/EngineErrors.h"

namespace {

constexpr int INVOICE = 1;
constexpr int TICKET = 2;
constexpr int CREDIT_NOTE = 3;
constexpr int PAYMENT_DOCUMENT = 10;
constexpr int CANCELLED = 5;

// The conditions naming one document's rows of VENTA, CARTERA or PAGOS in a warehouse.
const QString DOCUMENT = " WHERE CIA=:VCIA AND TIPO_DOC=:VTD AND SERIE=:VSERIE AND FOLIO=:VFOL AND FAC_ALM=:VALM";

struct Document {
    int cia, kind, folio;
    QString series, warehouse;
};

// Runs the update on the document's rows that also meet `also`; the rows it changed.
int run(TCON_DB& conn, const QString& sql, const Document& d, const QString& also = {})
{
    // The statement passed in must stop before its WHERE, because the document's key is appended
    // here. Only the key's five parameters are bound, so the extra condition has to be literal
    // text starting with AND.
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL(sql + DOCUMENT + also);
    q.bind("VCIA", d.cia).bind("VTD", d.kind).bind("VSERIE", d.series).bind("VFOL", d.folio);
    q.bind("VALM", d.warehouse);
    q.exec();
    return q.rowsAffected();
}

// Payments not yet counted by a cash cut stay out of every cut; counted ones keep theirs.
void keepOutOfCuts(TCON_DB& conn, const Document& d)
{
    // This reaches payments made on the document itself, through its own key; payments it made on
    // other documents are matched by TD_REL in the helpers below.
    run(conn, "UPDATE PAGOS SET N_CORTE=-1", d, " AND N_CORTE IS NULL");
}

// What a credit note paid, or the cents of its tickets a cash invoice settled: every payment row
// the document wrote (paying kind its own) is zeroed and the document that row paid owes that
// amount again.
void takeBackWhatItPaid(TCON_DB& conn, const Document& d)
{
    db::Query rows;
    conn.SET_PROPERTIES(rows);
    // Zero amounts are skipped, so a second run finds nothing and cannot lower PAGADO twice.
    rows.setSQL("SELECT ID_PAGO,CIA,TIPO_DOC,SERIE,FOLIO,IMPORTE FROM PAGOS WHERE CIA=:VCIA AND TD_REL=:VTD "
                "AND SERIE_FOLIO_PAGOS=:VSERIE AND FOLIO_PAGO=:VFOL AND TIPO_MOV=2 AND IMPORTE<>0 ORDER BY ID_PAGO");
    rows.bind("VCIA", d.cia).bind("VTD", d.kind).bind("VSERIE", d.series).bind("VFOL", d.folio);
    rows.open();
    db::Query update;
    conn.SET_PROPERTIES(update);
    for (; !rows.eof(); rows.next()) {
        // With a payment of 250 on a document whose PAGADO is 400, PAGADO falls to 150 and the
        // payment row then goes to zero. Both updates belong together: one without the other
        // leaves the receivable at odds with its payments.
        update.setSQL("UPDATE CARTERA SET PAGADO=PAGADO-:VIMPORTE WHERE CIA=:VCIA AND TIPO_DOC=:VTD "
                      "AND SERIE=:VSERIE AND FOLIO=:VFOL");
        update.bind("VIMPORTE", rows.field("IMPORTE").asDouble()).bind("VCIA", rows.field("CIA").asInt());
        update.bind("VTD", rows.field("TIPO_DOC").asInt()).bind("VSERIE", rows.field("SERIE").asString());
        update.bind("VFOL", rows.field("FOLIO").asInt());
        update.exec();
        update.setSQL("UPDATE PAGOS SET IMPORTE=0 WHERE ID_PAGO=:VID");
        update.bind("VID", rows.field("ID_PAGO").asInt());
        update.exec();
    }
}

// The payments a payment document covered are free for another one.
void freeCoveredPayments(TCON_DB& conn, const Document& d)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    // Amounts stay as they are, since the money was still received; only the link is cleared,
    // after which the row no longer matches this document.
    q.setSQL("UPDATE PAGOS SET FOLIO_PAGO=NULL WHERE CIA=:VCIA AND TD_REL=:VTD AND SERIE_FOLIO_PAGOS=:VSERIE "
             "AND FOLIO_PAGO=:VFOL");
    q.bind("VCIA", d.cia).bind("VTD", PAYMENT_DOCUMENT).bind("VSERIE", d.series).bind("VFOL", d.folio);
    q.exec();
}

// One entry per line of the ticket, numbered from 1 in line order, in the ticket's warehouse.
void returnGoods(TCON_DB& conn, const Document& d, const TDATA_GEN& DATOS, const QDateTime& fecha)
{
    db::Query lines;
    conn.SET_PROPERTIES(lines);
    lines.setSQL("SELECT PRODUCTO,CANTIDAD,FACTOR_CONV FROM FAC_DET WHERE CIA=:VCIA AND TIPO_DOC=:VTD "
                 "AND SERIE=:VSERIE AND FOLIO=:VFOL ORDER BY CTRL");
    lines.bind("VCIA", d.cia).bind("VTD", d.kind).bind("VSERIE", d.series).bind("VFOL", d.folio);
    lines.open();
    TMOV_DIRECTOS mov;
    int line = 0;
    for (; !lines.eof(); lines.next()) {
        // One record serves all the lines, so each value that differs by line must be set again on
        // every pass.
        mov.VALM_MOV = mov.VALMACEN = d.warehouse;
        mov.VCIA = static_cast<qint16>(d.cia);
        mov.VMAT = lines.field("PRODUCTO").asString().trimmed();
        mov.VFECHA = fecha;
        mov.VSTATUS = DATOS.STATUS;
        mov.VCANTIDAD = lines.field("CANTIDAD").asDouble();
        mov.VFAC_CONV = lines.field("FACTOR_CONV").asDouble();
        mov.VORDEN = 0;
        mov.VOBSERV = DATOS.DESC_STATUS;
        // The voucher is the ticket's number, the same value CANCELAR_TICKET puts in PK_VALE of
        // the layers.
        mov.VVALE = QString::number(d.folio);
        mov.VCAM_OR = mov.VCAM_DEST = "0";
        mov.VUNI = 1;
        mov.VP_COMPRA = 0;
        mov.VCTRL = static_cast<qint16>(++line);
        mov.INS_ALMACEN(conn.DB_.get(), conn.DBT_.get());
    }
}

}  // namespace

int DocumentCancellation::cancelar_documento(int vtd, int vfol, const QString& vserie, int vcia, const QString& valm,
                                             TCON_DB& vconn)
{
    const Document d{vcia, vtd, vfol, vserie, valm};
    // The count returned at the end is of receivables alone: it is 0 when no active one matched,
    // even if the sale row was cancelled. The steps below run whatever the count.
    const int receivables = run(vconn, "UPDATE CARTERA SET STATUS=5,IMPORTE=0,PAGADO=0", d, " AND STATUS=0");
    run(vconn, "UPDATE VENTA SET STATUS=5", d, " AND STATUS=0");
    keepOutOfCuts(vconn, d);
    // The kind decides what else is undone: invoices and credit notes give back amounts they paid,
    // payment documents release the payments they covered, and other kinds, tickets among them,
    // need neither step here.
    if (vtd == CREDIT_NOTE || vtd == INVOICE)
        takeBackWhatItPaid(vconn, d);
    else if (vtd == PAYMENT_DOCUMENT)
        freeCoveredPayments(vconn, d);
    return receivables;
}

QString DocumentCancellation::CANCELAR_TICKET(const TDATA_GEN& DATOS, TCON_DB& CONN, TOBJ_INV_PEPS& layers)
{
    // A refusal and a failure both reach the caller as text, so only "OK" means the ticket was
    // cancelled. A standard exception can come after some updates have run, and those are not
    // undone here.
    try {
        return cancelTicketOrRaise(DATOS, CONN, layers);
    } catch (const std::exception& e) {
        return kTicketNotCancelled + db::toldAndLogged(e, "DocumentCancellation");
    }
}

QString DocumentCancellation::cancelTicketOrRaise(const TDATA_GEN& DATOS, TCON_DB& CONN, TOBJ_INV_PEPS& layers)
{
    const QString folio = QString::number(DATOS.FOL);
    db::Query q;
    CONN.SET_PROPERTIES(q);
    // Several series can hold the same number, and the lowest status comes first: with series A at
    // 5 and B at 0, B is taken. The cancelled refusal below therefore means that no row with a
    // lower status exists.
    q.setSQL("SELECT FIRST 1 STATUS,FACTURA,SERIE,FAC_ALM FROM VENTA WHERE CIA=:VCIA AND TIPO_DOC=:VTD "
             "AND FOLIO=:VFOL ORDER BY STATUS,SERIE");
    q.bind("VCIA", DATOS.VCIA).bind("VTD", TICKET).bind("VFOL", DATOS.FOL);
    q.open();
    if (q.eof())
        return "TICKET NO ENCONTRADO";
    if (q.field("STATUS").asInt() == CANCELLED)
        return "ERROR DE ESTATUS INVALIDO DEL TIKET " + folio;
    if (!q.field("FACTURA").isNull())
        return "ERROR EL TICKET YA ESTA ASIGNADO UNA FACTURA ";
    // Series and warehouse come from the row found, and must be copied before the query is closed.
    const Document d{DATOS.VCIA, TICKET, DATOS.FOL, q.field("SERIE").asString(), q.field("FAC_ALM").asString()};
    q.close();
    // The date is parsed before the first update, so an invalid one raises with nothing changed.
    const std::optional<QDateTime> fecha = sysfmt::toDateTime(DATOS.FECHA.trimmed());
    if (!fecha)
        throw AppError("'" + DATOS.FECHA + "' no es una fecha valida");

    // Another workstation may have cancelled it since the read: only an active ticket goes on.
    if (run(CONN, "UPDATE VENTA SET STATUS=5,COMISION=0,PORC_COM=0", d, " AND STATUS=0") == 0)
        return "ERROR DE ESTATUS INVALIDO DEL TIKET " + folio;
    // No status condition is needed, because the update of VENTA above has already let through
    // only an active ticket.
    run(CONN, "UPDATE CARTERA SET STATUS=5,IMPORTE=0,PAGADO=0", d);
    keepOutOfCuts(CONN, d);
    returnGoods(CONN, d, DATOS, *fecha);

    // The caller's record is cleared only once the goods' entries are written, so a refusal leaves
    // it untouched and no value from an earlier use survives. Date, warehouse and voucher repeat
    // those of the entries.
    layers = TOBJ_INV_PEPS();
    layers.FECHA = *fecha;
    layers.VCIA = d.cia;
    layers.PK_ALMACEN = layers.PK_ALM_MOV = d.warehouse;
    layers.C_TIPO_MOV = MovCode::CANCELACION_TICKET;
    layers.PK_VALE = folio;
    layers.C_VCO = layers.C_VCD = "0";
    layers.DOC_TIPO = TICKET;
    layers.DOC_SERIE = d.series;
    layers.DOC_FOLIO = d.folio;
    return "OK";
}
