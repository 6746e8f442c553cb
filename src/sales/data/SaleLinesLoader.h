#pragma once
#include "sales/records/TVENTADETAILBEAN.h"
#include <QList>
#include <QString>

class TCON_DB;
namespace db {
class Query;
}

// Reads the lines of a stored document back, as line records or as open queries, on the
// caller's connection. Documents whose TIPO_FAC is neither 0 nor 2 keep their lines in
// FAC_DET_SERVICIOS, the others in FAC_DET. Loaded lines carry movement codes 21 and the
// warehouse they were asked for.
class SaleLinesLoader {
public:
    // Tax flags worked out from the amounts ("1" when above 0), with returns and retentions.
    static QList<TVENTADETAILBEAN> LOAD_DETAIL_VENTA(int IDVENTA, int NDOC, int VCIA, int VTIPO_FAC,
                                                     const QString& VALM, const QString& VSERIE, TCON_DB& CONN);
    // Tax flags as stored (B_IVA, B_IEPS; empty or 0 is "0"), without returns and retentions.
    static QList<TVENTADETAILBEAN> LOAD_DETAIL_VENTA_OL(int IDVENTA, int NDOC, int VCIA, int VTIPO_FAC,
                                                        const QString& VALM, const QString& VSERIE, TCON_DB& CONN);
    // The lines whose product belongs to classification VID_CLAS; only documents with FAC_DET
    // lines (TIPO_FAC 0 or 2) have any.
    static QList<TVENTADETAILBEAN> LOAD_DETAIL_VENTA_BY_CLAS(int IDVENTA, int NDOC, int VCIA, int VTIPO_FAC,
                                                             const QString& VALM, const QString& VSERIE, int VID_CLAS,
                                                             TCON_DB& CONN);
    // One record per distinct classification of the document's products, only VID_CLAS filled.
    static QList<TVENTADETAILBEAN> LOAD_GROUP_DETAIL_VENTA_BY_CLAS(int IDVENTA, int NDOC, int VCIA, int VTIPO_FAC,
                                                                   const QString& VALM, const QString& VSERIE,
                                                                   TCON_DB& CONN);
    // The same lines with those of one classification together, in their order within it.
    static QList<TVENTADETAILBEAN> ORDENA_DETAIL_VENTA_BY_CLASS(const QList<TVENTADETAILBEAN>& L_DETAIL);
    // Every line's VID_CLAS from its general product (0 when it has none).
    static void ADD_CLASIFICACIN_TO_DETAILBEAN(int VCIA, QList<TVENTADETAILBEAN>& LIST_VENTA, TCON_DB& VCONN);

    // Opens VIBQ on the document's FAC_DET lines with TOTAL (quantity times price with taxes),
    // DESC_DET and DESC_DET_ALL (the name, and the description after a blank when there is one).
    static void LOAD_VENTA_DETALLE_ON_QRY(db::Query& VIBQ, int IDVENTA, int NDOC, int VCIA, const QString& VSERIE,
                                          TCON_DB& CONN);
    // The same lines with their SAT product and unit codes (ID_PRODSERV_SAT, DESC_PROD_SERV_SAT,
    // ID_UNIDAD_SAT, DESC_UNIDAD from the unit catalog) and BANIVA, BIEPS (their VAT and IEPS).
    static void LOAD_VENTA_DETALLE_PRODGRAL_ON_QRY(db::Query& VIBQ, int IDVENTA, int NDOC, int VCIA,
                                                   const QString& VSERIE, TCON_DB& CONN);
    // The lines (with NO_DOC), or every VENTA column, of the documents that relate to this one.
    static void LOAD_VENTA_DETALLE_ON_QRY_BY_DOCREL(db::Query& VIBQ, int IDVENTA, int NDOC, int VCIA,
                                                    const QString& VSERIE, TCON_DB& CONN);
    static void LOAD_ONLY_VENTA_ON_QRY_BY_DOCREL(db::Query& VIBQ, int IDVENTA, int NDOC, int VCIA,
                                                 const QString& VSERIE, TCON_DB& CONN);
};
