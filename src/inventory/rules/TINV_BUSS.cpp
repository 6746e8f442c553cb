/*
 * Values warehouse stock at layer cost and at sale price, turns that valuation into tab-separated
 * text, and finds stocked products that a count left out. The bulk valuation resolves the
 * warehouses, loads their open layers into memory grouped by product, then prices each stock row
 * against its own layers. The single-product path reads its layers through a separate query but
 * ends in the same cost routine, so both treat a shortfall alike. No results are kept between
 * calls: the valuation travels as a list that the caller hands to the export. The queries run on
 * the caller's connection, and nothing is committed here.
 */
#include "inventory/rules/TINV_BUSS.h"
#include "core/base/FormatFloat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TFile.h"
#include "core/base/TUTILS_DB.h"
#include "inventory/data/TINVENTARIO_DAO.h"
#include "inventory/data/TLISTA_ALMACENES.h"
#include "platform/db/Query.h"
#include <QHash>
#include <QSet>
#include <algorithm>

// Walks the layers once, taking units until Q is covered. For Q = 10 with layers 4 at 5.00 and
// then 3 at 4.00, it takes 20 + 12 for 7 units and prices the missing 3 at 4.00, giving 44. A Q of
// zero or less costs 0. The order of the vector decides the result and is not checked.
double TINV_BUSS::costoDeCapas(double Q, const std::vector<Capa>& capasNuevasPrimero)
{
    double cubierto = 0, costo = 0, ultimo = 0;
    for (const Capa& capa : capasNuevasPrimero) {
        // Set before the exit test, so after a full pass it holds the price of the last layer,
        // which the shortfall needs. On an early exit Q is already covered and the value goes
        // unused.
        ultimo = capa.precio;
        if (cubierto >= Q)
            break;
        const double resto = Q - cubierto;
        // A layer that exactly matches the remainder is taken whole; the next pass, if there is
        // one, then stops at the test above.
        if (resto >= capa.existencia) {
            costo += capa.existencia * capa.precio;
            cubierto += capa.existencia;
        } else {
            costo += resto * capa.precio;
            cubierto = Q;
        }
    }
    if (cubierto < Q)
        costo += (Q - cubierto) * ultimo;
    return costo;
}

// The layers are priced in the order the query returns them, with no sorting here, so that query
// has to deliver them newest first.
double TINV_BUSS::GET_PRECIO_COMPRA_PEPS(double EXIS_TOTAL, const QString& VALMACENES, const QString& IDMATERIA,
                                         TCON_DB& VCONN)
{
    db::Query q;
    TINVENTARIO_DAO::GET_INVPEPS_FROM_MATERIAL(VALMACENES, IDMATERIA, VCONN, q);
    std::vector<Capa> capas;
    for (; !q.eof(); q.next())
        capas.push_back({q.field("EXISTENCIA").asDouble(), q.field("PRECIO_COMPRA").asDouble()});
    return costoDeCapas(EXIS_TOTAL, capas);
}

QString TINV_BUSS::ALMACENES_VALUADOS(const QString& ALMACEN_DEFAULT, TCON_DB& VCONN)
{
    return TINVENTARIO_DAO::GET_IDS_ALMACENES(ALMACEN_DEFAULT.trimmed(), VCONN);
}

namespace {

// Pairs a layer with its sort keys, which are dropped once the layers are in order.
struct CapaFechada {
    QDateTime fecha;
    qint64 id = 0;
    TINV_BUSS::Capa capa;
};

// The open layers of every product of the warehouses, newest first per product.
QHash<QString, std::vector<TINV_BUSS::Capa>> capasAbiertas(const TLISTA_ALMACENES& almacenes, TCON_DB& conn)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    // The filter admits only layers with more received than issued, so each quantity is above 0.
    // Rows come in no set order, as sorting is done per product below.
    q.setSQL("SELECT DI.PRODUCTO,DI.CANTIDAD_ENT-DI.CANTIDAD_SAL EXISTENCIA,DI.PRECIO_COMPRA,DI.FECHA_FAC,DI.ID_PEPS "
             "FROM DET_INV_PEPS DI WHERE DI.CIA=1 AND DI.ALMACEN IN ("
             + almacenes.marks() + ") AND DI.CANTIDAD_ENT>DI.CANTIDAD_SAL");
    almacenes.bind(q);
    q.open();
    QHash<QString, std::vector<CapaFechada>> porProducto;
    // The key is trimmed because the valuation looks layers up by a trimmed product code; a padded
    // key would not match and the product would cost 0.
    for (; !q.eof(); q.next())
        porProducto[q.field("PRODUCTO").asString().trimmed()].push_back(
            {q.field("FECHA_FAC").asDateTime(), q.field("ID_PEPS").asInt64(),
             {q.field("EXISTENCIA").asDouble(), q.field("PRECIO_COMPRA").asDouble()}});
    QHash<QString, std::vector<TINV_BUSS::Capa>> capas;
    capas.reserve(porProducto.size());
    for (auto it = porProducto.begin(); it != porProducto.end(); ++it) {
        auto& v = it.value();
        // Layers of the same date are ordered by ID_PEPS, higher first: with ids 7 and 9 on one
        // date, 9 is consumed first. This keeps the cost repeatable between runs.
        std::sort(v.begin(), v.end(), [](const CapaFechada& a, const CapaFechada& b) {
            return a.fecha != b.fecha ? a.fecha > b.fecha : a.id > b.id;
        });
        std::vector<TINV_BUSS::Capa>& out = capas[it.key()];
        out.reserve(v.size());
        for (const CapaFechada& c : v)
            out.push_back(c.capa);
    }
    return capas;
}

}  // namespace

QList<TINVENTARIO_BEAN> TINV_BUSS::PROCESAR_INVENTARIO(TCON_DB& VCONN, const QString& ALMACEN_DEFAULT)
{
    const TLISTA_ALMACENES almacenes(VCONN, ALMACENES_VALUADOS(ALMACEN_DEFAULT, VCONN));
    QList<TINVENTARIO_BEAN> list;
    // Without warehouses the IN lists below would have nothing to hold, so the result is an empty
    // list and neither query runs.
    if (almacenes.isEmpty())
        return list;
    const QHash<QString, std::vector<Capa>> capas = capasAbiertas(almacenes, VCONN);
    // The stock summed per product with the sale price of its active factor-1 presentation.
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    // The balances and the pending changes summed apart (the figures of EXISTENCIA without the
    // view's lookups per row), then the product's name, line and sale price.
    q.setSQL("SELECT PG.MATERIAL,PG.NOMBRE,T.EXISTENCIAS,CL.DESC_CLASIFICACION,(SELECT FIRST 1 M.P_V_MOST FROM MATERIA M "
             "WHERE M.CIA=1 AND M.MATERIAL=PG.MATERIAL AND M.STATUS=1 AND M.FACTOR_CONV=1) P_V_MOST FROM (SELECT "
             "U.MATERIAL,SUM(U.FINAL) EXISTENCIAS FROM (SELECT S.MATERIAL,S.FINAL FROM EXISTENCIA_SALDO S WHERE "
             "S.CIA=1 AND S.ALMACEN IN ("
             + almacenes.marks()
             + ") UNION ALL SELECT D.MATERIAL,D.CANTIDAD FROM EXISTENCIA_MOV D WHERE D.CIA=1 AND D.ALMACEN IN ("
             + almacenes.marks()
             + ")) U GROUP BY U.MATERIAL HAVING SUM(U.FINAL)>0) T INNER JOIN (PRODUCTO_GRAL PG LEFT JOIN "
               "CLASIFICACION CL ON PG.ID_CLASIFICACION=CL.ID_CLASIFICACION) ON PG.CIA=1 AND PG.MATERIAL=T.MATERIAL "
               "ORDER BY PG.NOMBRE");
    almacenes.bind(q);
    q.open();
    // A lasting empty vector lets the lookup below yield a reference in both cases, without
    // copying a product's layers.
    static const std::vector<Capa> sinCapas;
    for (; !q.eof(); q.next()) {
        TINVENTARIO_BEAN b;
        b.MATERIA = q.field("MATERIAL").asString().trimmed();
        b.DESCRIPCION_MAT = q.field("NOMBRE").asString().trimmed();
        b.DESC_CLASI = q.field("DESC_CLASIFICACION").asString().trimmed();
        b.EXISTENCIA = q.field("EXISTENCIAS").asDouble();
        const auto it = capas.constFind(b.MATERIA);
        // A product with stock but no open layer is still listed, with a purchase cost of 0.
        b.TOTALCOMPRA = costoDeCapas(b.EXISTENCIA, it == capas.cend() ? sinCapas : it.value());
        // The HAVING clause admits only sums above 0, so the divisor is never zero. A cost of 44
        // over 10 units averages 4.4.
        b.PRECIO_COMPRA_PROM = b.TOTALCOMPRA / b.EXISTENCIA;
        b.PRECIO_VENTA = q.field("P_V_MOST").asDouble();
        b.TOTALVENTA = b.PRECIO_VENTA * b.EXISTENCIA;
        list << b;
    }
    return list;
}

// Two heading lines come first, even for an empty list. The fields of each row must stay in the
// order of the column headings, since only the tab position links them.
QStringList TINV_BUSS::LINEAS_EXPORTACION(const QList<TINVENTARIO_BEAN>& LISTBEAN)
{
    QStringList lines{"INVENTARIO AL ",
                      "ID\tDESCRIPCION\tEXISTENCIA\tPRECIO C PROM\tPRECIO VENTA\tTOTAL COMPRA\tTOTAL VENTA\tCLASIFICACION"};
    for (const TINVENTARIO_BEAN& b : LISTBEAN)
        lines << QStringList{b.MATERIA,
                             b.DESCRIPCION_MAT,
                             formatFloat(MASK, b.EXISTENCIA),
                             formatFloat(MASK, b.PRECIO_COMPRA_PROM),
                             formatFloat(MASK, b.PRECIO_VENTA),
                             formatFloat(MASK, b.TOTALCOMPRA),
                             formatFloat(MASK, b.TOTALVENTA),
                             b.DESC_CLASI}
                     .join('\t');
    return lines;
}

QString TINV_BUSS::EXPORTAR_DATA(const TMapString& PARAMS_SYSTEM, const QList<TINVENTARIO_BEAN>& LISTBEAN)
{
    // Folder and file name are joined as they are, with no separator added here.
    const QString path =
        TUTILS_DB::GET_PATH_SAVE_REPORTS(PARAMS_SYSTEM) + TFile::GET_NAME_FILE_DATETIME("INVENTATIO_", "TXT");
    TFile::create_file2(path, LINEAS_EXPORTACION(LISTBEAN));
    return path;
}

// Collects the counted products into a set first, then runs through the warehouse's stock once, so
// no query is needed per product.
TListMapString TINV_BUSS::OBTENER_PRODUCTOS_SIN_INVENTARIAR(int INITRX, int FINTRX, const QString& IDALMACEN,
                                                            const QString& ID_CLAS, TCON_DB& VCONN)
{
    Q_UNUSED(FINTRX);
    // The products with a posted count line from INITRX on, read once.
    QSet<QString> contados;
    {
        db::Query q;
        VCONN.SET_PROPERTIES(q);
        q.setSQL("SELECT DISTINCT MD.PRODUCTO FROM MOV_DIRECTOS MD WHERE MD.ID_TRANS>=:VTRXINI AND "
                 "MD.STATUS_TRANS=5");
        q.bind("VTRXINI", INITRX);
        q.open();
        for (; !q.eof(); q.next())
            contados.insert(q.field("PRODUCTO").asString().trimmed());
    }
    db::Query q;
    TINVENTARIO_DAO::INVEN_DET_FIRST_MATERIA(0, "-1", ID_CLAS, IDALMACEN, VCONN, q);
    TListMapString rows;
    for (; !q.eof(); q.next()) {
        const double existencia = q.field("EXISTENCIAS").asDouble();
        const QString material = q.field("MATERIAL").asString().trimmed();
        // Both limits are exclusive: 0.5 and -0.5 are left out, while 0.51 and -3 are listed. The
        // code was trimmed just as the set's entries were, or counted products would show up as
        // missed.
        if ((existencia > 0.5 || existencia < -0.5) && !contados.contains(material))
            rows << TMapString{{"MATERIAL", material},
                               {"DESCPROD", q.field("NOMBRE").asString().trimmed()},
                               {"EXISTENCIA", QString::number(existencia)}};
    }
    return rows;
}
