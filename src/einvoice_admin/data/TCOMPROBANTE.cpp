#include "einvoice_admin/data/TCOMPROBANTE.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "platform/db/Query.h"

namespace {

// The CASE texts are cast to VARCHAR so they come without the blanks of a CHAR. The cancellation
// log (500 characters) is read by its record's key as each row is fetched: carried through the
// sort it made every sorted row some 2 KB wider.
const char kSelect[] =
    "SELECT C.TIPO_DOC,C.STATUS STAT_NOT_REM_NUM,C.ORIGEN,C.CLIENTE,C.SERIE,C.FOLIO,C.TOTAL,"
    "CL.NOMBRE,CL.MAIL_FACTURAS,CL.MAIL_FACTURAS_CC,CL.ALIAS_CLIENTE,"
    "C.FECHA,C.FOLIO_SAL,C.TIPO_FAC,C.FACTURA,C.FACTURA_SERIE,C.USOCFDI,"
    "F.FOLIO_CFDI,F.SERIE_CFDI,F.UUID,F.STATUS STAT_CFDI_NUM,"
    "(SELECT L.LOG_CANCELACION FROM FAC_ELEC_DATOS L WHERE L.RDB$DB_KEY=F.RDB$DB_KEY) LOG_CANCELACION,"
    "F.TOTAL IMPORTE_CFDI,"
    "CASE C.STATUS WHEN 0 THEN CAST('ACTIVA' AS VARCHAR(10)) WHEN 5 THEN 'CANCELADA' ELSE '' END STAT_NOT_REM,"
    "CASE F.STATUS WHEN 0 THEN CAST('ACTIVA' AS VARCHAR(10)) WHEN 5 THEN 'CANCELADA' WHEN 1 THEN 'X CANCELAR' ELSE '' "
    "END STAT_CFDI,"
    "C.FORMA_PAGO,"
    "CASE C.FORMA_PAGO WHEN 0 THEN CAST('CONTADO' AS VARCHAR(10)) WHEN 1 THEN 'CREDITO' ELSE '' END TIPOVENTA,"
    "CA.PAGADO,"
    "(SELECT SUM(P.IMPORTE) FROM PAGOS P WHERE P.CIA=C.CIA AND P.TIPO_DOC=C.TIPO_DOC AND P.SERIE=C.SERIE "
    "AND P.FOLIO=C.FOLIO AND P.TIPO_MOV=2 AND P.FOLIO_PAGO IS NOT NULL) PAGOSCFDI,"
    "(SELECT FIRST 1 TP.DESC_TIPO_PAGO FROM TIPO_PAGOS TP WHERE TP.ID_TP_SAT=C.DESC_TIPO_PAGO "
    "ORDER BY TP.ID_TIPO_PAGO) DESCRIP_TIPOPAGO ";

const QString kCfdiOfSale = "FROM VENTA C "
                           "LEFT JOIN FAC_ELEC_DATOS F ON C.FOLIO=F.FOLIO_REMISION AND C.TIPO_DOC=F.TIPO_CFDI "
                           "AND C.SERIE=F.SERIE_FOLIO_REMISION ";
const QString kCompanyDocs = "WHERE C.CIA=:VCIA AND C.TIPO_DOC=:VDOC ";

// The CFDI comes before the receivable and the customer: the filter on it (unstamped) then drops
// rows before the sort, and the other two are read for the rows fetched. Both are joined by their
// whole primary key and kept when missing, so each adds no row and removes none.
const QString kFrom = kCfdiOfSale
                      + "LEFT JOIN CARTERA CA ON CA.CIA=C.CIA AND CA.TIPO_DOC=C.TIPO_DOC AND CA.FOLIO=C.FOLIO "
                        "AND CA.SERIE=C.SERIE "
                        "LEFT JOIN CLIENTES CL ON C.CLIENTE=CL.CLAVE AND CL.CIA=:VCIA "
                      + kCompanyDocs;

// The rows the list's total sums: the list's own without the receivable and the customer, which
// the sum does not read.
const QString kFromSummed = kCfdiOfSale + kCompanyDocs;

QString conditions(const TCOMPROBANTE::Filtro& filtro)
{
    QString sql;
    if (filtro.cliente > 0)
        sql += " AND C.CLIENTE=:VCLI ";
    else if (filtro.cliente == TCOMPROBANTE::kSIN_TIMBRAR)
        sql += " AND F.UUID IS NULL AND C.STATUS=:VSTAT";
    // The chosen days whole: from the first one's midnight to the end of the last one.
    sql += " AND C.FECHA>=:VFECINI AND C.FECHA<:VFECFIN ";
    if (filtro.inicioCfdi)
        sql += " AND C.FECHA>:VFECHA_CFDI";
    return sql;
}

void bind(db::Query& q, const TCOMPROBANTE::Filtro& filtro)
{
    q.bind("VCIA", filtro.cia).bind("VDOC", filtro.tipoDoc);
    if (filtro.cliente > 0)
        q.bind("VCLI", filtro.cliente);
    else if (filtro.cliente == TCOMPROBANTE::kSIN_TIMBRAR)
        q.bind("VSTAT", 0);
    q.bind("VFECINI", QDateTime(filtro.desde, QTime(0, 0)));
    q.bind("VFECFIN", QDateTime(filtro.hasta.addDays(1), QTime(0, 0)));
    if (filtro.inicioCfdi)
        q.bind("VFECHA_CFDI", *filtro.inicioCfdi);
}

}  // namespace

TCOMPROBANTE::TCOMPROBANTE(TCON_DB& conn) : CON_DB(conn), IBQ_(std::make_unique<db::Query>())
{
    CON_DB.SET_PROPERTIES(*IBQ_);
}

TCOMPROBANTE::~TCOMPROBANTE() = default;

db::Query& TCOMPROBANTE::CONSULTA_NOTASREMXCLI(const Filtro& filtro)
{
    IBQ_->close();
    IBQ_->setSQL(kSelect + kFrom + conditions(filtro) + " ORDER BY C.FOLIO DESC");
    bind(*IBQ_, filtro);
    IBQ_->open();
    return *IBQ_;
}

double TCOMPROBANTE::getImporteToFac(const Filtro& filtro)
{
    db::Query q;
    CON_DB.SET_PROPERTIES(q);
    q.setSQL("SELECT SUM(C.TOTAL) IMPORTE " + kFromSummed + conditions(filtro));
    bind(q, filtro);
    q.open();
    return q.field("IMPORTE").asDouble();
}

std::optional<QDateTime> TCOMPROBANTE::inicioCfdi(const QString& setting)
{
    return sysfmt::toDateTime(setting.trimmed());
}
