#include "sales/data/ExitFolioPricing.h"
#include "core/base/TCON_DB.h"
#include <QStringList>

namespace {

// The lines with their product, unit name, description and, for the customer VCLI, own price;
// RELACIONADA 1 when the line was copied from a document the sale relates (a related CFDI of its
// exit folio).
const QString FROM_LINES =
    "FROM (SELECT L.*,IIF(L.DOC_TIPO IS NOT NULL AND EXISTS(SELECT 1 FROM FAC_ELEC_CFDI_REL R "
    "JOIN FAC_ELEC_DATOS E ON E.UUID=R.UUID_REL WHERE R.FOL_SAL=L.FOLIO AND E.TIPO_CFDI=L.DOC_TIPO "
    "AND E.SERIE_CFDI=L.DOC_SERIE AND E.FOLIO_CFDI=L.DOC_FOLIO),1,0) RELACIONADA FROM SAL_PROD L) S "
    "LEFT JOIN MATERIA M ON M.CB=S.CB "
    "LEFT JOIN UNIDAD U ON U.CVE_UNIDAD=M.UNIDAD "
    "LEFT JOIN FAC_DET_SAL_ALM D ON D.CIA=S.CIA AND D.FOL_SAL_ALM=S.FOLIO AND D.ID_CAJA=S.ID_CAJA ";
const QString CUSTOMER_PRICE = "LEFT JOIN CLIENTE_PRECIO CP ON CP.CLAVE_CLI=:VCLI AND CP.PRODUCTO=S.PRODUCTO "
                               "AND CP.CIA=S.CIA AND CP.UNIDAD=S.CVE_UNIDAD AND CP.CB=S.CB ";
// The document line a line was copied from, while the sale relates that document, keeps it apart
// from the others when lines are grouped: it carries that line's taxes. In any other sale made of
// a copy (a ticket of a credit note's lines) the line is one like those entered.
QString copiedFrom(bool named)
{
    QStringList columns;
    for (const QString c : {"DOC_TIPO", "DOC_SERIE", "DOC_FOLIO", "DOC_CTRL"})
        columns << "IIF(S.RELACIONADA=1,S." + c + ",NULL)" + (named ? " " + c : QString());
    return columns.join(',');
}
const QString PRODUCT_COLUMNS =
    "S.PRODUCTO,S.CVE_UNIDAD,U.DESCRIPCION DES_UNIDAD,S.CB,M.NOMBRE,M.IVA,M.PORC_IVA,M.IEPS,"
    "M.PORC_IEPS,M.GRADOS,M.FACTOR_CONV,S.IMPORTE_DESC_UNI,D.DESC_DET,"
    + copiedFrom(true);
const QString GROUP_COLUMNS = "S.PRODUCTO,S.CVE_UNIDAD,U.DESCRIPCION,S.CB,M.NOMBRE,M.IVA,M.PORC_IVA,M.IEPS,M.PORC_IEPS,"
                              "M.GRADOS,M.FACTOR_CONV,S.IMPORTE_DESC_UNI,D.DESC_DET,"
                              + copiedFrom(false);
const QString OF_FOLIO = "WHERE S.CIA=:VCIA AND S.FOLIO=:VFOL ";
// A group of lines goes where its first line was entered: groups keep the order the lines were
// typed in, FECHA being the line number.
const QString FIRST_LINE = "MIN(S.FECHA) FECHA ";
// The ids of a group's lines: what is done to a grouped row is done to each of them.
const QString LINES_OF_GROUP = QString("LIST(S.ID_SAL_PROD) ") + ExitFolioPricing::GROUP_LINES + ",";
const QString BY_FIRST_LINE = " ORDER BY MIN(S.FECHA)";
const QString PENDING = "AND S.VENTA=0 ";
const QString WITH_STATUS = "AND (:VSTAT_SAL=-1 OR S.VENTA=:VSTAT_SAL) ";
// What is left of a stored price after the line's discount, as a share of it.
const QString NET_SHARE = "IIF(S.PRECIOV=0,1,(S.PRECIOV-S.IMPORTE_DESC_UNI)/S.PRECIOV)";

// The catalog price a kind shows and the one it charges (with or without the discount).
struct Prices {
    QString shown;
    QString charged;
};

// The catalog price a kind charges.
QString catalogPrice(int tipo)
{
    switch (tipo) {
    case ExitFolioPricing::CLIENTE_O_MOSTRADOR:
        return "COALESCE(CP.PRECIO,M.P_V_MOST)";
    case ExitFolioPricing::CLIENTE_O_CREDITO:
        return "COALESCE(CP.PRECIO,M.P_V_CRED)";
    case ExitFolioPricing::CREDITO:
        return "M.P_V_CRED";
    default:
        return "M.P_V_MOST";
    }
}

// A line marked PRECIO_FIJO keeps its stored price and discount whatever the kind.
const QString FIXED = "S.PRECIO_FIJO=1";

QString linePrice(int tipo) { return "IIF(" + FIXED + ",S.PRECIOV," + catalogPrice(tipo) + ")"; }

// A customer's own price is charged whole, any other price less the line's discount.
bool wholeCustomerPrice(int tipo)
{
    return tipo == ExitFolioPricing::CLIENTE_O_MOSTRADOR || tipo == ExitFolioPricing::CLIENTE_O_CREDITO;
}

void openOn(db::Query& q, TCON_DB& conn, const QString& sql)
{
    q.close();
    conn.SET_PROPERTIES(q);
    q.setSQL(sql);
}

}  // namespace

QString ExitFolioPricing::EXEC_VENTA_SQL(int TIPO)
{
    const QString price = linePrice(TIPO);
    const QString total = wholeCustomerPrice(TIPO) ? "IIF(CP.PRECIO IS NULL OR " + FIXED + ",(" + price
                                                         + "-S.IMPORTE_DESC_UNI)*S.KGS,CP.PRECIO*S.KGS)"
                                                   : "(" + price + "-S.IMPORTE_DESC_UNI)*S.KGS";
    return "SELECT S.ID_SAL_PROD,S.FOLIO,S.FECHA,S.ID_CAJA,S.NCAJA N_CAJAS,S.KGS,S.KGS CANTIDAD,S.P_VENTA,"
           "S.PORC_DESC_UNI,"
           + PRODUCT_COLUMNS + "," + price + " PRECIOV," + price + "-S.IMPORTE_DESC_UNI PRECIOV_CD," + total + " TOTAL "
           + FROM_LINES + CUSTOMER_PRICE + OF_FOLIO + PENDING + "ORDER BY S.FECHA";
}

void ExitFolioPricing::EXEC_VENTA(db::Query& VIBQ, TCON_DB& CONN, int TIPO, int VCIA, int VFOL, int VCLI)
{
    openOn(VIBQ, CONN, EXEC_VENTA_SQL(TIPO));
    VIBQ.bind("VCLI", VCLI).bind("VCIA", VCIA).bind("VFOL", VFOL);
    VIBQ.open();
}

void ExitFolioPricing::EXEC_VENTAGRP_PARA_VENTA(db::Query& VIBQ, TCON_DB& CONN, int TIPO, int VCIA, int VFOL, int VCLI)
{
    Prices p;
    switch (TIPO) {
    case CLIENTE_O_MOSTRADOR:
        p = {linePrice(TIPO), "IIF(" + FIXED + ",S.PRECIOV-S.IMPORTE_DESC_UNI," + catalogPrice(TIPO) + ")"};
        break;
    case CLIENTE_O_CREDITO:
        p = {linePrice(CLIENTE_O_MOSTRADOR), linePrice(TIPO) + "-S.IMPORTE_DESC_UNI"};
        break;
    default:
        p = {linePrice(TIPO), linePrice(TIPO) + "-S.IMPORTE_DESC_UNI"};
        break;
    }
    openOn(VIBQ, CONN,
           "SELECT " + PRODUCT_COLUMNS + ",S.PORC_DESC_UNI," + p.shown + " PRECIOV," + p.charged
               + " PRECIOV_CD,SUM(S.KGS) CANTIDAD,SUM(S.NCAJA) N_CAJAS,(" + p.charged + ")*SUM(S.KGS) TOTAL,"
               + LINES_OF_GROUP + FIRST_LINE + FROM_LINES + CUSTOMER_PRICE + OF_FOLIO + PENDING + "GROUP BY "
               + GROUP_COLUMNS + ",S.PORC_DESC_UNI," + p.shown + "," + p.charged + BY_FIRST_LINE);
    VIBQ.bind("VCLI", VCLI).bind("VCIA", VCIA).bind("VFOL", VFOL);
    VIBQ.open();
}

void ExitFolioPricing::EXEC_VENTAGRP_CON_PRECIO_VENTA(db::Query& VIBQ, TCON_DB& CONN, int VCIA, int VFOL, int VSTAT_SAL)
{
    openOn(VIBQ, CONN,
           "SELECT " + PRODUCT_COLUMNS
               + ",S.PORC_DESC_UNI,S.PRECIOV,S.P_VENTA,S.PRECIOV-S.IMPORTE_DESC_UNI PRECIOV_CD,SUM(S.KGS) CANTIDAD,"
                 "SUM(S.NCAJA) N_CAJAS,(S.PRECIOV-S.IMPORTE_DESC_UNI)*SUM(S.KGS) TOTAL,"
               + LINES_OF_GROUP + FIRST_LINE + FROM_LINES + OF_FOLIO + WITH_STATUS + "GROUP BY " + GROUP_COLUMNS
               + ",S.PORC_DESC_UNI,S.PRECIOV,S.P_VENTA" + BY_FIRST_LINE);
    VIBQ.bind("VCIA", VCIA).bind("VFOL", VFOL).bind("VSTAT_SAL", VSTAT_SAL);
    VIBQ.open();
}

QString ExitFolioPricing::EXEC_VENTA_CON_PRECIO_SQL()
{
    return "SELECT S.ID_SAL_PROD,S.FOLIO,S.FECHA,S.ID_CAJA,S.NCAJA N_CAJAS,S.KGS,S.KGS CANTIDAD," + PRODUCT_COLUMNS
           + ",S.PORC_DESC_UNI,S.PRECIOV,S.P_VENTA,S.PRECIOV-S.IMPORTE_DESC_UNI PRECIOV_CD,"
             "(S.PRECIOV-S.IMPORTE_DESC_UNI)*S.KGS TOTAL,S.P_VENTA*"
           + NET_SHARE + "*S.KGS TOTAL_SIN_IVA " + FROM_LINES + OF_FOLIO + WITH_STATUS + "ORDER BY S.FECHA DESC";
}

void ExitFolioPricing::EXEC_VENTA_CON_PRECIO(db::Query& VIBQ_, TCON_DB& CONN, int VCIA, int VFOL, int VSTAT_SAL)
{
    openOn(VIBQ_, CONN, EXEC_VENTA_CON_PRECIO_SQL());
    VIBQ_.bind("VCIA", VCIA).bind("VFOL", VFOL).bind("VSTAT_SAL", VSTAT_SAL);
    VIBQ_.open();
}

void ExitFolioPricing::EXEC_VENTA_CON_PRECIO_GLOBAL(db::Query& VIBQ, TCON_DB& CONN, int VCIA, int VFOL, int VSTAT_SAL)
{
    openOn(VIBQ, CONN,
           "SELECT COUNT(*) N_PROD,COALESCE(SUM((S.PRECIOV-S.IMPORTE_DESC_UNI)*S.KGS),0) TOTAL,"
           "COALESCE(SUM(S.PRECIOV*S.KGS),0) TOTAL_SD,COALESCE(SUM(S.P_VENTA*"
               + NET_SHARE + "*S.KGS),0) SUBTOTAL,COALESCE(SUM((S.PRECIOV-S.P_VENTA)*" + NET_SHARE
               + "*S.KGS),0) TIVA FROM SAL_PROD S " + OF_FOLIO + WITH_STATUS);
    VIBQ.bind("VCIA", VCIA).bind("VFOL", VFOL).bind("VSTAT_SAL", VSTAT_SAL);
    VIBQ.open();
}
