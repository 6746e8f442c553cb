#pragma once
#include "sales/records/TVENTADETAILBEAN.h"
#include "sales/records/TVENTAGRAL.h"
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

class TCON_DB;
namespace db {
class Query;
}

// The consignment rows (CONSIGNACION, CONSIGNACION_DET) on the caller's connection; nothing is
// committed.
class TCONSIGDAO {
public:
    // The consignment's row, ESTATUS 0.
    static void INSERTAR_CONSIG(int VTIPO_DOC, int VFOLIO, TCON_DB& VCONN, int VCLIENTE, const QDateTime& VFECHA,
                                const QString& VSERIE);
    // One row per sale line: what was consigned, nothing returned yet, in the consigned presentation.
    static void INS_DET_CONSIG(const TVENTAGRAL& VENTA, const QList<TVENTADETAILBEAN>& LIST_V, TCON_DB& VCONN);

    // Opens on VIBQ the consignment's lines, in line order, with IMPORTE (consigned amount),
    // CANTIDAD_VENDIDA2 (sold, in the consigned presentation, 1 decimal), IMPORTE_D (amount sold,
    // 1 decimal), the product names by CB and CB_DEV (company VCIA) and both unit descriptions.
    static void GET_DET_CONSIG(int VCIA, int VTIPO_DOC, int VFOLIO, db::Query& VIBQ, TCON_DB& VCONN,
                               const QString& VSERIE);
    // The amount sold: the unrounded IMPORTE_D of every line.
    static double GET_TOT_VENTA(int VTIPO_DOC, int VFOLIO, TCON_DB& VCONN, const QString& VSERIE);
    // The presentation a line comes back in.
    static void UPDATE_DEV_CONSIGNACION(const QString& VCB_DEV, int VCVE_UNIDAD_DEV, const QString& VSERIE, int VCTRL,
                                        int VFOLIO, int VTIPO_DOC, TCON_DB& VCONN, double VFACTOR_CONV_DEV);
    // The quantity typed as returned for a line.
    static void UPDATE_CANTIDAD_DEV(double VCANTIDAD_DEV, const QString& VSERIE, int VCTRL, int VFOLIO, int VTIPO_DOC,
                                    TCON_DB& VCONN);
    // Opens on VIBQ the consignments dated from the start day to the end day, newest first, with
    // NOM_CLI (customer of company VCIA), USUARIO (of the sale) and TOTAL_CONSIGDET (their lines'
    // amount).
    static void CONSULTAR_CONSIGNACIONES(int VCIA, db::Query& VIBQ, TCON_DB& VCONN, const QDate& VFECFIN,
                                         const QDate& VFECINI);
    // The customer of a consignment, 0 when there is none.
    static int GET_CLIENTE(int VTIPO_DOC, int VFOLIO, const QString& VSERIE, TCON_DB& VCONN);
};
