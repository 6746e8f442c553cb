#include "sales/data/ExitFolioLines.h"
#include "core/base/TCON_DB.h"
#include "core/base/TFFunctions.h"
#include "core/records/TMATERIA.h"

namespace {

constexpr const char* LINE = "CIA=:VCIA AND FOLIO=:VFOL AND ID_MATERIAL=:VPROD AND ID_CAJA=:VID_CAJA AND FECHA=:VFECHA "
                             "AND CVE_UNIDAD=:VUNIDAD AND CB=:VCB";

void bindLine(db::Query& q, const ExitFolioLines::Line& l)
{
    q.bind("VCIA", l.cia).bind("VFOL", l.folio).bind("VPROD", l.producto).bind("VID_CAJA", l.idCaja);
    q.bind("VFECHA", l.fecha).bind("VUNIDAD", l.unidad).bind("VCB", l.cb);
}

}  // namespace

void ExitFolioLines::ins_DETALLE_PREVENTA(qint16 VCIA, TCON_DB& VCONN, const QDateTime& VFECHAHRA, int vfol,
                                          int vpartida, double vcanti, int vtipoprecio, const TMATERIA& MATERIA_)
{
    double pVenta = 0;
    double precioV = 0;
    switch (vtipoprecio) {
    case 0:
        pVenta = MATERIA_.PU1;
        precioV = MATERIA_.PRECIO1;
        break;
    case 1:
        pVenta = MATERIA_.PU2;
        precioV = MATERIA_.PRECIO2;
        break;
    case 2:
        pVenta = MATERIA_.PU3;
        precioV = MATERIA_.PRECIO3;
        break;
    default:
        break;
    }
    const bool promotion = MATERIA_.APPLY_PROMO && MATERIA_.PORC_DESC != 0;
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    q.setSQL(
        "INSERT INTO SAL_PROD (CIA,FOLIO,ID_MATERIAL,PRODUCTO,ID_CAJA,FECHA,KGS,FECHA_VENTA,ALMACEN,ID_PROD,CLIENTE,"
        "NCAJA,CVE_UNIDAD,CB,P_VENTA,PRECIOV,IMPORTE_DESC_UNI,PORC_DESC_UNI) VALUES (:VCIA,:VFOL,:VMAT,:VMAT,"
        ":VPARTIDA,:VPARTIDA,:VKGS,:VFECHA_VENTA,:VALMACEN,'',0,1,:VCVE_UNIDAD,:VCB,:VP_VENTA,:VPRECIOV,"
        ":VIMPORTE_DESC,:VPORC_DESC)");
    q.bind("VCIA", int(VCIA)).bind("VFOL", vfol).bind("VMAT", MATERIA_.MATERIAL).bind("VPARTIDA", vpartida);
    q.bind("VKGS", vcanti).bind("VFECHA_VENTA", QDateTime(VFECHAHRA.date(), QTime(0, 0)));
    q.bind("VALMACEN", MATERIA_.CVE_ALM).bind("VCVE_UNIDAD", MATERIA_.CVE_UNIDAD).bind("VCB", MATERIA_.COD_BAR);
    q.bind("VP_VENTA", pVenta).bind("VPRECIOV", precioV);
    q.bind("VIMPORTE_DESC", promotion ? TFFunctions::GET_CANTIDAD_DE_PORCENTAJE(precioV, MATERIA_.PORC_DESC) : 0.0);
    q.bind("VPORC_DESC", MATERIA_.APPLY_PROMO ? MATERIA_.PORC_DESC : 0.0);
    q.exec();
}

int ExitFolioLines::GET_MAX_CTRL_SAL_VENTA(int VCIA, int FOL_SAL, TCON_DB& CONN)
{
    db::Query q;
    CONN.SET_PROPERTIES(q);
    q.setSQL("SELECT COALESCE(MAX(FECHA),0) FROM SAL_PROD WHERE CIA=:VCIA AND FOLIO=:VFOL");
    q.bind("VCIA", VCIA).bind("VFOL", FOL_SAL);
    q.open();
    return q.field(0).asInt();
}

void ExitFolioLines::DO_COPY_SAL_VENTA(int VCIA, int VFOL_SAL_ORIGINAL, int VFOL_NUEVO, TCON_DB& CONN)
{
    db::Query q;
    CONN.SET_PROPERTIES(q);
    q.setSQL("INSERT INTO SAL_PROD (CIA,FOLIO,ID_MATERIAL,ID_CAJA,FECHA,KGS,FECHA_VENTA,ALMACEN,ID_PROD,PRODUCTO,"
             "CLIENTE,NCAJA,N_CAJAS,P_VENTA,P_COMPRA,ID_PROV,FACTURA,CVE_UNIDAD,CB,PRECIOV,PORC_DESC_UNI,"
             "IMPORTE_DESC_UNI,PRECIO_FIJO,DOC_TIPO,DOC_SERIE,DOC_FOLIO,DOC_CTRL,VENTA) SELECT CIA,:VNUEVO,"
             "ID_MATERIAL,ID_CAJA,FECHA,KGS,FECHA_VENTA,ALMACEN,ID_PROD,PRODUCTO,CLIENTE,NCAJA,N_CAJAS,P_VENTA,"
             "P_COMPRA,ID_PROV,FACTURA,CVE_UNIDAD,CB,PRECIOV,PORC_DESC_UNI,IMPORTE_DESC_UNI,PRECIO_FIJO,DOC_TIPO,"
             "DOC_SERIE,DOC_FOLIO,DOC_CTRL,0 FROM SAL_PROD WHERE CIA=:VCIA AND FOLIO=:VORIGINAL");
    q.bind("VNUEVO", VFOL_NUEVO).bind("VCIA", VCIA).bind("VORIGINAL", VFOL_SAL_ORIGINAL);
    q.exec();
}

void ExitFolioLines::DO_COPY_SAL_VENTA_DETALLE(int VCIA, int VFOL_SAL_ORIGINAL, int VFOL_NUEVO, TCON_DB& CONN)
{
    db::Query q;
    CONN.SET_PROPERTIES(q);
    q.setSQL("INSERT INTO FAC_DET_SAL_ALM (CIA,FOL_SAL_ALM,ID_CAJA,DESC_DET) SELECT CIA,:VNUEVO,ID_CAJA,DESC_DET "
             "FROM FAC_DET_SAL_ALM WHERE CIA=:VCIA AND FOL_SAL_ALM=:VORIGINAL");
    q.bind("VNUEVO", VFOL_NUEVO).bind("VCIA", VCIA).bind("VORIGINAL", VFOL_SAL_ORIGINAL);
    q.exec();
}

int ExitFolioLines::COPY_DOC_LINES(int VCIA, int VTIPO_DOC, const QString& VSERIE, int VFOLIO, int VFOL_NUEVO,
                                   int VCTRL_FUERA, bool VSIN_NOMBRE, TCON_DB& CONN)
{
    const auto ofDocument = [&](db::Query& q) {
        q.bind("VNUEVO", VFOL_NUEVO).bind("VCIA", VCIA).bind("VTIPO_DOC", VTIPO_DOC).bind("VSERIE", VSERIE);
        q.bind("VFOLIO", VFOLIO).bind("VFUERA", VCTRL_FUERA);
    };
    // The stored price after the discount (TOTALMIVA) and the discount give back the line's price.
    db::Query lines;
    CONN.SET_PROPERTIES(lines);
    lines.setSQL("INSERT INTO SAL_PROD (CIA,FOLIO,ID_MATERIAL,PRODUCTO,ID_CAJA,FECHA,KGS,FECHA_VENTA,ALMACEN,ID_PROD,"
                 "CLIENTE,NCAJA,N_CAJAS,CVE_UNIDAD,CB,P_VENTA,PRECIOV,IMPORTE_DESC_UNI,PORC_DESC_UNI,PRECIO_FIJO,VENTA,"
                 "DOC_TIPO,DOC_SERIE,DOC_FOLIO,DOC_CTRL) "
                 "SELECT CIA,:VNUEVO,PRODUCTO,PRODUCTO,CTRL,CTRL,CANTIDAD,CAST(CURRENT_DATE AS TIMESTAMP),FAC_ALM,'',0,"
                 "N_CAJAS,N_CAJAS,CVE_UNIDAD,CB,PU_SD,TOTALMIVA+IMPORTE_DESC_UNI,IMPORTE_DESC_UNI,PORC_DESC_UNI,1,0,"
                 "TIPO_DOC,SERIE,FOLIO,CTRL "
                 "FROM FAC_DET WHERE CIA=:VCIA AND TIPO_DOC=:VTIPO_DOC AND SERIE=:VSERIE AND FOLIO=:VFOLIO "
                 "AND CTRL<>:VFUERA");
    ofDocument(lines);
    lines.exec();
    db::Query texts;
    CONN.SET_PROPERTIES(texts);
    texts.setSQL("INSERT INTO FAC_DET_SAL_ALM (CIA,FOL_SAL_ALM,ID_CAJA,DESC_DET) SELECT DD.CIA,:VNUEVO,DD.CTRL,"
                 "IIF(:VSIN_NOMBRE=1 AND TRIM(M.NOMBRE)<>'' AND TRIM(DD.DESC_DET) STARTING WITH TRIM(M.NOMBRE),"
                 "TRIM(SUBSTRING(TRIM(DD.DESC_DET) FROM CHAR_LENGTH(TRIM(M.NOMBRE))+1)),DD.DESC_DET) "
                 "FROM FAC_DET_DESC DD JOIN FAC_DET D ON D.CIA=DD.CIA AND D.TIPO_DOC=DD.TIPO_DOC AND "
                 "D.SERIE=DD.SERIE AND D.FOLIO=DD.FOLIO AND D.CTRL=DD.CTRL LEFT JOIN MATERIA M ON M.CB=D.CB "
                 "WHERE DD.CIA=:VCIA AND DD.TIPO_DOC=:VTIPO_DOC AND DD.SERIE=:VSERIE AND "
                 "DD.FOLIO=:VFOLIO AND DD.CTRL<>:VFUERA");
    ofDocument(texts);
    texts.bind("VSIN_NOMBRE", VSIN_NOMBRE ? 1 : 0);
    texts.exec();
    return lines.rowsAffected();
}

void ExitFolioLines::leaveCopiedQuantity(int VCIA, int VFOL, int VDOC_CTRL, double VCANTIDAD, TCON_DB& CONN)
{
    db::Query q;
    CONN.SET_PROPERTIES(q);
    const auto ofLine = [&] { q.bind("VCIA", VCIA).bind("VFOL", VFOL).bind("VDOC_CTRL", VDOC_CTRL); };
    if (VCANTIDAD > 0) {
        q.setSQL("UPDATE SAL_PROD SET KGS=:VKGS WHERE CIA=:VCIA AND FOLIO=:VFOL AND DOC_CTRL=:VDOC_CTRL");
        ofLine();
        q.bind("VKGS", VCANTIDAD);
        q.exec();
        return;
    }
    q.setSQL("DELETE FROM SAL_PROD WHERE CIA=:VCIA AND FOLIO=:VFOL AND DOC_CTRL=:VDOC_CTRL");
    ofLine();
    q.exec();
    // COPY_DOC_LINES numbers a copied line and its text as its document line.
    q.setSQL("DELETE FROM FAC_DET_SAL_ALM WHERE CIA=:VCIA AND FOL_SAL_ALM=:VFOL AND ID_CAJA=:VDOC_CTRL");
    ofLine();
    q.exec();
}

void ExitFolioLines::UPDATE_ALL_ITEMS_SALIDA_VENTA(int VCIA, int VFOL, int VCIA_RUN, TCON_DB& CONN)
{
    db::Query q;
    CONN.SET_PROPERTIES(q);
    q.setSQL("UPDATE SAL_PROD SET CIA=:VCIA_RUN WHERE CIA=:VCIA AND FOLIO=:VFOL");
    q.bind("VCIA_RUN", VCIA_RUN).bind("VCIA", VCIA).bind("VFOL", VFOL);
    q.exec();
}

void ExitFolioLines::UPDATE_ITEM_SAL_ALMACEN(const Line& line, const TMATERIA& MATER, TCON_DB& CONN)
{
    db::Query q;
    CONN.SET_PROPERTIES(q);
    q.setSQL(QString("UPDATE SAL_PROD SET ID_MATERIAL=:VNEW_MAT,PRODUCTO=:VNEW_MAT,CVE_UNIDAD=:VNEW_UNIDAD,CB=:VNEW_CB,"
                     "P_VENTA=:VNEW_P_VENTA,PRECIOV=:VNEW_PRECIOV WHERE ")
             + LINE);
    q.bind("VNEW_MAT", MATER.MATERIAL).bind("VNEW_UNIDAD", MATER.CVE_UNIDAD).bind("VNEW_CB", MATER.COD_BAR);
    q.bind("VNEW_P_VENTA", MATER.PU1).bind("VNEW_PRECIOV", MATER.PRECIO1);
    bindLine(q, line);
    q.exec();
}

void ExitFolioLines::DEL_ITEM_SAL_ALMACEN(const Line& line, TCON_DB& CONN)
{
    db::Query q;
    CONN.SET_PROPERTIES(q);
    q.setSQL(QString("DELETE FROM SAL_PROD WHERE ") + LINE);
    bindLine(q, line);
    q.exec();
}

QList<ExitFolioLines::Line> ExitFolioLines::linesWithIds(int VCIA, int VFOL, const QList<int>& ids, TCON_DB& CONN)
{
    QList<Line> lines;
    for (const int id : ids) {
        db::Query q;
        CONN.SET_PROPERTIES(q);
        q.setSQL(
            "SELECT ID_MATERIAL,ID_CAJA,FECHA,CVE_UNIDAD,CB FROM SAL_PROD WHERE ID_SAL_PROD=:VID AND CIA=:VCIA AND "
            "FOLIO=:VFOL AND VENTA=0");
        q.bind("VID", id).bind("VCIA", VCIA).bind("VFOL", VFOL);
        q.open();
        if (q.eof())
            continue;
        Line line;
        line.cia = VCIA;
        line.folio = VFOL;
        line.producto = q.field("ID_MATERIAL").asString();
        line.idCaja = q.field("ID_CAJA").asInt();
        line.fecha = q.field("FECHA").asInt();
        line.unidad = q.field("CVE_UNIDAD").asInt();
        line.cb = q.field("CB").asString();
        lines << line;
    }
    return lines;
}

void ExitFolioLines::DEL_COM_VALES(int VCIA, int VFOL, const QString& VCB, TCON_DB& VCONN)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    q.setSQL("DELETE FROM SAL_PROD WHERE CIA=:VCIA AND FOLIO=:VFOL AND CB=:VCB");
    q.bind("VCIA", VCIA).bind("VFOL", VFOL).bind("VCB", VCB);
    q.exec();
}
