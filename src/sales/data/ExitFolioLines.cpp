#include "sales/data/ExitFolioLines.h"
#include "core/base/TCON_DB.h"
#include "core/base/TFFunctions.h"
#include "core/records/TMATERIA.h"

namespace {

constexpr const char* kLine = "CIA=:VCIA AND FOLIO=:VFOL AND ID_MATERIAL=:VPROD AND ID_CAJA=:VID_CAJA "
                              "AND FECHA=:VFECHA AND CVE_UNIDAD=:VUNIDAD AND CB=:VCB";

void bindLine(db::Query& q, const ExitFolioLines::Address& a)
{
    q.bind("VCIA", a.cia).bind("VFOL", a.folio).bind("VPROD", a.product).bind("VID_CAJA", a.idCaja);
    q.bind("VFECHA", a.fecha).bind("VUNIDAD", a.unit).bind("VCB", a.barcode);
}

// VENTA = status, or any VENTA for -1.
QString statusFilter(int status) { return status == -1 ? QString() : QStringLiteral(" AND S.VENTA=:VSTAT"); }

}  // namespace

int ExitFolioLines::maxLine(TCON_DB& conn, int cia, int folio)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT MAX(FECHA) FROM SAL_PROD WHERE CIA=:VCIA AND FOLIO=:VFOL");
    q.bind("VCIA", cia).bind("VFOL", folio);
    q.open();
    return q.field(0).asInt();
}

void ExitFolioLines::insert(TCON_DB& conn, int cia, const QDateTime& when, int folio, int line, double quantity,
                            int priceKind, const TMATERIA& product)
{
    double pVenta = 0, precioV = 0;
    switch (priceKind) {
    case 0:
        pVenta = product.PU1, precioV = product.PRECIO1;
        break;
    case 1:
        pVenta = product.PU2, precioV = product.PRECIO2;
        break;
    case 2:
        pVenta = product.PU3, precioV = product.PRECIO3;
        break;
    default:
        break;
    }
    const bool promo = product.PORC_DESC != 0 && product.APPLY_PROMO;
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("INSERT INTO SAL_PROD (CIA,FOLIO,ID_MATERIAL,PRODUCTO,ID_CAJA,FECHA,KGS,FECHA_VENTA,ALMACEN,ID_PROD,"
             "CLIENTE,NCAJA,CVE_UNIDAD,CB,P_VENTA,PRECIOV,IMPORTE_DESC_UNI,PORC_DESC_UNI) VALUES (:VCIA,:VFOL,:VMAT,"
             ":VMAT,:VLINEA,:VLINEA,:VKGS,:VFECHA_VENTA,:VALM,'',0,1,:VUNIDAD,:VCB,:VP_VENTA,:VPRECIOV,:VDESC,:VPORC)");
    q.bind("VCIA", cia).bind("VFOL", folio).bind("VMAT", product.MATERIAL).bind("VLINEA", line);
    q.bind("VKGS", quantity).bind("VFECHA_VENTA", QDateTime(when.date(), QTime(0, 0)));
    q.bind("VALM", product.CVE_ALM).bind("VUNIDAD", product.CVE_UNIDAD).bind("VCB", product.COD_BAR);
    q.bind("VP_VENTA", pVenta).bind("VPRECIOV", precioV);
    q.bind("VDESC", promo ? TFFunctions::GET_CANTIDAD_DE_PORCENTAJE(precioV, product.PORC_DESC) : 0.0);
    q.bind("VPORC", product.APPLY_PROMO ? product.PORC_DESC : 0.0);
    q.exec();
}

void ExitFolioLines::replaceProduct(TCON_DB& conn, const Address& line, const TMATERIA& product)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    // P_VENTA takes the price without taxes, as every other writer of the lines stores it.
    q.setSQL(QString("UPDATE SAL_PROD SET ID_MATERIAL=:VMAT,PRODUCTO=:VMAT,CVE_UNIDAD=:VNUEVA_UNIDAD,CB=:VNUEVO_CB,"
                     "P_VENTA=:VP_VENTA,PRECIOV=:VPRECIOV WHERE ")
             + kLine);
    bindLine(q, line);
    q.bind("VMAT", product.MATERIAL).bind("VNUEVA_UNIDAD", product.CVE_UNIDAD).bind("VNUEVO_CB", product.COD_BAR);
    q.bind("VP_VENTA", product.PU1).bind("VPRECIOV", product.PRECIO1);
    q.exec();
}

void ExitFolioLines::remove(TCON_DB& conn, const Address& line)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL(QString("DELETE FROM SAL_PROD WHERE ") + kLine);
    bindLine(q, line);
    q.exec();
}

void ExitFolioLines::openPriced(db::Query& query, TCON_DB& conn, int cia, int folio, int status)
{
    query.close();
    conn.SET_PROPERTIES(query);
    query.setSQL("SELECT S.ID_CAJA,S.FECHA,S.ID_MATERIAL,S.CVE_UNIDAD,S.CB,M.NOMBRE,U.DESCRIPCION DES_UNIDAD,"
                 "FD.DESC_DET,S.PRECIOV P_V_MOST,S.KGS,S.PRECIOV-S.IMPORTE_DESC_UNI PRECIOV_CD,"
                 "(S.PRECIOV-S.IMPORTE_DESC_UNI)*S.KGS TOTAL FROM SAL_PROD S "
                 "LEFT JOIN MATERIA M ON M.CIA=S.CIA AND M.CB=S.CB "
                 "LEFT JOIN UNIDAD U ON U.CVE_UNIDAD=S.CVE_UNIDAD "
                 "LEFT JOIN FAC_DET_SAL_ALM FD ON FD.CIA=S.CIA AND FD.FOL_SAL_ALM=S.FOLIO AND FD.ID_CAJA=S.ID_CAJA "
                 "WHERE S.CIA=:VCIA AND S.FOLIO=:VFOL"
                 + statusFilter(status) + " ORDER BY S.FECHA DESC");
    query.bind("VCIA", cia).bind("VFOL", folio);
    if (status != -1)
        query.bind("VSTAT", status);
    query.open();
}

double ExitFolioLines::total(TCON_DB& conn, int cia, int folio, int status)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT SUM((S.PRECIOV-S.IMPORTE_DESC_UNI)*S.KGS) FROM SAL_PROD S WHERE S.CIA=:VCIA AND S.FOLIO=:VFOL"
             + statusFilter(status));
    q.bind("VCIA", cia).bind("VFOL", folio);
    if (status != -1)
        q.bind("VSTAT", status);
    q.open();
    return q.field(0).asDouble();
}
