/*
 * Stores purchase headers (DEUDAS) and their payables (CARTERA_PROV), hands out entry folios,
 * keeps exchange rates and runs the payables lists. A payable belongs to the purchase with the
 * same company, supplier and invoice number, and its FOLIO holds that invoice number. The balance
 * is computed as IMPORTE - PAGADO wherever it is needed. Instance methods work on the member query
 * IBQ or on its database and transaction, whereas static ones take the connection from the caller.
 * The lists by options and their totals share one WHERE builder and one binder, so both cover the
 * same payables.
 */
#include "finance/data/TCTAXPAG.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"
#include "core/base/TMANAGER_LIST.h"
#include "finance/data/NullableDates.h"
#include "platform/base/AppError.h"
#include "platform/db/DbError.h"

namespace {

// Days from the due date to today: negative before it.
const QString DIAS = "CAST('NOW' AS DATE) - CAST(d.FECHA_VCTO AS DATE)";
// Firebird's code of a primary or unique key already taken, and the key of a series and entry folio.
constexpr long UNIQUE_KEY_VIOLATION = 335544665;
// Compared with the text of the database error, so it has to match the constraint's name in the
// schema.
const QString ENTRY_FOLIO_KEY = "UQ_DEUDAS_ENTRADA";

// An inner join: a payable without its purchase header appears neither in the lists by options nor
// in their totals. The text starts with a blank because it is appended to a column list.
const QString PAYABLES_WITH_PURCHASE =
    " FROM CARTERA_PROV d JOIN DEUDAS DE ON DE.CIA=d.CIA AND DE.ID_PROV=d.CVE_PROV AND DE.FACTURA=d.FOLIO";

// The row of CARTERA_PROV that a payable writes, the same on insert and on update.
db::Query& bindCartera(db::Query& q, const TCUENTABEAN& VBEAN)
{
    // FOLIO and FACTURA both take VFACTURA, which is what lets the joins match d.FOLIO with
    // DE.FACTURA. The paid amount is not bound here, because the UPDATE has no such parameter.
    return q.bind("VCIA", VBEAN.VCIA)
        .bind("VFOLIO", VBEAN.VFACTURA)
        .bind("VFAC_ALM", VBEAN.VFAC_ALM)
        .bind("VCVE_PROV", VBEAN.VCVE_PROV)
        .bind("VFECHA_DOCTO", dateTimeOrNull(VBEAN.VFECHA_DOC))
        .bind("VFECHA", dateTimeOrNull(VBEAN.VFECHA_RECEP))
        .bind("VFECHA_VCTO", dateTimeOrNull(VBEAN.VFECHA_VCTO))
        .bind("VFACTURA", VBEAN.VFACTURA)
        .bind("VIMPORTE", VBEAN.VIMPORTE_ORIGINAL)
        .bind("VTIPO_PAGO", VBEAN.VTIPO_PAGO)
        .bind("VSTATUS", VBEAN.VSTATUS);
}

}  // namespace

// IBQ is attached to the connection once, here. The methods that use it share its single result
// set, so each of them ends whatever listing the previous one left open.
TCTAXPAG::TCTAXPAG(TCON_DB& VCONN) { VCONN.SET_PROPERTIES(IBQ); }

// The invoice number comes from VFOLIO here, and the amount from VIMPORTE_ORIGINAL, so the
// procedure's VIMPORTE and VTOTAL receive the same value.
void TCTAXPAG::INSERTAR_DEUDA(const TCUENTABEAN& VBEAN, TCON_DB& VCONN)
{
    EXEC_INS_DEUDA(VBEAN, {VBEAN.VFOLIO, VBEAN.VIMPORTE_ORIGINAL, dateTimeOrNull(VBEAN.VFECHAWEB), VBEAN.VIDUSER},
                   VCONN);
}

// The invoice number, amount, web update date and user come from call; the other values come from
// the record, except the paid amount. That one is sent as 0, whatever VBEAN.VPAGADO holds.
void TCTAXPAG::EXEC_INS_DEUDA(const TCUENTABEAN& VBEAN, const DeudaCall& call, TCON_DB& VCONN)
{
    auto sp = VCONN.storedProc("INS_DEUDA");
    sp.bind("VCIA", VBEAN.VCIA)
        .bind("VALMA", VBEAN.VFAC_ALM)
        .bind("VFECHA", dateTimeOrNull(VBEAN.VFECHA_RECEP))
        .bind("VPROV", VBEAN.VCVE_PROV)
        .bind("VFAC", call.factura)
        .bind("VIMPORTE", call.importe)
        .bind("VIVA", VBEAN.VIVA)
        .bind("VTOTAL", VBEAN.VIMPORTE_ORIGINAL)
        .bind("VPAGADO", 0.0)
        .bind("VMONEDA", VBEAN.VMONEDA)
        .bind("VFECHA_CAP", dateOrNull(VBEAN.VFECHA_CAP))
        .bind("VFECHA_VEN", dateOrNull(VBEAN.VFECHA_VCTO))
        .bind("VFECHA_FAC", dateOrNull(VBEAN.VFECHA_DOC))
        .bind("VIEPS", VBEAN.VIEPS)
        .bind("VDESCUENTO", VBEAN.VDESC)
        .bind("VTIPO_PAGO", VBEAN.VTIPO_PAGO)
        .bind("VSTATUS", VBEAN.VSTATUS)
        .bind("VFOLIO_ENTRADA", VBEAN.VFOLIO_IN)
        .bind("VSERIE", VBEAN.VSERIE)
        .bind("VTRX", VBEAN.VTRX_WEB)
        .bind("VFECHAUPDATEWEB", call.fechaUpdateWeb)
        .bind("VID_USER", call.idUser)
        .bind("VTC", VBEAN.VTIPOCAMBIO)
        .bind("VIDSOCIO", VBEAN.VIDSOCIO);
    sp.execProc();
}

void TCTAXPAG::INSERTAR_CARTERA(const TCUENTABEAN& VBEAN)
{
    IBQ.close();
    IBQ.setSQL("INSERT INTO CARTERA_PROV (CIA, TIPO_DOC, FOLIO, FAC_ALM, CVE_PROV, FECHA_DOCTO, FECHA, FECHA_VCTO, "
               "FACTURA, IMPORTE, PAGADO, TIPO_PAGO, STATUS, IMPORTE_ORIGINAL) VALUES (:VCIA, 1, :VFOLIO, :VFAC_ALM, "
               ":VCVE_PROV, :VFECHA_DOCTO, :VFECHA, :VFECHA_VCTO, :VFACTURA, :VIMPORTE, :VPAGADO, :VTIPO_PAGO, "
               ":VSTATUS, :VIMPORTE)");
    // Paid is the one value the insert needs beyond the shared ones. VIMPORTE is named twice in
    // the statement, so IMPORTE and IMPORTE_ORIGINAL start out equal.
    bindCartera(IBQ, VBEAN).bind("VPAGADO", VBEAN.VPAGADO);
    IBQ.exec();
}

// PAGADO is absent from the SET list, so the balance moves with the new amount: a payable of 1000
// with 300 paid, set to 1200, then owes 900. Company, document type, supplier and folio identify
// the row and are not changed.
int TCTAXPAG::ACTUALIZAR_CARTERA(const TCUENTABEAN& VBEAN)
{
    IBQ.close();
    IBQ.setSQL("UPDATE CARTERA_PROV SET FAC_ALM=:VFAC_ALM, FECHA_DOCTO=:VFECHA_DOCTO, FECHA=:VFECHA, "
               "FECHA_VCTO=:VFECHA_VCTO, FACTURA=:VFACTURA, IMPORTE=:VIMPORTE, IMPORTE_ORIGINAL=:VIMPORTE, "
               "TIPO_PAGO=:VTIPO_PAGO, STATUS=:VSTATUS WHERE CIA=:VCIA AND TIPO_DOC=1 AND CVE_PROV=:VCVE_PROV AND "
               "FOLIO=:VFOLIO");
    bindCartera(IBQ, VBEAN);
    IBQ.exec();
    return IBQ.rowsAffected();
}

// Looks for that exact day and does not fall back to an earlier one. As the query admits only
// rates above 0, -1 cannot be mistaken for a stored rate; callers must test for it before
// multiplying.
double TCTAXPAG::GET_TC(const QDate& VFECHA, int IDMONEDA)
{
    IBQ.close();
    // A rate row saved with its rate empty (null) or 0 holds no rate.
    IBQ.setSQL("SELECT TIPO_CAMBIO FROM TIPO_CAMBIO WHERE MONEDA=:VIDMONEDA AND FECHA=:VFECHA AND TIPO_CAMBIO>0");
    IBQ.bind("VIDMONEDA", IDMONEDA).bind("VFECHA", VFECHA);
    IBQ.open();
    const double rate = IBQ.eof() ? -1 : IBQ.field(0).asDouble();
    IBQ.close();
    return rate;
}

// One statement covers both cases: a second call for the same day and currency overwrites the
// first rate instead of adding a row. Storing 0 makes GET_TC answer -1 for that day.
void TCTAXPAG::SET_TC(const QDate& VFECHA, int VIDMONEDA, double VTIPOC)
{
    IBQ.close();
    IBQ.setSQL("UPDATE OR INSERT INTO TIPO_CAMBIO (FECHA, MONEDA, TIPO_CAMBIO) VALUES (:VFECHA, :VIDMONEDA, :VTIPOC) "
               "MATCHING (FECHA, MONEDA)");
    IBQ.bind("VFECHA", VFECHA).bind("VIDMONEDA", VIDMONEDA).bind("VTIPOC", VTIPOC);
    IBQ.exec();
}

// Only reads the highest stored folio and reserves nothing; new folios come from
// NEXT_FOLIO_ENTRADA. Null folios are filtered out, so a series whose purchases all lack one gives
// 0 through the eof test.
int TCTAXPAG::FIND_LAST_ID(TCON_DB& VCONN, const QString& VSERIE)
{
    try {
        db::Query q;
        VCONN.SET_PROPERTIES(q);
        q.setSQL("SELECT FIRST 1 FOLIO_ENTRADA FROM DEUDAS WHERE SERIE=:VSERIE AND FOLIO_ENTRADA IS NOT NULL "
                 "ORDER BY FOLIO_ENTRADA DESC");
        q.bind("VSERIE", VSERIE);
        q.open();
        return q.eof() ? 0 : q.field(0).asInt();
    } catch (const std::exception&) {
        // No return follows, so this call has to leave by throwing.
        rethrowWithin("Error FIND_LAST_ID:");
    }
}

int TCTAXPAG::NEXT_FOLIO_ENTRADA(TCON_DB& VCONN, const QString& VSERIE)
{
    // Two workstations taking a folio of one series at the same moment conflict on its counter;
    // the call undoes only itself, so it runs again.
    constexpr int kAttempts = 5;
    // The loop has no bound of its own and ends by return or throw. Conflicts on attempts 1 to 4
    // lead to another try, the fifth is passed on, and an error of another kind leaves at once.
    for (int attempt = 1;; ++attempt) {
        try {
            auto sp = VCONN.storedProc("NEXT_FOLIO_ENTRADA");
            sp.bind("VSERIE", VSERIE);
            sp.execProc();
            return sp.output("FOLIO").asInt();
        } catch (const db::DbError& e) {
            if (!e.isConflict() || attempt == kAttempts)
                throw;
        }
    }
}

void TCTAXPAG::STORE_UNDER_ENTRY_FOLIO(TCUENTABEAN& VBEAN, TCON_DB& VCONN,
                                       const std::function<void(const TCUENTABEAN&)>& write)
{
    constexpr int kAttempts = 5;
    // A folio already in the record is tried first, so a caller can keep a number it was given.
    // The series is trimmed so that "A" and "A " ask for the same counter.
    if (VBEAN.VFOLIO_IN == 0)
        VBEAN.VFOLIO_IN = NEXT_FOLIO_ENTRADA(VCONN, VBEAN.VSERIE.trimmed());
    for (int attempt = 1;; ++attempt) {
        try {
            // write must take the folio from the record it receives, because VFOLIO_IN changes
            // between attempts.
            write(VBEAN);
            return;
        } catch (const db::DbError& e) {
            // Both tests are needed: a different unique key, or any other database error, would
            // not be cured by another folio, so it goes to the caller unchanged.
            if (!e.has(UNIQUE_KEY_VIOLATION) || !e.message().contains(ENTRY_FOLIO_KEY))
                throw;
            // Checked before another folio is drawn, so the message names the folio that was
            // refused last. Starting from 0, five failed writes use up five folios; starting from
            // a given folio, they use up four.
            if (attempt == kAttempts)
                throw EntryFolioTaken(QString("EL FOLIO DE ENTRADA %1 DE LA SERIE %2 YA ESTA EN OTRA COMPRA; INTENTE "
                                              "DE NUEVO")
                                          .arg(VBEAN.VFOLIO_IN)
                                          .arg(VBEAN.VSERIE),
                                      e.message());
        }
        // Placed after the try block so that a failure of the counter itself reaches the caller
        // and is not taken for a folio collision.
        VBEAN.VFOLIO_IN = NEXT_FOLIO_ENTRADA(VCONN, VBEAN.VSERIE.trimmed());
    }
}

// VIBQ must already be attached to a connection, since only its text and parameters are set here.
// The search is fixed to company 1, and a purchase whose currency is not in MONEDA still shows,
// with a null description.
void TCTAXPAG::FIND_FAC_BY_FOLIOIN(db::Query& VIBQ, int VFOL_IN, const QString& VSERIE)
{
    VIBQ.close();
    VIBQ.setSQL("SELECT DE.FOLIO_ENTRADA, DE.ALMACEN, DE.ID_PROV, DE.FACTURA, DE.IMPORTE, DE.STATUS, DE.MONEDA, "
                "M.DESCRIPCION DESC_MONEDA FROM DEUDAS DE LEFT JOIN MONEDA M ON DE.MONEDA=M.ID_MONEDA "
                "WHERE DE.CIA=:VCIA AND DE.SERIE=:VSERIE AND DE.FOLIO_ENTRADA=:VFOLIN");
    VIBQ.bind("VCIA", 1).bind("VSERIE", VSERIE).bind("VFOLIN", VFOL_IN);
    VIBQ.open();
}

std::optional<TListMapString> TCTAXPAG::FIND_FAC_BY_FOLIOIN_(int VFOL_IN, const QString& VSERIE)
{
    // A separate query on IBQ's database and transaction leaves a listing open in IBQ undisturbed
    // and still sees rows written earlier in that transaction.
    db::Query q(IBQ.database(), IBQ.transaction());
    FIND_FAC_BY_FOLIOIN(q, VFOL_IN, VSERIE);
    if (q.eof())
        return std::nullopt;
    return TIBQ_CONV::IBQTOLIST(q);
}

// VCLI is compared with CVE_PROV, so it takes the supplier's key, and VFAC is compared with the
// payable's FOLIO. VIBQ must come already attached to a connection and is left open.
void TCTAXPAG::FIND_FAC(db::Query& VIBQ, const QString& VCLI, const QString& VFAC)
{
    VIBQ.close();
    VIBQ.setSQL("SELECT IMPORTE, PAGADO, STATUS, FECHA_DOCTO FROM CARTERA_PROV CP WHERE CP.CIA=:VCIA AND "
                "CP.TIPO_DOC=:VTD AND CP.FOLIO=:VFOL AND CP.CVE_PROV=:VCVE_PROV");
    VIBQ.bind("VCIA", 1).bind("VTD", 1).bind("VFOL", VFAC).bind("VCVE_PROV", VCLI);
    VIBQ.open();
}

namespace {

// Builds the part both supplier listings share. The entry columns bring their own trailing comma,
// so leaving them out still gives a valid column list. The text ends in a blank, ready for a
// further condition or an ORDER BY, and payables of status 5 or higher are left out.
QString payablesOf(bool withEntry)
{
    return QString(
               "SELECT %1d.IMPORTE, d.PAGADO, d.CVE_PROV, d.FOLIO, d.IMPORTE - d.PAGADO SALDO, d.FECHA_DOCTO, "
               "d.FECHA_VCTO, %2 DIAS, PROV.NOMBRE, DE.MONEDA, M.DESCRIPCION DESC_MONEDA "
               "FROM CARTERA_PROV d JOIN DEUDAS DE ON DE.CIA=d.CIA AND DE.FACTURA=d.FOLIO AND DE.ID_PROV=d.CVE_PROV "
               "LEFT JOIN MONEDA M ON M.ID_MONEDA=DE.MONEDA LEFT JOIN PROVEEDOR PROV ON PROV.CVE_PROV=d.CVE_PROV "
               "WHERE d.CIA=1 AND d.TIPO_DOC=1 AND d.STATUS<5 AND d.CVE_PROV=:VCLI ")
        .arg(withEntry ? "DE.FOLIO_ENTRADA, DE.SERIE, " : "", DIAS);
}

}  // namespace

// Returns IBQ itself, open, so the rows must be read before another method of this object reuses
// it.
db::Query& TCTAXPAG::FIND_FACS(const QString& VCLI)
{
    IBQ.close();
    // Rounding comes before the comparison so that a fraction left by the subtraction does not
    // count as debt: 0.0100001 becomes 0.01 and is left out, while 0.02 is listed.
    IBQ.setSQL(payablesOf(true) + "AND ROUND(d.IMPORTE - d.PAGADO, 2) > 0.01");
    IBQ.bind("VCLI", VCLI);
    IBQ.open();
    return IBQ;
}

// Has no balance condition, so paid invoices are listed too, ordered by amount. The result is IBQ
// and lasts until its next use.
db::Query& TCTAXPAG::FIND_ALL_FACS_BY_CLI(const QString& VCLI)
{
    IBQ.close();
    IBQ.setSQL(payablesOf(false) + "ORDER BY d.IMPORTE");
    IBQ.bind("VCLI", VCLI);
    IBQ.open();
    return IBQ;
}

// Lines are matched by invoice and supplier together, as two suppliers may use the same invoice
// number. The left join keeps a line whose unit is not in UNIDAD.
TListMapString TCTAXPAG::GET_DETAIL_COMPRA(const QString& VFOL, const QString& VPROV, TCON_DB& VCONN)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    q.setSQL("SELECT DC.CIA, DC.CTRL, DC.CAJAS N_CAJAS, '$' T, DC.PROD PRODUCTO, DC.CANTIDAD, DC.PRECIO, DC.TOTAL, "
             "DC.NOMBRE, U.DESCRIPCION DESC_UNI, '' DESC_DET FROM DET_COMPRA DC LEFT JOIN UNIDAD U ON "
             "U.CVE_UNIDAD=DC.UNIDAD WHERE DC.CIA=1 AND DC.FACTURA=:VFOL AND DC.PROV=:VPROV ORDER BY DC.CTRL");
    q.bind("VFOL", VFOL).bind("VPROV", VPROV);
    q.open();
    return TIBQ_CONV::IBQTOLIST(q);
}

// Expects an open query that returns all the columns read below. It rewinds to the first row, so
// the caller's position does not matter, and leaves the query at its end.
std::optional<QList<TDETALLE_COMPRA>> TCTAXPAG::FILL_LIST_BEAN_DETAIL(db::Query& VIBQ)
{
    if (VIBQ.isEmpty())
        return std::nullopt;
    QList<TDETALLE_COMPRA> lines;
    for (VIBQ.first(); !VIBQ.eof(); VIBQ.next()) {
        TDETALLE_COMPRA d;
        d.VCIA = VIBQ.field("CIA").asInt();
        d.VCTRL = VIBQ.field("CTRL").asInt();
        d.VPROV = VIBQ.field("PROV").asString();
        d.VFAC = VIBQ.field("FACTURA").asString();
        d.VPROD = VIBQ.field("PROD").asString();
        d.VNOM = VIBQ.field("NOMBRE").asString();
        d.VCB = VIBQ.field("CB").asString();
        d.VPRECIOSINIVA = VIBQ.field("PRECIOSINIVA").asDouble();
        d.VPRECIO_COMPRA_NETO = VIBQ.field("PRECIO_COMPRA_NETO").asDouble();
        d.VIMPORTE_GANANCIA1_2 = VIBQ.field("IMPORTE_GANANCIA1").asDouble();
        d.VIMPORTE_GANANCIA2_2 = VIBQ.field("IMPORTE_GANANCIA2").asDouble();
        d.VIVA = VIBQ.field("IVA").asInt();
        lines.append(d);
    }
    return lines;
}

// The last day is included by comparing with the day after it: for 1 to 31 March the condition is
// FECHA < 1 April, which keeps a receipt of 31 March at 18:40.
void TCTAXPAG::GET_ALL_FAC(TCON_DB& VCONN, db::Query& VIBQ, int VSTAT, int VCIA, const QDate& VFINI, const QDate& VFFIN,
                           const QString& VFAC)
{
    VIBQ.close();
    VCONN.SET_PROPERTIES(VIBQ);
    // The catalog number is tested in the join and not in the WHERE, so a purchase whose
    // STATUS_FISICO has no catalog entry still appears, with VALOR_1 null.
    QString sql =
        "SELECT d.IMPORTE, d.PAGADO, d.CVE_PROV, d.FOLIO, d.IMPORTE - d.PAGADO SALDO, d.FECHA, d.FECHA_VCTO, " + DIAS
        + " DIAS, d.STATUS, DE.FECHA_UPDATE_TRXWEB, DE.TRX_WEB, DE.STATUS_FISICO, C.VALOR_1, PROV.NOMBRE "
          "FROM CARTERA_PROV d JOIN DEUDAS DE ON DE.CIA=d.CIA AND DE.ID_PROV=d.CVE_PROV AND DE.FACTURA=d.FOLIO "
          "LEFT JOIN CATALOGOS_DET C ON C.IDCATALOGOSYS=3 AND C.IDCATALOGODET=DE.STATUS_FISICO "
          "LEFT JOIN PROVEEDOR PROV ON PROV.CVE_PROV=d.CVE_PROV "
          "WHERE d.CIA=:VCIA AND d.FECHA>=:VF_INI AND d.FECHA<:VF_FIN";
    if (VSTAT != -1)
        sql += " AND d.STATUS=:VSTAT";
    if (!VFAC.isEmpty())
        sql += " AND d.FOLIO LIKE '%' || :VFAC || '%'";
    VIBQ.setSQL(sql + " ORDER BY d.FECHA_DOCTO DESC");
    VIBQ.bind("VCIA", VCIA).bind("VF_INI", VFINI).bind("VF_FIN", VFFIN.addDays(1));
    // These two tests must mirror the ones that built the text, because a parameter exists only
    // when its condition was added.
    if (VSTAT != -1)
        VIBQ.bind("VSTAT", VSTAT);
    if (!VFAC.isEmpty())
        VIBQ.bind("VFAC", VFAC);
    VIBQ.open();
}

void TCTAXPAG::GET_ALL_FAC_BY_PARAMS(TCON_DB& VCONN, db::Query& VIBQ, const TMapString& PARAMS_LOCAL)
{
    listByParams(VCONN, VIBQ, PARAMS_LOCAL, false);
}

void TCTAXPAG::GET_ALL_FAC_DETAIL_BY_PARAMS(TCON_DB& VCONN, db::Query& VIBQ, const TMapString& PARAMS_LOCAL)
{
    listByParams(VCONN, VIBQ, PARAMS_LOCAL, true);
}

// Company, status and the paid or unpaid choice are part of every listing; supplier, dates and due
// days are added only when their option is given. A flag is on only when its trimmed value is
// exactly "T".
QString TCTAXPAG::whereByParams(const TMapString& PARAMS_LOCAL)
{
    using L = TMANAGER_LIST;
    const auto flag = [&](const char* key) { return L::FIND_IN_LIST(PARAMS_LOCAL, key).trimmed() == "T"; };
    QString sql = " WHERE d.CIA=:VCIA AND d.STATUS=:VSTAT";
    // The balance in cents, so a balance of exactly one cent counts as paid.
    sql +=
        flag("VPAGADAS") ? " AND ROUND(d.IMPORTE - d.PAGADO, 2) <= 0.01" : " AND ROUND(d.IMPORTE - d.PAGADO, 2) > 0.01";
    if (!L::FIND_IN_LIST(PARAMS_LOCAL, "VPROV").isEmpty())
        sql += " AND d.CVE_PROV=:VPROV";
    // The start date alone switches on both limits, so VFECHAFIN has to be given with it.
    if (!L::FIND_IN_LIST(PARAMS_LOCAL, "VFECHAINI").isEmpty())
        sql += " AND d.FECHA>=:VF_INI AND d.FECHA<:VF_FIN";
    // Overdue wins when both flags are on. VDIAS has to be negative, as days before the due date
    // are: with -7, an invoice due in 7 days is listed and one due in 8 is not. An invoice due
    // today gives 0 and falls in neither group.
    if (flag("VVENCIDAS"))
        sql += " AND " + DIAS + " > 0";
    else if (flag("VPORVENCER"))
        sql += " AND " + DIAS + " >= :VDIAS AND " + DIAS + " < 0";
    return sql;
}

void TCTAXPAG::bindByParams(db::Query& VIBQ, const TMapString& PARAMS_LOCAL)
{
    using L = TMANAGER_LIST;
    // Asks the statement which parameters it has instead of testing the options again, so the
    // binding follows whatever whereByParams added. The SQL must therefore be set before this
    // method is called.
    const QStringList& names = VIBQ.paramNames();
    VIBQ.bind("VCIA", L::FIND_IN_LIST_TO_INT(PARAMS_LOCAL, "VCIA"))
        .bind("VSTAT", L::FIND_IN_LIST_TO_INT(PARAMS_LOCAL, "VSTATUS"));
    if (names.contains("VPROV"))
        VIBQ.bind("VPROV", L::FIND_IN_LIST(PARAMS_LOCAL, "VPROV"));
    // One day is added to the end date to match the strict "less than" in the condition, so the
    // whole last day counts.
    if (names.contains("VF_INI"))
        VIBQ.bind("VF_INI", L::FIND_IN_LIST_TO_DATETIME(PARAMS_LOCAL, "VFECHAINI").date())
            .bind("VF_FIN", L::FIND_IN_LIST_TO_DATETIME(PARAMS_LOCAL, "VFECHAFIN").date().addDays(1));
    if (names.contains("VDIAS"))
        VIBQ.bind("VDIAS", L::FIND_IN_LIST_TO_INT(PARAMS_LOCAL, "VDIAS"));
}

void TCTAXPAG::listByParams(TCON_DB& VCONN, db::Query& VIBQ, const TMapString& PARAMS_LOCAL, bool detail)
{
    using L = TMANAGER_LIST;
    const auto flag = [&](const char* key) { return L::FIND_IN_LIST(PARAMS_LOCAL, key).trimmed() == "T"; };
    // CVE_MONEDA joins the trimmed supplier key and the currency into one value, so a supplier
    // owed in two currencies has two of them: supplier "P01" with currency 0 gives "P010".
    const QString header =
        "SELECT TRIM(d.CVE_PROV) || DE.MONEDA CVE_MONEDA, DE.SERIE, DE.FOLIO_ENTRADA, d.IMPORTE, d.PAGADO, DE.ID_PROV, "
        "DE.FACTURA, d.IMPORTE - d.PAGADO SALDO, d.FECHA FECHA_FAC, d.FECHA_VCTO, "
        + DIAS
        + " DIAS, CASE DE.TIPO_PAGO WHEN 0 THEN 'CONTADO' WHEN 1 THEN 'CREDITO' END DESC_TIPOVENTA, d.STATUS, "
          "DE.MONEDA, PROV.NOMBRE, M.DESCRIPCION DESC_MONEDA";
    const QString from = PAYABLES_WITH_PURCHASE
                         + " LEFT JOIN PROVEEDOR PROV ON PROV.CVE_PROV=d.CVE_PROV "
                           "LEFT JOIN MONEDA M ON M.ID_MONEDA=DE.MONEDA";
    QString sql;
    // The detail form repeats the payable for each movement: three payments give three rows with
    // the same IMPORTE and SALDO, so adding those columns up would count the debt three times. A
    // payable without movements keeps one row, with the movement columns null.
    if (detail)
        sql = header
              + ", P.TIPO_PAGO TP, P.FECHA FECHA_MOV, P.TIPO_MOV, P.NO_CHEQUE, P.IMPORTE IMPORTE_MOV, P.NO_DOC, "
                "P.CONCEPTO, P.FECHA_COB, T.DESC_TIPO_PAGO"
              + from
              + " LEFT JOIN PAGOS_COMPRAS P ON P.CIA=d.CIA AND P.FACTURA=d.FOLIO AND P.ID_PROV=d.CVE_PROV "
                "LEFT JOIN TIPO_PAGOS_PROV T ON T.ID_TIPO_PAGO=P.TIPO_PAGO";
    else
        sql = header + ", CASE d.TIPO_PAGO WHEN 0 THEN 'EFECTIVO' WHEN 1 THEN 'CREDITO' ELSE 'DESCONOCIDO' END DESC_TP"
              + from;
    sql += whereByParams(PARAMS_LOCAL);

    // Ordering by days is honoured only when one of these three filters is on; it puts the longest
    // overdue first, for example 30, 5, -2.
    const bool byDays = flag("VPAGADAS") || flag("VVENCIDAS") || flag("VPORVENCER");
    // A code that is unknown, or that does not apply to the chosen form, adds no ORDER BY and
    // leaves the row order to the database.
    const QString order = L::FIND_IN_LIST(PARAMS_LOCAL, "VORDERBY").trimmed();
    if (order == "F")
        sql += " ORDER BY FECHA_FAC";
    else if (order == "T")
        sql += " ORDER BY DE.FACTURA";
    else if (order == "I")
        sql += " ORDER BY DE.FOLIO_ENTRADA";
    else if (order == "D" && byDays)
        sql += " ORDER BY " + DIAS + " DESC";
    else if (order == "R" && !detail)
        sql += " ORDER BY PROV.NOMBRE, DE.MONEDA, d.FECHA";
    else if (order == "N" && detail)
        sql += " ORDER BY PROV.NOMBRE, P.FECHA";

    VIBQ.close();
    VCONN.SET_PROPERTIES(VIBQ);
    VIBQ.setSQL(sql);
    bindByParams(VIBQ, PARAMS_LOCAL);
    VIBQ.open();
}

// Without a GROUP BY the sum gives one row even when no payable matches, and both totals are then
// null. Currencies other than 0 are added together unconverted: balances of 40 and 5 in two of
// them give DL 45. A null currency also falls into DL.
void TCTAXPAG::GET_SALDOS_BY_PARAMS(TCON_DB& VCONN, db::Query& VIBQ, const TMapString& PARAMS_LOCAL)
{
    VIBQ.close();
    VCONN.SET_PROPERTIES(VIBQ);
    VIBQ.setSQL("SELECT SUM(CASE WHEN DE.MONEDA=0 THEN d.IMPORTE - d.PAGADO ELSE 0 END) MX, "
                "SUM(CASE WHEN DE.MONEDA=0 THEN 0 ELSE d.IMPORTE - d.PAGADO END) DL"
                + PAYABLES_WITH_PURCHASE + whereByParams(PARAMS_LOCAL));
    bindByParams(VIBQ, PARAMS_LOCAL);
    VIBQ.open();
}

// VIBQ is moved to IBQ's database and transaction, so it sees payments written there and not yet
// committed. CONVER is null unless the movement has a rate above 0: 100 at 17.5 gives 1750. The
// amount goes to CARGO for TIPO_MOV 1 and to ABONO for 2, with the other column null.
void TCTAXPAG::GET_PAGOS(db::Query& VIBQ, const QString& VFOL, const QString& VPROV)
{
    VIBQ.close();
    VIBQ.setDatabase(IBQ.database());
    VIBQ.setTransaction(IBQ.transaction());
    VIBQ.setSQL("SELECT P.*, B.DESCRIPCION, T.DESC_TIPO_PAGO PAGO, "
                "CASE WHEN P.TIPO_CAMBIO > 0 THEN P.IMPORTE * P.TIPO_CAMBIO END CONVER, "
                "CASE WHEN P.TIPO_MOV=1 THEN P.IMPORTE END CARGO, CASE WHEN P.TIPO_MOV=2 THEN P.IMPORTE END ABONO "
                "FROM PAGOS_COMPRAS P LEFT JOIN BANCOS B ON B.ID_BANCO=P.ID_BANCO "
                "LEFT JOIN TIPO_PAGOS_PROV T ON T.ID_TIPO_PAGO=P.TIPO_PAGO "
                "WHERE P.CIA=1 AND P.TIPO_DOC IN (1, 3) AND P.FACTURA=:VFOL AND P.ID_PROV=:VPROV");
    VIBQ.bind("VFOL", VFOL).bind("VPROV", VPROV);
    VIBQ.open();
}

// The caller owns the returned query, which is already open. Only purchases of company 1 with
// UPDATED=1 are in it.
std::unique_ptr<db::Query> TCTAXPAG::findUpdatedStatusToWeb(TCON_DB& VCONN)
{
    auto q = std::make_unique<db::Query>();
    VCONN.SET_PROPERTIES(*q);
    q->setSQL("SELECT ID_PROV, FACTURA, STATUS_FISICO, TRX_WEB FROM DEUDAS WHERE UPDATED=1 AND CIA=1");
    q->open();
    return q;
}

namespace {

// The SQL passed in must name VSTATUS, VID_PROV and VFACTURA. What VSTATUS sets is decided by that
// text, which is how the two updates below share this code.
int updatePurchase(const QString& sql, const TCOMPRABEAN& bean, int status, TCON_DB& conn)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL(sql);
    q.bind("VSTATUS", status).bind("VID_PROV", bean.id_prov).bind("VFACTURA", bean.FACTURA);
    q.exec();
    return q.rowsAffected();
}

}  // namespace

// Setting UPDATED in the same statement means a changed status cannot be stored without also
// entering findUpdatedStatusToWeb's result.
int TCTAXPAG::UPDATE_STATUS_FISICO(const TCOMPRABEAN& CTABEAN, int STATUS, TCON_DB& VCONN)
{
    return updatePurchase("UPDATE DEUDAS SET STATUS_FISICO=:VSTATUS, UPDATED=1 WHERE CIA=1 AND ID_PROV=:VID_PROV AND "
                          "FACTURA=:VFACTURA",
                          CTABEAN, STATUS, VCONN);
}

// STATUS goes into the UPDATED mark and leaves the physical status alone. A value other than 1
// takes the purchase out of findUpdatedStatusToWeb's result.
int TCTAXPAG::UPDATE_BANDERA_ENVIO_WEB(const TCOMPRABEAN& CTABEAN, int STATUS, TCON_DB& VCONN)
{
    return updatePurchase("UPDATE DEUDAS SET UPDATED=:VSTATUS WHERE CIA=1 AND ID_PROV=:VID_PROV AND FACTURA=:VFACTURA",
                          CTABEAN, STATUS, VCONN);
}
