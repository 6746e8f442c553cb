#include "core/rules/TPRODUCTOSERVICE.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TUTILS_DB.h"
#include "core/data/TprodDao.h"
#include "core/rules/TSALALMDAO.h"
#include "einvoice_admin/records/TPLANTILLA_DETBEAN.h"
#include "inventory/data/TINVENTARIO_DAO.h"
#include "platform/base/AppError.h"
#include "platform/db/EngineErrors.h"
#include "sales/data/ExitFolioLines.h"
#include "sales/data/TPREVENTADAO.h"
#include <exception>

namespace {

const QDate kHistoryStart(2001, 1, 1);

QDate historyEnd(TCON_DB& conn) { return TUTILS_DB::SERVER_DATETIME(conn).date().addDays(1); }

void writePreSale(int folio, int idcliente, const QDateTime& fechahora, const QString& login, TCON_DB& conn)
{
    const auto existing = TPREVENTADAO::get_Preventa(folio, conn);
    if (!existing) {
        TPREVENTABEAN header;
        header.ID_PREVENTA = folio;
        header.TIPO_MOV = 1;
        header.FECHA_MOV = fechahora;
        header.ID_CLIENTE = idcliente;
        header.USUARIO = login;
        header.STATUS = 0;
        header.FECHA_MOD = fechahora;
        header.SERIE = "0";
        header.FOLIO = 0;
        TPREVENTADAO::INSERTPREV(false, header, conn);
    } else if (existing->STATUS == 0) {
        if (existing->ID_CLIENTE != idcliente)
            throw AppError("Error No coincide el cliente original con el actual ");
        TPREVENTADAO::update_venta(*existing, conn);
    }
}

}  // namespace

int TPRODUCTOSERVICE::find_productoEinsertSalam(int idcliente, const QDateTime& fechahora, const QString& ED_COD_BAR,
                                                const TPLANTILLA_DETBEAN& plantilla, const TMapString& data,
                                                TCON_DB& VCONNSAVE, QString& resultado)
{
    resultado = "OK";
    try {
        const QString iva = TMANAGER_LIST::FIND_IN_LIST(data, "IVA", true);
        const QString almacen = TMANAGER_LIST::FIND_IN_LIST(data, "ID_ALMACEN", true);
        const QString login = TMANAGER_LIST::FIND_IN_LIST(data, "LOGIN");

        TprodDao dao;
        dao.PRODUCTO.COD_BAR = ED_COD_BAR;
        dao.PRODUCTO.CIA = 1;
        dao.PRODUCTO.IVA = iva;
        dao.ALMACEN = almacen;
        TMATERIA product = dao.GET_PROD_BY_CB_RETURN_MATERIA(VCONNSAVE, "", 1, false, false, TprodDao::CB_EXACTO);
        // A template line whose product is gone must not vanish silently from the invoice.
        if (product.MATERIAL.isEmpty())
            throw AppError("Error: NO EXISTE PRODUCTO CB:" + ED_COD_BAR);
        product.CVE_ALM = almacen;
        product.PRECIO1 = product.PRECIO2 = product.PRECIO3 = plantilla.IMPORTE;
        product.EXIS = 0;

        const int folio = TUTILS_DB::GET_FOLIO_SALIDA(1, VCONNSAVE);
        const int line = ExitFolioLines::GET_MAX_CTRL_SAL_VENTA(1, folio, VCONNSAVE) + 1;
        const TTAXES taxes = dao.GET_TAXES(product.IVA, product.IEPS, product.POR_IVA, product.POR_IEPS, product.GRADOS,
                                           0, product.PRECIO1, VCONNSAVE);
        product.PU1 = product.PU2 = product.PU3 = taxes.P_SIN_IMPUESTOS;
        TSALALMDAO::ins_salidaDAO(fechahora, product, folio, line, plantilla.CANTIDAD, 0, VCONNSAVE);
        writePreSale(folio, idcliente, fechahora, login, VCONNSAVE);
        return folio;
    } catch (const std::exception& e) {
        resultado = db::toldAndLogged(e, "TPRODUCTOSERVICE");
        return 0;
    }
}

void TPRODUCTOSERVICE::FIX_HISTORY(const QString& VPROD, const QString& VCB, TCON_DB& VCONN)
{
    TINVENTARIO_DAO::FIX_HITORY_MOVALM(VCONN, VCB, kHistoryStart, historyEnd(VCONN));
    TINVENTARIO_DAO::FIX_EXISTENCIAS(VCONN, VPROD, kHistoryStart);
}

void TPRODUCTOSERVICE::CHANGE_IDMATERIA_TO_NEWIDMATERIA(bool UPDATE_ID, const QString& PRODUCTONEW,
                                                        const QString& PRODUCTOOLD, const QString& VCB,
                                                        TCON_DB& VCONNSAVE)
{
    const QDate end = historyEnd(VCONNSAVE);
    if (UPDATE_ID)
        TprodDao::CHANGE_IDPROD_TO_MATERIA(VCB, PRODUCTONEW, VCONNSAVE);
    TINVENTARIO_DAO::FIX_HITORY_MOVALM(VCONNSAVE, VCB, kHistoryStart, end);
    TINVENTARIO_DAO::FIX_EXISTENCIAS(VCONNSAVE, PRODUCTOOLD, kHistoryStart);
    TINVENTARIO_DAO::FIX_EXISTENCIAS(VCONNSAVE, PRODUCTONEW, kHistoryStart);
}
