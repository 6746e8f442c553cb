/*
 * Runs the sales reports, mostly on queries that the caller hands in and then reads. The path is
 * the same throughout: the SQL is put together from fixed fragments, prepare() closes the query
 * and sets it, the parameters are bound by name and the query is opened. The fragments at the top
 * decide which documents and days count, so changing one shifts several reports at once. An
 * optional condition is added to the text and bound under the same test, and the two tests must
 * stay in step. TCOMISION instead keeps a query and a company of its own for the commission
 * reports.
 */
#include "sales/data/SalesQueries.h"
#include "core/base/SummaryPeriod.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/records/TDATA_GEN.h"
#include "platform/base/AppError.h"
#include "sales/records/ExitFolio.h"
#include <algorithm>

namespace {

// IS DISTINCT FROM also keeps the invoices whose ORIGEN is null, which a plain <> would drop.
// DIRECT_SALES is narrower: an invoice with a null ORIGEN fails its test, as does one with any
// value other than N.
const QString SALES = "((V.TIPO_DOC=1 AND V.ORIGEN IS DISTINCT FROM 'T') OR V.TIPO_DOC=2)";
const QString DIRECT_SALES = "((V.TIPO_DOC=1 AND V.ORIGEN='N') OR V.TIPO_DOC=2)";
// Half-open on purpose of the parameters that bindPeriod fills: the first midnight is included,
// the last one is not.
const QString IN_PERIOD = "V.FECHA>=:VFECINI AND V.FECHA<:VFECFIN";
// Gives one row per line, so a header amount such as V.TOTAL would repeat with each line; reports
// built on this sum amounts of F only.
const QString SALE_LINES = "FROM VENTA V JOIN FAC_DET F ON F.CIA=V.CIA AND F.TIPO_DOC=V.TIPO_DOC AND F.SERIE=V.SERIE "
                           "AND F.FOLIO=V.FOLIO ";

// Takes the last day inclusive and binds the midnight after it: 1 to 31 March becomes 1 March
// 00:00 to 1 April 00:00, so sales at any hour of the 31st count.
void bindPeriod(db::Query& q, const QDate& first, const QDate& last)
{
    q.bind("VFECINI", QDateTime(first, QTime(0, 0))).bind("VFECFIN", QDateTime(last.addDays(1), QTime(0, 0)));
}

// The query may still be open from an earlier report, so it is closed before its connection and
// SQL change. Parameters are bound only after this, since they belong to the new statement.
void prepare(db::Query& q, TCON_DB& conn, const QString& sql)
{
    q.close();
    conn.SET_PROPERTIES(q);
    q.setSQL(sql);
}

// For a query that already has its connection, as in the accounting reports and TCOMISION.
void prepare(db::Query& q, const QString& sql)
{
    q.close();
    q.setSQL(sql);
}

// The date group of the options: year, month and day without leading zeros, as far as they
// are on, each followed by "/" but the day, then a blank; with a blank before when leadingBlank
// (" 2024/3/5 "). Ordered as text, " 2024/3/10 " comes before " 2024/3/5 ".
QString dateGroup(const TMapString& options, bool leadingBlank)
{
    QStringList pieces;
    if (leadingBlank)
        pieces << "' '";
    if (TMANAGER_LIST::FIND_IN_LIST_TO_BOOLEAN(options, "VYEAR"))
        pieces << "EXTRACT(YEAR FROM V.FECHA)"
               << "'/'";
    if (TMANAGER_LIST::FIND_IN_LIST_TO_BOOLEAN(options, "VMONTH"))
        pieces << "EXTRACT(MONTH FROM V.FECHA)"
               << "'/'";
    if (TMANAGER_LIST::FIND_IN_LIST_TO_BOOLEAN(options, "VDAY"))
        pieces << "EXTRACT(DAY FROM V.FECHA)";
    // Added in every case, so the list of pieces is never empty. With all the options off and a
    // leading blank, the group is two blanks, one value for all the sales.
    pieces << "' '";
    return "CAST(" + pieces.join("||") + " AS VARCHAR(20))";
}

// The date group's text of one day, as dateGroup builds it in SQL with the leading blank.
QString dateGroupText(const TMapString& options, const QDate& day)
{
    // Must match dateGroup character for character, since a group's text stands in for the one the
    // database would build. With year and month on, 5 March 2024 gives " 2024/3/ " in both.
    QString text = QStringLiteral(" ");
    if (TMANAGER_LIST::FIND_IN_LIST_TO_BOOLEAN(options, "VYEAR"))
        text += QString::number(day.year()) + '/';
    if (TMANAGER_LIST::FIND_IN_LIST_TO_BOOLEAN(options, "VMONTH"))
        text += QString::number(day.month()) + '/';
    if (TMANAGER_LIST::FIND_IN_LIST_TO_BOOLEAN(options, "VDAY"))
        text += QString::number(day.day());
    return text + ' ';
}

// The ORDER BY of a comma-separated list of the query's own column names (each optionally
// followed by ASC or DESC), as positions of the select list.
QString orderByColumns(const QString& names, const QStringList& columns)
{
    // Only positions and a fixed direction reach the SQL, not the caller's words. "T_TOTAL
    // DESC,NOMBRE_CLIENTE" over BY_CUSTOMER_COLUMNS finds indexes 6 and 1 and gives " ORDER BY 7
    // DESC,2".
    QStringList terms;
    for (const QString& item : names.split(',', Qt::SkipEmptyParts)) {
        QStringList words = item.simplified().toUpper().split(' ');
        QString direction;
        if (words.size() == 2 && (words[1] == "ASC" || words[1] == "DESC"))
            direction = " " + words.takeLast();
        // Once the direction is taken off, exactly one word must remain. An unknown second word,
        // an unknown column or an item of blanks ends as -1 and raises.
        const qsizetype position = words.size() == 1 ? columns.indexOf(words[0]) : -1;
        if (position < 0)
            throw AppError("COLUMNA DE ORDEN NO VALIDA: " + item.trimmed());
        terms << QString::number(position + 1) + direction;
    }
    // Reached with an empty text or bare commas, which split into no items; without it the
    // statement would end in an ORDER BY with nothing after it.
    if (terms.isEmpty())
        throw AppError("COLUMNA DE ORDEN NO VALIDA: " + names);
    return " ORDER BY " + terms.join(',');
}

// An IN list of bound parameters named prefix0, prefix1, ... for the comma-separated tokens;
// empty when the text has none.
struct KeyList {
    QString sql;
    QVariantList values;
    // Both the marks in the SQL and the names bound later are built from this, so two lists in one
    // statement need different prefixes.
    QString prefix;
};

// Accepts codes with or without single quotes, which are stripped because the codes are bound as
// values: "'A1', B2 ,," gives A1 and B2.
KeyList productKeys(const QString& text)
{
    KeyList list{QString(), {}, "VPROD"};
    for (QString token : text.split(',', Qt::SkipEmptyParts)) {
        token = token.trimmed();
        // The length test keeps a lone quote from being taken as both the opening and the closing
        // one.
        if (token.size() >= 2 && token.startsWith('\'') && token.endsWith('\''))
            token = token.mid(1, token.size() - 2).trimmed();
        if (!token.isEmpty())
            list.values << token;
    }
    return list;
}

KeyList wholeNumbers(const QString& text)
{
    KeyList list{QString(), {}, "VCLAS"};
    for (const QString& token : text.split(',', Qt::SkipEmptyParts))
        if (!token.trimmed().isEmpty())
            list.values << sysfmt::toIntOrRaise(token.trimmed());
    return list;
}

// Two products give (:VPROD0,:VPROD1). An empty list would give (), which is not valid SQL, so the
// caller leaves the whole condition out in that case.
QString inList(const KeyList& list)
{
    QStringList marks;
    for (qsizetype i = 0; i < list.values.size(); ++i)
        marks << ":" + list.prefix + QString::number(i);
    return "(" + marks.join(',') + ")";
}

// Numbers the values as inList does, and binds nothing for an empty list, so it can be called even
// when the condition was left out.
void bindList(db::Query& q, const KeyList& list)
{
    for (qsizetype i = 0; i < list.values.size(); ++i)
        q.bind(list.prefix + QString::number(i), list.values[i]);
}

// These lists must follow the select lists of their reports column by column, because
// orderByColumns turns an index here into a position there. A column added to only one of the two
// would sort by the wrong column.
const QStringList BY_CUSTOMER_COLUMNS = {"FECHA_V", "NOMBRE_CLIENTE", "CLIENTE",    "OBS_CLI",    "LIM_IMPORTE_CREDITO",
                                         "CP",      "T_TOTAL",        "NUM_VENTAS", "PROM_VENTAS"};
const QStringList BY_FOLIO_COLUMNS = {
    "FECHA_V", "FOLIO",  "TIPO_DOC", "SERIE", "NOMBRE_CLIENTE", "CLIENTE", "OBS_CLI", "LIM_IMPORTE_CREDITO",
    "CP",      "T_TOTAL"};
const QStringList BY_SELLER_COLUMNS = {"UATENDIO", "NUMVENTAS", "VENTAS", "PROMVENTA"};

// The left join keeps the sales whose customer has no row in CLIENTES, with null customer columns.
// It ends inside WHERE, so callers can append further AND conditions.
const QString ACTIVE_SALES_OF_CUSTOMERS = "FROM VENTA V LEFT JOIN CLIENTES C ON C.CIA=V.CIA AND C.CLAVE=V.CLIENTE "
                                          "WHERE V.STATUS=0 AND "
                                          + SALES + " AND " + IN_PERIOD;

// The test on the customer repeats the one that adds :VCLI to the statement; zero and negative
// numbers mean all customers.
void bindCustomerSales(db::Query& q, int customer, const QDate& first, const QDate& last)
{
    bindPeriod(q, first, last);
    if (customer > 0)
        q.bind("VCLI", customer);
}

}  // namespace

void SalesQueries::get_PRODXVENTA(db::Query& vibq, const TDATA_GEN& DATOS)
{
    // The pointer itself is the switch: null lists every product, and otherwise only the one under
    // CVE_MAT.
    const bool oneProduct = DATOS.PARAMS_R != nullptr;
    prepare(
        vibq, *DATOS.CONN,
        "SELECT V.CLIENTE,V.FECHA,V.FOLIO,F.CANTIDAD,C.NOMBRE CLI_NOMBRE,F.NOMBRE PROD_NOMBRE,F.DESC_UNIDAD UNI_DESC,"
        "F.TOTALMIVA IMPORTE "
            + SALE_LINES + "LEFT JOIN CLIENTES C ON C.CIA=V.CIA AND C.CLAVE=V.CLIENTE WHERE V.STATUS=0 AND " + SALES
            + " AND " + IN_PERIOD + (oneProduct ? " AND F.PRODUCTO=:VMAT" : "") + " ORDER BY V.FECHA,V.FOLIO,F.CTRL");
    bindPeriod(vibq, DATOS.FEC_INI, DATOS.FEC_FIN);
    if (oneProduct)
        vibq.bind("VMAT", TMANAGER_LIST::FIND_IN_LIST(*DATOS.PARAMS_R, "CVE_MAT"));
    vibq.open();
}

// Lists invoices of any status and origin, newest first, for one customer or, with -1, for all.
// The UUID and CFDI_STATUS subselects share the same conditions and the same descending ID_TRAN,
// so both describe the latest record of the invoice. The reference returned is VIBQ itself,
// already open.
db::Query& SalesQueries::GET_FACTURACION(int VCLI, db::Query& VIBQ, const QDate& FINI, const QDate& FFINF,
                                         const TMapString& VMAPA, TCON_DB& VCONN)
{
    prepare(
        VIBQ, VCONN,
        "SELECT V.FECHA,V.SERIE,V.FOLIO,V.TIPO_DOC,V.TIPO_FAC,V.SUBTOTAL,V.IVA,CA.IMPORTE,CA.PAGADO ABONO,"
        "CA.IMPORTE-CA.PAGADO SALDO,V.REFERENCIA,V.FAC_ALM,V.NUM_PAGOS,V.STATUS,V.OBSERV,V.PUNTO_VENTA,V.CLIENTE,"
        "C.NOMBRE,C.ALIAS_CLIENTE,"
        "(SELECT FIRST 1 D.UUID FROM FAC_ELEC_DATOS D WHERE D.TIPO_CFDI=V.TIPO_DOC AND D.SERIE_FOLIO_REMISION=V.SERIE "
        "AND D.FOLIO_REMISION=V.FOLIO ORDER BY D.ID_TRAN DESC) UUID,"
        "(SELECT FIRST 1 D.STATUS FROM FAC_ELEC_DATOS D WHERE D.TIPO_CFDI=V.TIPO_DOC "
        "AND D.SERIE_FOLIO_REMISION=V.SERIE AND D.FOLIO_REMISION=V.FOLIO ORDER BY D.ID_TRAN DESC) CFDI_STATUS,"
        "(SELECT FIRST 1 T.DESC_TIPO_PAGO FROM TIPO_PAGOS T WHERE T.ID_TP_SAT=V.DESC_TIPO_PAGO) DESC_METODOPAGO "
        "FROM VENTA V LEFT JOIN CARTERA CA ON CA.CIA=V.CIA AND CA.TIPO_DOC=V.TIPO_DOC AND CA.SERIE=V.SERIE "
        "AND CA.FOLIO=V.FOLIO LEFT JOIN CLIENTES C ON C.CIA=V.CIA AND C.CLAVE=V.CLIENTE "
        "WHERE V.CIA=:VCIA AND V.TIPO_DOC=1 AND "
            + IN_PERIOD + (VCLI != -1 ? " AND V.CLIENTE=:VCLI" : "") + " ORDER BY V.FECHA DESC,V.FOLIO DESC");
    VIBQ.bind("VCIA", TMANAGER_LIST::FIND_IN_LIST_TO_INT(VMAPA, "CIA", true));
    bindPeriod(VIBQ, FINI, FFINF);
    if (VCLI != -1)
        VIBQ.bind("VCLI", VCLI);
    VIBQ.open();
    return VIBQ;
}

namespace {

// The statement of GET_VENTAS_CONTA with FECHA_V as dateColumn; grouped on it too unless it is
// one value for all the rows (a bound date group).
QString accountingSales(const TMapString& VMAPA, int VARGEN, int VCLAS, const QString& dateColumn, bool groupOnDate,
                        const QString& orderBy)
{
    const bool detail = TMANAGER_LIST::FIND_IN_LIST_TO_BOOLEAN(VMAPA, "VDETALLE");
    QString columns;
    QString groups;
    // Prices and taxes are in GROUP BY, which is what makes SUM(quantity)*price right: 2 and 3
    // units at 10 make one row of 5 and 50, while a unit sold at 12 gets a row of its own. A new
    // price column must be added to both texts.
    if (detail) {
        columns = "F.NOMBRE NOMBRE_PROD,F.DESC_UNIDAD,F.FACTOR_CONV,SUM(F.CANTIDAD) T_CANTIDAD,F.TOTALMIVA PRECIO_UNI,"
                  "SUM(F.CANTIDAD)*F.TOTALMIVA T_TOTAL,SUM(F.CANTIDAD)*F.PRECIO T_PRECIO_SIN_IVA,"
                  "SUM(F.CANTIDAD)*F.IVA T_IVA,SUM(F.CANTIDAD)*F.IEPS TIESP,F.PORC_IEPS,PG.ID_CLASIFICACION,F.CB";
        groups = ",F.NOMBRE,F.DESC_UNIDAD,F.FACTOR_CONV,F.TOTALMIVA,F.PRECIO,F.IVA,F.IEPS,F.PORC_IEPS,"
                 "PG.ID_CLASIFICACION,F.CB";
    } else {
        // Quantities are brought to one unit by FACTOR_CONV before they are summed: 2 at factor 12
        // and price 120 plus 6 at factor 1 and price 11 give quantity 30, total 306 and average
        // 10.2. The IIF avoids dividing by zero when the converted quantities add up to 0.
        columns = "PG.NOMBRE NOMBRE_PROD,SUM(F.CANTIDAD*F.FACTOR_CONV) T_CANTIDAD,SUM(F.CANTIDAD*F.TOTALMIVA) T_TOTAL,"
                  "IIF(SUM(F.CANTIDAD*F.FACTOR_CONV)=0,0,SUM(F.CANTIDAD*F.TOTALMIVA)/SUM(F.CANTIDAD*F.FACTOR_CONV)) "
                  "PROMEDIO";
        groups = ",PG.NOMBRE";
    }
    // STATUS+0: the status index holds nearly every sale under 0; the date index alone narrows the
    // period.
    return "SELECT " + dateColumn + " FECHA_V,F.PRODUCTO," + columns + " " + SALE_LINES
           + "LEFT JOIN PRODUCTO_GRAL PG ON PG.CIA=F.CIA AND PG.MATERIAL=F.PRODUCTO WHERE V.STATUS+0=0 AND " + SALES
           + " AND " + IN_PERIOD + " AND F.CANTIDAD>0 AND F.PRODUCTO<>'TICKET'"
           + (VARGEN != -1 ? " AND PG.CVE_MARCA IS DISTINCT FROM :VARGEN" : "")
           + (VCLAS != -1 ? " AND PG.ID_CLASIFICACION=:VCLAS" : "") + " GROUP BY "
           + (groupOnDate ? dateColumn + "," : QString()) + "F.PRODUCTO" + groups + orderBy;
}

// The two work in opposite ways: VARGEN leaves a brand out and keeps products without one, while
// VCLAS keeps one classification only. The -1 tests mirror those in accountingSales.
void bindBrandAndClass(db::Query& q, int brand, int classification)
{
    if (brand != -1)
        q.bind("VARGEN", brand);
    if (classification != -1)
        q.bind("VCLAS", classification);
}

}  // namespace

void SalesQueries::GET_VENTAS_CONTA(db::Query& IBQ, const QDate& FINI, const QDate& FFINF, const TMapString& VMAPA,
                                    int VARGEN, int VCLAS)
{
    // Any other VORDENAR leaves the rows without ORDER BY. Order 2 sorts the group's text, not the
    // date, so month 10 comes before month 2.
    static const QMap<int, QString> orders = {{0, "T_CANTIDAD"}, {1, "NOMBRE_PROD"}, {2, "FECHA_V"}};
    const int order = TMANAGER_LIST::FIND_IN_LIST_TO_INT(VMAPA, "VORDENAR");
    prepare(IBQ, accountingSales(VMAPA, VARGEN, VCLAS, dateGroup(VMAPA, true), true,
                                 orders.contains(order) ? " ORDER BY " + orders[order] : QString()));
    bindPeriod(IBQ, FINI, FFINF);
    bindBrandAndClass(IBQ, VARGEN, VCLAS);
    IBQ.open();
}

// Gives the rows of a single date group from DATE_GROUP_DAYS, with the group's days as the period,
// so the options in VMAPA must be those the group was made with. No order is set within the group.
void SalesQueries::GET_VENTAS_CONTA_OF_GROUP(db::Query& IBQ, const DateGroupDays& GROUP, const TMapString& VMAPA,
                                             int VARGEN, int VCLAS)
{
    // The group's text is bound: the engine then neither builds it per line nor sorts on it.
    prepare(IBQ, accountingSales(VMAPA, VARGEN, VCLAS, "CAST(:VGRUPO AS VARCHAR(20))", false, QString()));
    IBQ.bind("VGRUPO", GROUP.text);
    bindPeriod(IBQ, GROUP.first, GROUP.last);
    bindBrandAndClass(IBQ, VARGEN, VCLAS);
    IBQ.open();
}

QList<SalesQueries::DateGroupDays> SalesQueries::DATE_GROUP_DAYS(const QDate& FINI, const QDate& FFINF,
                                                                 const TMapString& VMAPA)
{
    const bool year = TMANAGER_LIST::FIND_IN_LIST_TO_BOOLEAN(VMAPA, "VYEAR");
    const bool month = TMANAGER_LIST::FIND_IN_LIST_TO_BOOLEAN(VMAPA, "VMONTH");
    const bool day = TMANAGER_LIST::FIND_IN_LIST_TO_BOOLEAN(VMAPA, "VDAY");
    // A group must be one unbroken run of days. With the month but not the year, March 2023 and
    // March 2024 would share the text " 3/ "; with the day but not the month, the 5th of every
    // month would fall together. The empty result is the same one an empty period gives.
    if ((month && !year) || (day && !month))
        return {};
    // The last day of the group that starts on d.
    auto groupEnd = [&](const QDate& d) {
        // The finest option that is on decides the end of the group, so the day is tested first
        // and the year last; with none on, the whole period is one group.
        if (day)
            return d;
        if (month)
            return QDate(d.year(), d.month(), d.daysInMonth());
        if (year)
            return QDate(d.year(), 12, 31);
        return FFINF;
    };
    QList<DateGroupDays> groups;
    // Each group starts the day after the previous one ends, and the last is cut at FFINF. By year
    // and month, 20 January to 5 March 2024 gives 20 to 31 January, 1 to 29 February and 1 to 5
    // March. An invalid or later FINI gives no groups.
    for (QDate d = FINI; d.isValid() && d <= FFINF;) {
        const QDate end = std::min(groupEnd(d), FFINF);
        groups.append({dateGroupText(VMAPA, d), d, end});
        d = end.addDays(1);
    }
    // Sorted as text to follow the order of FECHA_V in GET_VENTAS_CONTA: " 2024/10/ " comes before
    // " 2024/2/ ".
    std::sort(groups.begin(), groups.end(),
              [](const DateGroupDays& a, const DateGroupDays& b) { return a.text < b.text; });
    return groups;
}

// Returns single lines with their folio, not sums, so each amount is the line's own quantity times
// its unit value. FECHA_V has no leading blank here and does not compare equal to the text of
// GET_VENTAS_CONTA. The rows come in no set order.
void SalesQueries::GET_VENTAS_CONTA_WITH_DATA_FOLIO(db::Query& IBQ, const QDate& FINI, const QDate& FFINF,
                                                    const TMapString& VMAPA)
{
    prepare(IBQ,
            "SELECT " + dateGroup(VMAPA, false)
                + " FECHA_V,V.FECHA,V.FOLIO,F.CTRL,F.PRODUCTO,F.NOMBRE,DD.DESC_DET,F.CANTIDAD,F.TOTALMIVA PRECIO_UNI,"
                  "F.CANTIDAD*F.TOTALMIVA T_TOTAL,F.CANTIDAD*F.PRECIO T_PRECIO_SIN_IVA,F.CANTIDAD*F.IVA T_IVA,"
                  "F.CANTIDAD*F.IEPS TIESP,F.PORC_IEPS,F.CB,M.GRADOS "
                + SALE_LINES
                + "LEFT JOIN FAC_DET_DESC DD ON DD.CIA=F.CIA AND DD.TIPO_DOC=F.TIPO_DOC AND DD.SERIE=F.SERIE "
                  "AND DD.FOLIO=F.FOLIO AND DD.CTRL=F.CTRL LEFT JOIN MATERIA M ON M.CB=F.CB WHERE V.STATUS=0 AND "
                + SALES + " AND " + IN_PERIOD + " AND F.CANTIDAD>0");
    bindPeriod(IBQ, FINI, FFINF);
    IBQ.open();
}

// GET_VENTAS_GRAL_XCLI selects and groups on this same expression, so a change of its form changes
// the FECHA_V of that report.
QString SalesQueries::CUSTOMER_DATE_GROUP(const TMapString& VMAPA) { return dateGroup(VMAPA, true); }

void SalesQueries::GET_VENTAS_GRAL_XCLI(int IDCLIENTE, const QDate& FINI, const QDate& FFINF, const TMapString& VMAPA,
                                        db::Query& IBQ_, TCON_DB& CONN)
{
    // Worked out before the query is touched, so a column that is refused raises while the
    // caller's query still holds its previous result.
    const QString order = orderByColumns(TMANAGER_LIST::FIND_IN_LIST(VMAPA, "VORDENAR", true), BY_CUSTOMER_COLUMNS);
    const QString fecha = CUSTOMER_DATE_GROUP(VMAPA);
    // The average cannot divide by zero, since a group exists only if it has at least one sale.
    prepare(
        IBQ_, CONN,
        "SELECT " + fecha
            + " FECHA_V,C.NOMBRE NOMBRE_CLIENTE,V.CLIENTE,C.OBS_CLI,C.LIM_IMPORTE_CREDITO,C.CP,SUM(V.TOTAL) T_TOTAL,"
              "COUNT(*) NUM_VENTAS,SUM(V.TOTAL)/COUNT(*) PROM_VENTAS "
            + ACTIVE_SALES_OF_CUSTOMERS + (IDCLIENTE > 0 ? " AND V.CLIENTE=:VCLI" : "") + " GROUP BY " + fecha
            + ",C.NOMBRE,V.CLIENTE,C.OBS_CLI,C.LIM_IMPORTE_CREDITO,C.CP" + order);
    bindCustomerSales(IBQ_, IDCLIENTE, FINI, FFINF);
    IBQ_.open();
}

// One row per sale, with the real date in FECHA_V: ordering by it is chronological, unlike in
// GET_VENTAS_GRAL_XCLI, where it is text.
void SalesQueries::GET_VENTASXFOLIO(int IDCLIENTE, const QDate& FINI, const QDate& FFINF, const TMapString& VMAPA,
                                    db::Query& IBQ_, TCON_DB& CONN)
{
    const QString order = orderByColumns(TMANAGER_LIST::FIND_IN_LIST(VMAPA, "VORDENAR", true), BY_FOLIO_COLUMNS);
    prepare(IBQ_, CONN,
            "SELECT V.FECHA FECHA_V,V.FOLIO,V.TIPO_DOC,V.SERIE,C.NOMBRE NOMBRE_CLIENTE,V.CLIENTE,C.OBS_CLI,"
            "C.LIM_IMPORTE_CREDITO,C.CP,V.TOTAL T_TOTAL "
                + ACTIVE_SALES_OF_CUSTOMERS + (IDCLIENTE > 0 ? " AND V.CLIENTE=:VCLI" : "") + order);
    bindCustomerSales(IBQ_, IDCLIENTE, FINI, FFINF);
    IBQ_.open();
}

void SalesQueries::MASVENDIDOSXCB(int VCIA, const QDate& FECHAINI, const QDate& FECHAFIN, db::Query& VIBQ,
                                  TCON_DB& VCONN)
{
    // The whole months come summed by the database; the days before and after them are summed
    // from the lines. The names are read as each row is fetched, after the sort, so a grid that
    // shows a page looks up a page of names, not one per group (the barcode and the unit are keys
    // of their tables, so each gives one name or none).
    prepare(VIBQ, VCONN,
            "SELECT G.PRODUCTO,G.CVE_UNIDAD,G.CB,(SELECT M.NOMBRE FROM MATERIA M WHERE M.CB=G.CB) NOMBRE,"
            "(SELECT U.DESCRIPCION FROM UNIDAD U WHERE U.CVE_UNIDAD=G.CVE_UNIDAD) DESC_UNIDAD,G.TOTAL FROM "
            "(SELECT S.PRODUCTO,S.CVE_UNIDAD,S.CB,SUM(S.CANTIDAD) TOTAL FROM "
            "(SELECT F.PRODUCTO,F.CVE_UNIDAD,F.CB,F.CANTIDAD "
                + SALE_LINES + "WHERE V.CIA=:VCIA AND V.STATUS<>5 AND " + DIRECT_SALES
                + " AND ((V.FECHA>=:VFECINI AND V.FECHA<:VMESINI) OR (V.FECHA>=:VMESFIN AND V.FECHA<:VFECFIN)) "
                  "UNION ALL SELECT R.PRODUCTO,R.CVE_UNIDAD,R.CB,R.CANTIDAD FROM RESUMEN_VENTA_PRODUCTO R "
                  "WHERE R.CIA=:VCIA AND R.MES>=:VMESINI_D AND R.MES<:VMESFIN_D) S "
                  "GROUP BY S.PRODUCTO,S.CVE_UNIDAD,S.CB) G ORDER BY 6 DESC");
    // The bounds are bound twice, as moments for the sale lines and as months for the summary, and
    // both sides are half-open, so no sale counts in both halves. From 20 January to 10 March,
    // February comes from the summary and the remaining days from the lines.
    const SummaryPeriod period = SummaryPeriod::of(FECHAINI, FECHAFIN);
    VIBQ.bind("VCIA", VCIA);
    VIBQ.bind("VFECINI", period.from).bind("VFECFIN", period.to);
    VIBQ.bind("VMESINI", period.monthsFrom()).bind("VMESFIN", period.monthsTo());
    VIBQ.bind("VMESINI_D", period.firstMonth).bind("VMESFIN_D", period.endMonth);
    VIBQ.open();
}

void SalesQueries::MASVENDIDOSGRAL(int VCIA, const QDate& FECHAINI, const QDate& FECHAFIN, db::Query& VIBQ,
                                   TCON_DB& VCONN, const QString& IDSPROD, const QString& idsLinea)
{
    // Both lists are parsed before prepare(), so a text that is refused leaves the caller's query
    // as it was.
    const KeyList products = productKeys(IDSPROD);
    const KeyList classes = wholeNumbers(idsLinea);
    // Totals are in converted units, so a product sold in several units has one row, whereas
    // MASVENDIDOSXCB has one per unit and barcode. The inner join drops lines whose product is not
    // in PRODUCTO_GRAL. When both lists are given, a product must meet both.
    prepare(VIBQ, VCONN,
            "SELECT F.PRODUCTO,MA.NOMBRE,CL.DESC_CLASIFICACION,SUM(F.CANTIDAD*F.FACTOR_CONV) TOTAL " + SALE_LINES
                + "JOIN PRODUCTO_GRAL MA ON MA.CIA=F.CIA AND MA.MATERIAL=F.PRODUCTO "
                  "LEFT JOIN CLASIFICACION CL ON CL.ID_CLASIFICACION=MA.ID_CLASIFICACION "
                  "WHERE V.CIA=:VCIA AND V.STATUS<>5 AND "
                + DIRECT_SALES + " AND " + IN_PERIOD
                + (products.values.isEmpty() ? QString() : " AND F.PRODUCTO IN " + inList(products))
                + (classes.values.isEmpty() ? QString() : " AND MA.ID_CLASIFICACION IN " + inList(classes))
                + " GROUP BY F.PRODUCTO,MA.NOMBRE,CL.DESC_CLASIFICACION ORDER BY 4 DESC");
    VIBQ.bind("VCIA", VCIA);
    bindPeriod(VIBQ, FECHAINI, FECHAFIN);
    bindList(VIBQ, products);
    bindList(VIBQ, classes);
    VIBQ.open();
}

void SalesQueries::ventasxVendedor(int VCIA, const QDate& FECHAINI, const QDate& FECHAFIN, db::Query& VIBQ,
                                   TCON_DB& VCONN, const QString& orderBy)
{
    // The DESC added below would apply only to the last of several columns, so just one is
    // accepted. A direction from the caller is refused too: "VENTAS ASC" becomes three words,
    // which orderByColumns does not take.
    if (orderBy.contains(','))
        throw AppError("COLUMNA DE ORDEN NO VALIDA: " + orderBy.trimmed());
    const QString order = orderByColumns(orderBy.trimmed() + " DESC", BY_SELLER_COLUMNS);
    // The left join keeps sales without a pre-sale; they are added up in one row with a null
    // UATENDIO.
    prepare(
        VIBQ, VCONN,
        "SELECT P.USUARIO UATENDIO,COUNT(V.FOLIO) NUMVENTAS,SUM(V.TOTAL) VENTAS,SUM(V.TOTAL)/COUNT(V.FOLIO) PROMVENTA "
        "FROM VENTA V LEFT JOIN PREVENTA P ON P.ID_PREVENTA=V.FOLIO_SAL AND "
            + exitfolio::isExitFolio("V") + " WHERE V.CIA=:VCIA AND V.STATUS<>5 AND " + DIRECT_SALES + " AND "
            + IN_PERIOD + " GROUP BY P.USUARIO" + order);
    VIBQ.bind("VCIA", VCIA);
    bindPeriod(VIBQ, FECHAINI, FECHAFIN);
    VIBQ.open();
}

// The inner join with NOTIFICATION lists only cancelled sales that have a notification, and one
// with several appears once for each.
void SalesQueries::GET_REASON_CANCEL_TICKETS(int VCIA, const QDate& FECHAINI, const QDate& FECHAFIN, db::Query& VIBQ,
                                             TCON_DB& VCONN)
{
    prepare(VIBQ, VCONN,
            "SELECT V.TIPO_DOC,V.FOLIO,V.SERIE,V.FOLIO_SAL,V.FECHA,N.FECHA_MOV,N.ACTION,U.LOGIN,N.REASON "
            "FROM VENTA V JOIN NOTIFICATION N ON N.VALE=V.FOLIO AND N.SERIE=V.SERIE "
            "LEFT JOIN USUARIOS U ON U.ID_USER=N.ID_USER WHERE V.CIA=:VCIA AND V.STATUS=5 AND "
                + SALES + " AND " + IN_PERIOD + " ORDER BY V.FECHA,V.TIPO_DOC,V.FOLIO");
    VIBQ.bind("VCIA", VCIA);
    bindPeriod(VIBQ, FECHAINI, FECHAFIN);
    VIBQ.open();
}

// TOTALSINIVA is worked out as the lines are read, next to all the stored columns of PREVENTA_DET.
void SalesQueries::EXEC_VENTA_SERV(db::Query& IBQ, TCON_DB& CONN, int VFOL)
{
    prepare(IBQ, CONN,
            "SELECT D.*,D.CANTIDAD*D.PRECIO TOTALSINIVA FROM PREVENTA_DET D WHERE D.FOLIO_OS=:VFOL "
            "ORDER BY D.CTRL");
    IBQ.bind("VFOL", VFOL);
    IBQ.open();
}

double SalesQueries::TOTAL_VENTA_SERV(TCON_DB& CONN, int VFOL)
{
    db::Query q;
    // COALESCE turns the null sum of a folio without lines into 0, and the aggregate returns its
    // one row even then.
    prepare(q, CONN, "SELECT COALESCE(SUM(TOTAL),0) FROM PREVENTA_DET WHERE FOLIO_OS=:VFOL");
    q.bind("VFOL", VFOL);
    q.open();
    return q.field(0).asDouble();
}

namespace {

// Shared by both commission reports so that a user's total and that user's detail cover the same
// documents. Its period parameters have the names bindPeriod binds, though they filter the date in
// CARTERA.
const QString COMMISSION_DOCUMENTS = "FROM CARTERA C JOIN VENTA V ON V.CIA=C.CIA AND V.TIPO_DOC=C.TIPO_DOC "
                                     "AND V.SERIE=C.SERIE AND V.FOLIO=C.FOLIO WHERE C.CIA=:VCIA "
                                     "AND ((C.TIPO_DOC=1 AND C.ORIGEN='N') OR C.TIPO_DOC=2) "
                                     "AND C.FECHA>=:VFECINI AND C.FECHA<:VFECFIN";

}  // namespace

// IBQ gets its connection once, here, which is why the methods below can prepare it with the SQL
// alone.
TCOMISION::TCOMISION(TCON_DB& conn, int VCIA) : cia_(VCIA) { conn.SET_PROPERTIES(IBQ); }

TListMapString TCOMISION::GET_COMISION_ALL(const QDate& FEC_INI, const QDate& FEC_FIN)
{
    // A separate query on the same database and transaction, so a detail left open in IBQ by
    // GET_COMISION_USER is not closed by asking for the totals.
    db::Query q(IBQ.database(), IBQ.transaction());
    q.setSQL("SELECT V.USUARIO,SUM(V.COMISION) COM " + COMMISSION_DOCUMENTS + " GROUP BY V.USUARIO ORDER BY V.USUARIO");
    q.bind("VCIA", cia_);
    bindPeriod(q, FEC_INI, FEC_FIN);
    q.open();
    return TIBQ_CONV::IBQTOLIST(q);
}

// The reference returned is the object's own query: the next call closes and refills it, so the
// rows must be read before that and while the object lives.
db::Query& TCOMISION::GET_COMISION_USER(const QDate& FEC_INI, const QDate& FEC_FIN, const QString& USER)
{
    prepare(
        IBQ,
        "SELECT C.*,TRIM(IIF(C.TIPO_DOC=1,'FACTURA','TICKET')) DOC,TRIM(IIF(C.TIPO_PAGO=0,'CONTADO','CREDITO')) TIPO_P,"
        "V.FOLIO_SAL,V.COMISION "
            + COMMISSION_DOCUMENTS + " AND V.USUARIO=:VUSER ORDER BY C.FECHA,C.TIPO_DOC,C.SERIE,C.FOLIO");
    IBQ.bind("VCIA", cia_).bind("VUSER", USER);
    bindPeriod(IBQ, FEC_INI, FEC_FIN);
    IBQ.open();
    return IBQ;
}
