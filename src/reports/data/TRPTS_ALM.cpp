#include "reports/data/TRPTS_ALM.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"
#include "core/records/TDATA_GEN.h"
#include "inventory/data/TLISTA_ALMACENES.h"

void TRPTS_ALM::GET_RPT_MIN(db::Query& VIBQ, const TDATA_GEN& DATOS)
{
    TCON_DB& conn = *DATOS.CONN;
    const TLISTA_ALMACENES almacenes(conn, DATOS.ALMACENES);
    QList<int> lineas;
    for (const QString& id : DATOS.INDICES_LINEAS.split(',', Qt::SkipEmptyParts))
        if (!id.trimmed().isEmpty())
            lineas << sysfmt::toIntOrRaise(id.trimmed());
    QString sql =
        "SELECT P.material,P.nombre,P.NOMBRE DESCPROD,P.can_min,SUM(E.final) final,trim (CL.desc_clasificacion) "
        "DESC_CLASIFICACION,  TRIM(MA.descripcion) DESC_MARCA,TRIM(CC.desc_calificacion) DESC_CALIFICACION    FROM "
        "(( ( (producto_gral p LEFT JOIN CAT_CALIFICACION CC ON   P.id_calificacion=CC.id_calificacioN) LEFT JOIN "
        "MARCA MA ON   p.cve_marca=MA.cve_marca) LEFT JOIN CLASIFICACION CL ON   "
        "P.id_clasificacion=CL.id_clasificacion ) INNER join existencia E   on P.material=E.material AND E.CIA=P.CIA "
        "AND E.almacen in ("
        + (almacenes.isEmpty() ? QStringLiteral("''") : almacenes.marks())
        + "))  WHERE P.CIA=1 AND P.can_min > E.final and P.can_min>0 ";
    if (DATOS.INDICE_MARCA > 0)
        sql += " AND P.CVE_MARCA = :VMARCA ";
    if (DATOS.INDICE_CALI > 0)
        sql += " AND P.ID_CALIFICACION = :VCALI ";
    if (DATOS.INDICE_CLAS > 0)
        sql += " AND P.ID_CLASIFICACION = :VCLA ";
    QStringList marks;
    for (qsizetype i = 0; i < lineas.size(); ++i)
        marks << ":VLIN" + QString::number(i);
    if (!lineas.isEmpty())
        sql += " AND P.ID_CLASIFICACION in (" + marks.join(',') + ") ";
    sql += " GROUP by P.material,P.nombre,P.can_min,E.final,CL.desc_clasificacion,MA.descripcion,CC.desc_calificacion ";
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
