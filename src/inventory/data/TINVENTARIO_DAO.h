#pragma once
#include "core/base/RowTypes.h"
#include <QDate>
#include <optional>

class TCON_DB;
namespace db {
class Query;
}

// Stock reads: current stock per warehouse, monthly stock, remaining cost layers, stock
// value, the count's catalog match and the change flag of the stock upload. Every operation
// works on the connection it is given (screen queries bind VIBQ to it) and never commits,
// except UPDATE_BANDERA_MODIFY.
// Filters: a brand, classification or grade of "-1" means all. Warehouse lists are keys
// separated by commas (each possibly between quotes), checked and bound.
class TINVENTARIO_DAO {
public:
    // The stock row of FIELD's "ID_ALMACEN" and "ID_MATERIAL" (company 1), none without one.
    static std::optional<TMapString> GET_DATA_EXISTENCIAS(const TMapString& FIELD, TCON_DB& VCONN);
    // Clears the change flag of each uploaded row whose stock did not change since it was
    // read (same FECHA_MOD and, when the row has it, same EXIS_FINAL); commits every few
    // hundred rows.
    static void UPDATE_BANDERA_MODIFY(const TListMapString& listRecords, TCON_DB& VCONN);
    // Parameter "PARAM_IDS_ALMACENES_EXISTENCIAS" of module "WS", else the default warehouse
    // between double quotes.
    static QString GET_IDS_ALMACENES(const QString& ID_ALMACENDEFAULT, TCON_DB& VCONN);
    // Stock rows flagged as changed in the warehouses of the list, FECHA_MOD to the millisecond.
    static TListMapString GET_CURRENTLY_CHANGES_INVEN(const QString& VIDS_ALMACENES, const QDate& VFECHA,
                                                      TCON_DB& VCONN);
    static void FIX_HITORY_MOVALM(TCON_DB& VCONN, const QString& VCB, const QDate& VFECINI, const QDate& VFECFIN);
    static void FIX_EXISTENCIAS(TCON_DB& VCONN, const QString& VPROD, const QDate& VFECINI);

    static void GET_INVPEPS_FROM_MATERIAL(const QString& VALMACENES, const QString& IDMAT, TCON_DB& VCONN,
                                          db::Query& VIBQ);
    static void FIND_PROD_ALL_ALMACENES(const QString& VCALI, const QString& VMARCA, const QString& VCLAS,
                                        const QString& VPROD, const QString& VALMACENES, TCON_DB& VCONN,
                                        db::Query& VIBQ);
    static void FIND_PROD_ALL_ALMACENES_GROUPBY(const QString& VCALI, const QString& VMARCA, const QString& VCLAS,
                                                const QString& VPROD, const QString& VALMACENES, TCON_DB& VCONN,
                                                db::Query& VIBQ);
    // VSTATUS 0 or 1 selects products with a presentation of that status; 2 or more all.
    static void FIND_INVENXMES(int VSTATUS, int VANIO, const QString& VMARCA, const QString& VCLAS, const QString& VALM,
                               const QString& VPROD, TCON_DB& VCONN, db::Query& VIBQ);
    static void TOTAL_VENTA_INVENTARIO(int VCIA, const QString& VALM, TCON_DB& VCONN, db::Query& VIBQ);
    // VCLAS "-2" selects products without a line.
    static void INVEN_DET_FIRST_MATERIA(int VSTATUS_PROD, const QString& VMARCA, const QString& VCLAS,
                                        const QString& VALM, TCON_DB& VCONN, db::Query& VIBQ);
    static void FIND_INVEN(const QString& VMARCA, const QString& VCLAS, const QString& VALM, TCON_DB& VCONN,
                           db::Query& VIBQ, int vsatus);
    static void FIND_INVEN_DET(int VSTATUS_PROD, const QString& VMARCA, const QString& VCLAS, const QString& VALM,
                               TCON_DB& VCONN, db::Query& VIBQ);
    // VCOND_CLAS 0: products of the line missing from the count; any other: counted products
    // of other lines.
    static void GET_MATCH_MOVDIR_WITH_PARAMS_CAT(const QString& FALTANTECLAS, int TRX, const QString& VMARCA,
                                                 const QString& VCLAS, int VCOND_CLAS, TCON_DB& VCONN, db::Query& VIBQ);

    // Stock value totals of the investment screen: the sums of TOTAL and TOTAL_COMPRA of
    // TOTAL_VENTA_INVENTARIO over the warehouses of VALM.
    struct TotalesVenta {
        double TOTAL = 0;
        double TOTAL_COMPRA = 0;
    };
    static TotalesVenta TOTALES_VENTA_INVENTARIO(const QString& VALM, TCON_DB& VCONN);

    // Stock per warehouse of the company: ALMACEN, KGS_TOT, CAJAS and DESCRIPCION, local
    // warehouse first, then by name.
    static void EXISTENCIA_X_ALMACEN(int VCIA, TCON_DB& VCONN, db::Query& VIBQ);
};

// Stock of one product in one warehouse, now or at a date.
class TEXISTENCIAS {
public:
    // Stock in base units at the start of VFECHA.
    static double GET_EXISTENCIAS_PARCIAL(int VCIA, const QString& valm, const QString& vprod, const QDate& VFECHA,
                                          TCON_DB& VCONN);
    // Current stock on a connection of its own (database VPARAM1, parameter lines VPARAM2 and
    // VPARAM3); VUNIDADES gets the units. 0 and 0 without a stock row.
    static double GET_EXISTENCIAS(const QString& valm, const QString& vprod, const QString& VPARAM1,
                                  const QString& VPARAM2, const QString& VPARAM3, double& VUNIDADES);
};
