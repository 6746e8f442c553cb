#pragma once
#include "core/base/RowTypes.h"
#include "platform/db/Query.h"
#include <QDate>
#include <QList>
#include <QString>
#include <optional>

class TCON_DB;

// The total of one product classification in a cash cut.
class TTOTAL_CLAS {
public:
    QString DESC_CLAS;
    double TOTAL = 0;
};

// The cash cut's data access. A cut closes the payments (PAGOS) one point of sale took since
// its last cut: open rows have no N_CORTE, a cut stamps its number on them, -1 keeps a row out
// of every cut. Every operation works in the transaction of the connection or query it is
// given, commits nothing and lets database errors through. Amounts are summed in the database
// and rounded half away from zero to cents once, after summing; every document of a cut counts
// once however many charge rows it has there.
//
// Payment selection (VTIPO_CONSULTA, VTIPO), always of invoices and tickets:
//   totals (CREATE_CC_GLOBAL): 1 all money received, 2 credit sales charged, 3 payments of cash
//   sales, 4 every row;
//   breakdowns and listings: 1 payments of cash sales, 2 credit sales charged, 3 payments
//   received on credit sales, 4 (CREATE_CC_DETAIL only) every payment received.
// Cut scope: the cuts listed in VNUMS_CORTES (whole numbers separated by commas), else the cut
// VFOL, else the open payments of point of sale VPV.
class TCOR_CAJADAO {
public:
    explicit TCOR_CAJADAO(TCON_DB& conn);

    db::Query IBQ;  // on the connection given at creation
    double TASA_0 = 0;
    double TASA_16 = 0;
    double IEPS1 = 0;  // IEPS at 25 %
    double IEPS2 = 0;  // at 30 %
    double IEPS3 = 0;  // at 53 %
    double IEPS4 = 0;  // at any other rate
    double TOTAL = 0;
    double T_IVA = 0;
    double PROMEDIO_VENTA = 0;
    double DESCUENTO = 0;
    int NUM_VENTAS = 0;

    // PUNTO_VENTA of every point of sale with open payments (only VPV when given).
    static void CREATE_CC_get_USUARIOS(db::Query& query, TCON_DB& VCON, int VCIA, const QString& VALM,
                                       const QString& VPV);
    // The sum of the selected payments.
    static double CREATE_CC_GLOBAL(TCON_DB& VCON, int VCIA, int VFOL, int VTIPO_CONSULTA, const QString& VALM,
                                   const QString& VPV, const QString& VNUMS_CORTES);
    // T_IMPORTE, TPAGO (a type the catalog lacks is named by its number) and TIPOVENTA per
    // payment type of the selected payments.
    static void CREATE_CC_DETAIL(db::Query& query, int VCIA, int VFOL, int VTIPO_CONSULTA, const QString& VALM,
                                 const QString& VPV, const QString& VNUMS_CORTES);
    // CREATE_CC_DETAIL of a cut or list of cuts, as rows.
    static TListMapString GET_CC_DETAIL_(db::Query& query, int VCIA, int VFOL, int VTIPO, const QString& VALM,
                                         const QString& VNUMS_CORTES);
    // The sum of T_IMPORTE over the rows of an open breakdown.
    static double GET_TOTAL_CREATE_CC_DETAIL(db::Query& query);
    // One row per selected payment with its document (DOC, TPAGO, NOMBRE, CLIENTE, TIPO_FAC, the
    // bank's DESCRIPCION and every PAGOS column); with VFOL 0 the open payments of VPV.
    static void GET_CC_DETAIL(db::Query& query, int VCIA, int VFOL, int VTIPO, const QString& VALM,
                              const QString& VPV);
    static TListMapString GET_CC_DETAIL_LIST(db::Query& query, int VCIA, int VFOL, int VTIPO, const QString& VALM,
                                             const QString& VPV);
    // The cut's payments of cash sales and its credit charges with their receivable: TIPO_VENTA1
    // (the receivable's TIPO_PAGO), FORMA_PAGO and F_PAGO (the payment's type), TIPO_VENTA,
    // TPAGO, DOC, NOMBRE, the bank's DESCRIPCION and every PAGOS column.
    static db::Query& GET_COR_CAJA_DETAIL(int VCIA, int VFOL, db::Query& query);
    // The cut's CORTE_CAJA row.
    static void GET_DATOS_GLOB_CC(db::Query& query, int NCORTE, int VCIA);
    static TListMapString GET_DATOS_GLOB_CC_(int NCORTE, int VCIA, TCON_DB& VCONN);
    // Tax buckets, discount and total of the lines of the cut's documents.
    void GET_COR_CAJA_X_NUM_CORTE(int NCORTE);
    // Tax buckets and total of one day's lines; brand VARGEN left out unless it is -1.
    void GET_COR_CAJA_CONTA(const QDate& FECHA, int VARGEN);
    // NUM_VENTAS and PROMEDIO_VENTA of the cut's documents.
    void get_num_ventas_y_promedio(int NCORTE);
    // The lines of the cut's documents reached through payments received: FORMA_PAGO,
    // TIPO_VENTA1, TIPO_VENTA, SERIE, FECHA, FOLIO, DOC, IMPORTE (document total), TPAGO,
    // CTRL, NOMBRE, CANTIDAD, TOTAL, PRECIO, TOTALMIVA, DESC_UNI; ordered by sale kind,
    // payment, document and line.
    static void GET_DETALLE_PRODUCTOS(db::Query& query, int VCIA, int NCORTE);
    // The lines of the cut's documents reached through their charge rows.
    static void GET_DETALLE_PRODUCTOS_SOLO_CARGOS(db::Query& query, int VCIA, int NCORTE);
    // Products sold in the cut by classification (VTIPO_VENTA -1: every payment form).
    static void GET_CORTE_Z(db::Query& query, int NCORTE, int VTIPO_VENTA);
    // The total of each classification; nothing when the cut sold nothing.
    std::optional<QList<TTOTAL_CLAS>> GET_GLOBAL_CORTE_Z(int NCORTE, int VTIPOVENTA);
    // The tickets charged in the cut, one row per ticket.
    static void GET_VENTAS_DID_TICKETS_BY_CC(int VNCC, db::Query& query, TCON_DB& VCONN);
    // The date ("dd/mm/yyyy") of the oldest sale of point of sale VPV with an open payment;
    // empty when there is none.
    QString GET_VENTA_AFTER_CC(const QString& VPV);
    // The buckets of CC as the text file VNAME beside the program; returns empty text.
    static QString EXPORT_CORTE_CAJA(const QString& VNAME, const QString& VTIT, const TCOR_CAJADAO& CC,
                                     const QString& CAMPOG = {});

private:
    void clearBuckets();
    void addBuckets(db::Query& rows, bool withDiscount);
};
