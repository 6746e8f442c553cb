/*
 * Translates the field names of the web service into local column names, one map per entity. The
 * shared table of maps is built once; each object copies the map of its entity, so removing fields
 * from one object does not affect the others. For product details the constructor also drops the
 * fields excluded by configuration, and lookups afterwards see only what is left.
 */
#include "sync/records/TFIELDS_WEB.h"
#include "core/base/TPARAMS_DAO.h"
#include <QHash>

namespace {

// Entities whose fields keep the service's own names.
TMapString sameNames(const QStringList& names)
{
    TMapString map;
    for (const QString& name : names)
        map.insert(name, name);
    return map;
}

// Built on the first call and shared from then on. The outer key is the entity and the inner key
// the service's field, both matched with exact case. A field is only meaningful within its entity:
// "fechaMov" is FECHA_CAP in COMPRAS but FECHA in DOCTOSITEMS, and the conversion factor arrives
// as "facConv" in one entity and "fac_conv" in others.
const QHash<QString, TMapString>& equivalences()
{
    static const QHash<QString, TMapString> all{
        {"COMPRAITEMS",
         {{"cia", "CIA"},
          {"ctrl", "CTRL"},
          {"cb", "CB"},
          {"facConv", "FACTOR_CONV"},
          {"precioU", "PRECIO"},
          {"total", "TOTAL"},
          {"cantidad", "CANTIDAD"},
          {"idProv", "ID_PROV"},
          {"idTrxcompras", "TRX_WEB"}}},
        {"COMPRAS",
         {{"cia", "CIA"},
          {"factura", "FACTURA"},
          {"fechaFac", "FECHA_FAC"},
          {"fechaMov", "FECHA_CAP"},
          {"fechaVen", "FECHA_VEN"},
          {"fechaEntrega", "FECHA"},
          {"idAlmacen", "ALMACEN"},
          {"idProv", "ID_PROV"},
          {"idTrxcompras", "TRX_WEB"},
          {"serie", "SERIE"},
          {"status", "STATUS"},
          {"total", "TOTAL"},
          {"idSocio", "IDSOCIO"}}},
        {"UNIDADES", {{"idUnidad", "CVE_UNIDAD"}, {"descUnidad", "DESCRIPCION"}}},
        {"PRODGRALES",
         {{"idMaterial", "MATERIAL"},
          {"cia", "CIA"},
          {"descProdGral", "NOMBRE"},
          {"id_prodserv_sat", "ID_PRODSERV_SAT"},
          {"cantMax", "CANT_MAX"},
          {"cantMin", "CAN_MIN"},
          {"id_marca", "CVE_MARCA"},
          {"id_calificacion", "ID_CALIFICACION"},
          {"id_linea", "ID_CLASIFICACION"}}},
        {"PRODUCTOSDETALLE",
         {{"b_ieps", "IEPS"},
          {"b_iva", "IVA"},
          {"b_status", "STATUS"},
          {"cb", "CB"},
          {"cia", "CIA"},
          {"desc_prod", "NOMBRE"},
          {"fac_conv", "FACTOR_CONV"},
          {"gradosAlc", "GRADOS"},
          {"id_material", "MATERIAL"},
          {"id_unidad", "UNIDAD"},
          {"p_compra", "P_COMPRA"},
          {"p_v_most", "P_V_MOST"},
          {"p_v_cred", "P_V_CRED"},
          {"porc_ieps", "PORC_IEPS"},
          {"porc_iva", "PORC_IVA"},
          {"ubicacion", "UBICACION"},
          {"p_v_esp", "P_V_ESP"}}},
        {"DOCTOSITEMS",
         {{"folio_mov", "FOLIO"},
          {"fechaMov", "FECHA"},
          {"id_alm", "CAM_OR"},
          {"id_alm_dest", "CAM_DEST"},
          {"num_trx", "FOLIO_WEB"}}},
        {"DOCTOITEMS",
         {{"idMaterial", "ID_MATERIAL"},
          {"cantidad", "CANTIDAD"},
          {"cb", "CB"},
          {"item", "ID_CAJA"},
          {"fac_conv", "FACTOR_CONV"},
          {"num_trx", "FOLIO_WEB"},
          {"pVenta", "PVENTA"}}},
        {"DDLS", {{"trxDll", "TRXDLL"}, {"statusDll", "STATUSDDL"}, {"dataSql", "DATADDL"}}},
        {"MARCAS", {{"descMarca", "DESCRIPCION"}, {"idMarca", "CVE_MARCA"}}},
        {"LINEAS", {{"descLinea", "DESC_CLASIFICACION"}, {"idLinea", "ID_CLASIFICACION"}}},
        {"INVENTARIOS", sameNames({"fechaIni", "idAlmacen", "noTrx"})},
        {"INVENTARIODETITEM", sameNames({"cantidadFisica", "cb", "ctrl", "idMaterial", "noTrx"})},
    };
    return all;
}

}  // namespace

// An entity missing from the table gives an empty map and no error, so each of its lookups returns
// an empty text. The connection is used for PRODUCTOSDETALLE alone.
TFIELDS_WEB::TFIELDS_WEB(const QString& TABLA_PROC, TCON_DB& VCONN) : FIELDS_WEB(equivalences().value(TABLA_PROC))
{
    if (TABLA_PROC != "PRODUCTOSDETALLE")
        return;
    QStringList excluded;
    TPARAMS_DAO::GET_PARAM_TO_LISTSTR(VCONN, "TMATERIA_EXCEPT_FIELDS", "WS", excluded);
    delete_fields(excluded);
}

// An empty answer means the field has no local column, whether it was never listed or was
// excluded.
QString TFIELDS_WEB::get_equivalencia_campo(const QString& field_name) const { return FIELDS_WEB.value(field_name); }

// The names must be the service's, not the local columns: "p_compra" removes that field, while
// "P_COMPRA" matches no key and changes nothing.
void TFIELDS_WEB::delete_fields(const QStringList& LIST_STR)
{
    for (const QString& name : LIST_STR)
        FIELDS_WEB.remove(name);
}
