/*
 * Supplies the data of the warehouse reports: products under their minimum, stock against the
 * maximum, quantities split into presentations, and purchase prices per supplier. The SQL methods
 * append optional filters to a statement and then bind the same ones, so each condition appears
 * twice and both places must agree. The presentation methods share one way of dividing a quantity
 * by falling factors. The supplier list runs one purchase query per product and relies on the
 * order of its rows.
 */
#include "reports/data/TRPTS_ALM.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"
#include "core/records/TDATA_GEN.h"
#include "inventory/data/TLISTA_ALMACENES.h"
#include "platform/base/AppError.h"
#include "core/base/FormatFloat.h"
#include <cmath>

namespace {

// A count or quantity as the stock reports print it.
QString units(double value) { return formatFloat("########.##", value); }

// How many units of the presentation the rest makes: the rest over the factor's whole part
// (1 when that is 0), truncated.
double countOf(double rest, double factor)
{
    // The replacement by 1 keeps the division defined for factors below 1. For a rest of 30 and a
    // factor of 12.5 the whole part is 12, and 30 / 12 truncates to 2.
    const double whole = std::trunc(factor);
    return std::trunc(rest / (whole == 0 ? 1 : whole));
}

}  // namespace

// Blank entries are skipped, so "3, 5,,7" gives 3, 5 and 7. An entry that is not a number raises
// an error instead of being dropped, which would silently change the report's filter.
QList<int> TRPTS_ALM::LINEAS(const QString& idsLinea)
{
    QList<int> lineas;
    for (const QString& id : idsLinea.split(',', Qt::SkipEmptyParts)) {
        if (id.trimmed().isEmpty())
            continue;
        const std::optional<int> linea = sysfmt::toInt(id.trimmed());
        if (!linea)
            throw AppError("LINEA NO VALIDA: " + id.trimmed());
        lineas << *linea;
    }
    return lineas;
}

void TRPTS_ALM::GET_RPT_MIN(db::Query& VIBQ, const TDATA_GEN& DATOS)
{
    // CONN is dereferenced at once, so DATOS must carry a connection.
    TCON_DB& conn = *DATOS.CONN;
    const TLISTA_ALMACENES almacenes(conn, DATOS.ALMACENES);
    const QList<int> lineas = LINEAS(DATOS.INDICES_LINEAS);
    QString sql =
        "SELECT P.material,P.nombre,P.NOMBRE DESCPROD,P.can_min,E.almacen,SUM(E.final) final,trim (CL.desc_clasificacion) "
        "DESC_CLASIFICACION,  TRIM(MA.descripcion) DESC_MARCA,TRIM(CC.desc_calificacion) DESC_CALIFICACION    FROM "
        "(( ( (producto_gral p LEFT JOIN CAT_CALIFICACION CC ON   P.id_calificacion=CC.id_calificacioN) LEFT JOIN "
        "MARCA MA ON   p.cve_marca=MA.cve_marca) LEFT JOIN CLASIFICACION CL ON   "
        "P.id_clasificacion=CL.id_clasificacion ) INNER join existencia E   on P.material=E.material AND E.CIA=P.CIA "
        "AND E.almacen in ("
        + (almacenes.isEmpty() ? QStringLiteral("''") : almacenes.marks())
        + "))  WHERE P.CIA=1 AND P.can_min > E.final and P.can_min>0 ";
    // A value of 0 or less means no filter. The same tests return below around the binds, because
    // a parameter may be bound only when its mark is in the statement.
    if (DATOS.INDICE_MARCA > 0)
        sql += " AND P.CVE_MARCA = :VMARCA ";
    if (DATOS.INDICE_CALI > 0)
        sql += " AND P.ID_CALIFICACION = :VCALI ";
    if (DATOS.INDICE_CLAS > 0)
        sql += " AND P.ID_CLASIFICACION = :VCLA ";
    // Each line gets its own parameter: two lines give ":VLIN0,:VLIN1", bound further down under
    // the same numbers.
    QStringList marks;
    for (qsizetype i = 0; i < lineas.size(); ++i)
        marks << ":VLIN" + QString::number(i);
    // This filters the same column as VCLA, so with both given a product has to satisfy both.
    if (!lineas.isEmpty())
        sql += " AND P.ID_CLASIFICACION in (" + marks.join(',') + ") ";
    // One row per product and warehouse: two warehouses with the same stock stay two rows.
    sql += " GROUP by P.material,P.nombre,P.can_min,E.almacen,CL.desc_clasificacion,MA.descripcion,"
           "CC.desc_calificacion ORDER BY P.material,E.almacen ";
    // The caller's query is first touched here, after the line list has been read, so an invalid
    // list throws and leaves the query as it was.
    VIBQ.close();
    conn.SET_PROPERTIES(VIBQ);
    VIBQ.setSQL(sql);
    almacenes.bind(VIBQ);
    if (DATOS.INDICE_MARCA > 0)
        VIBQ.bind("VMARCA", DATOS.INDICE_MARCA);
    if (DATOS.INDICE_CALI > 0)
        VIBQ.bind("VCALI", DATOS.INDICE_CALI);
    if (DATOS.INDICE_CLAS > 0)
        VIBQ.bind("VCLA", DATOS.INDICE_CLAS);
    for (qsizetype i = 0; i < lineas.size(); ++i)
        VIBQ.bind("VLIN" + QString::number(i), lineas.at(i));
    VIBQ.open();
}

TListMapString TRPTS_ALM::GET_RPT_MIN_TO_LIST(const TDATA_GEN& DATOS)
{
    db::Query q;
    GET_RPT_MIN(q, DATOS);
    return TIBQ_CONV::IBQTOLIST(q);
}

// FALTANTE is the maximum less the stock: 100 against 30 gives 70, and 120 in stock gives -20.
// Nothing filters out negative values, so overstocked products stay in the result, at its end. The
// join on the grade leaves out products without a matching one.
void TRPTS_ALM::MAXIMOS_SQL(db::Query& VIBQ, TCON_DB& VCONN, const QString& VALM, int VMARCA, int VCALI)
{
    QString sql = "SELECT P.material,P.nombre,P.cant_max,E.final,C.DESC_CALIFICACION, P.cant_max - E.final FALTANTE  "
                  "FROM producto_gral P,CAT_CALIFICACION C,EXISTENCIA E WHERE  P.material = E.material AND "
                  "E.CIA=P.CIA AND P.CIA=1 AND E.almacen = :VALM AND  P.ID_CALIFICACION = C.ID_CALIFICACION ";
    if (VMARCA > 0)
        sql += " AND P.CVE_MARCA = :VMARCA ";
    if (VCALI > 0)
        sql += " AND P.ID_CALIFICACION = :VCALI ";
    sql += " ORDER BY FALTANTE DESC ";
    VIBQ.close();
    VCONN.SET_PROPERTIES(VIBQ);
    VIBQ.setSQL(sql);
    VIBQ.bind("VALM", VALM);
    if (VMARCA > 0)
        VIBQ.bind("VMARCA", VMARCA);
    if (VCALI > 0)
        VIBQ.bind("VCALI", VCALI);
    VIBQ.open();
}

// Gives one text per factor, in the order of the factors, which should fall and end in 1. A
// quantity of 30 over 12 and 1 takes 2 of the first, leaves 30 - 24 = 6, and the factor 1 takes
// those 6. What remains after the last factor is not reported.
QStringList TRPTS_ALM::PRESENTATION_COUNTS(const QList<double>& factors, double quantity)
{
    QStringList counts;
    double rest = quantity;
    for (double factor : factors) {
        if (rest <= 0) {
            // Once nothing is left the remaining factors still get an entry, so the counts stay
            // aligned with the factors.
            counts << "0";
        } else if (factor != 1) {
            const double n = countOf(rest, factor);
            counts << units(n);
            rest -= n * std::trunc(factor);
        } else {
            // The unit factor takes the whole rest undivided, fractions included: 6.5 stays 6.5.
            counts << units(rest);
            rest = 0;
        }
    }
    return counts;
}

// Splits the quantity as PRESENTATION_COUNTS does, but with the factors and unit names of the
// product's MATERIA rows, largest factor first. With 12 CAJA and 1 PIEZA, 30 becomes 2 CAJA and 6
// PIEZA, separated by a bar. A quantity of 0 or less gives empty text.
QString TRPTS_ALM::GET_UNIDADES(TCON_DB& VCONN, const QString& VMAT, double VCANTIDAD)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    q.setSQL("SELECT M.factor_conv,U.descripcion FROM  (MATERIA M LEFT JOIN unidad U ON M.unidaD = U.cve_unidad)  "
             "WHERE M.cia = 1 AND M.material = :VMAT  GROUP BY M.factor_conv,U.descripcion  ORDER by M.factor_conv "
             "DESC");
    q.bind("VMAT", VMAT);
    q.open();
    QString text;
    double rest = VCANTIDAD;
    for (; !q.eof() && rest > 0; q.next()) {
        const double factor = q.field(0).asDouble();
        const QString unit = q.field(1).asString().trimmed();
        if (factor != 1) {
            const double n = countOf(rest, factor);
            text += units(n) + " " + unit + " | ";
            rest -= n * std::trunc(factor);
        } else {
            text += units(rest) + " " + unit;
            rest = 0;
        }
    }
    // A rest survives when the product has no rows or none with factor 1; it is added as a bare
    // number without a unit.
    if (rest > 0)
        text += units(rest);
    return text;
}

std::optional<QList<TMATERIA>> TRPTS_ALM::GET_PRECIOS_PROD_COMPRAXPROV(const TMATERIA& VPROD, const TDATA_GEN& DATOS)
{
    db::Query q;
    DATOS.CONN->SET_PROPERTIES(q);
    // The order matters to PRODXPROVLIST, which keeps the first row of each supplier: the latest
    // purchase, and the highest price among those with the same date.
    q.setSQL(" select  DE.id_prov,DE.FACTURA,P.nombre PROV_NOMBRE,D.prod,D.nombre,U.descripcion DESC_UNI, D.cb,"
             "D.precio,D.cantidad,DE.fecha,M.nombre desc_prod  FROM det_compra D, deudas DE,proveedor P, MATERIA M,"
             "unidad U  WHERE D.cia = DE.cia  AND  D.PROV=DE.id_prov AND  D.factura = DE.factura AND  DE.cia = P.cia "
             "AND  DE.id_prov = P.cve_prov AND  D.cb = M.cb AND  M.unidad = U.cve_unidad AND  D.cb = :VCB AND  "
             "DE.fecha >= :VFECHAINI AND  DE.fecha < :VFECHAFIN   ORDER BY DE.fecha DESC, D.precio desc ");
    q.bind("VCB", VPROD.COD_BAR.trimmed());
    // The range excludes its end: with FEC_FIN on 31 March the limit is 1 April at 00:00, so
    // purchases at any hour of the 31st are included.
    q.bind("VFECHAINI", DATOS.FEC_INI.startOfDay()).bind("VFECHAFIN", DATOS.FEC_FIN.addDays(1).startOfDay());
    q.open();
    // No purchases give no value, so a returned list has at least one row.
    if (q.eof())
        return std::nullopt;
    QList<TMATERIA> rows;
    for (; !q.eof(); q.next()) {
        TMATERIA m;
        m.PROV = q.field("ID_PROV").asString().trimmed();
        m.FACTURA = q.field("FACTURA").asString().trimmed();
        m.PRECIO_COMPRA = q.field("PRECIO").asDouble();
        m.FECHA_FAC = q.field("FECHA").asString().trimmed();
        m.PROV_NOMBRE = q.field("PROV_NOMBRE").asString().trimmed();
        m.NOMBRE = q.field("DESC_PROD").asString().trimmed();
        m.CANTIDAD = q.field("CANTIDAD").asDouble();
        rows << m;
    }
    return rows;
}

QList<TPRODXPROV> TRPTS_ALM::PRODXPROVLIST(const QList<TMATERIA>& VPRODUCTOS, const TDATA_GEN& DATOS,
                                           TMapString& SUPPLIERS)
{
    QList<TPRODXPROV> list;
    for (const TMATERIA& product : VPRODUCTOS) {
        const std::optional<QList<TMATERIA>> purchases = GET_PRECIOS_PROD_COMPRAXPROV(product, DATOS);
        // A product without purchases in the period is left out of the result.
        if (!purchases)
            continue;
        TPRODXPROV p;
        p.ID_PROD = product.MATERIAL;
        p.CB = product.COD_BAR;
        p.DESC_UNIDAD = product.UNIDAD;
        for (const TMATERIA& purchase : *purchases) {
            p.DESC_PROD = purchase.NOMBRE;
            // Later rows of a supplier are older or cheaper, so only the first one is kept as its
            // price.
            if (!p.L_PRECIOS.contains(purchase.PROV))
                p.L_PRECIOS.insert(purchase.PROV, purchase);
            // Names gather over all products, giving the caller the suppliers of the whole report;
            // the map is not cleared first.
            SUPPLIERS.insert(purchase.PROV, purchase.PROV_NOMBRE);
        }
        list << p;
    }
    return list;
}
