#pragma once
#include "core/base/RowTypes.h"
#include "core/records/TMATERIA.h"
#include "finance/records/PurchaseRecords.h"
#include "inventory/records/TOBJ_INV_PEPS.h"
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

class TCON_DB;
namespace db {
class Query;
}

// Writes purchases (header from a record, lines with their stock entries, payable movements),
// computes the counter-price simulation and checks the minimum margin of counter prices.
// Everything joins the caller's transaction; nothing here commits.
class TCOMPRA_DAO {
public:
    // Header through INS_DEUDA, the payable and its first movement. FECHAUPDATEWEB is the
    // central-service transaction date (null when none).
    static void INS_COMPRA_FROM_BEAN(const TCUENTABEAN& COMPRABEAN, const QDateTime& FECHAUPDATEWEB, int ID_USER,
                                     TCON_DB& VCONN);
    // The invoice's charge: document 1, movement 1, payment kind 20, "NUEVA FACTURA", the total.
    static void INS_PAGO_PROV_FROM_BEAN(const TCUENTABEAN& COMPRABEAN, TCON_DB& VCONN);
    // One movement of a payable; a null VFECHA_COB writes no collection date.
    static void INS_PAGO_PROV(int VCIA, int VTIPO_DOC, const QString& VFOLIO, int VTIPO_PAGO, int VID_BANCO,
                              const QDateTime& VFECHA, const QDate& VFECHA_COB, const QString& VNO_CHEQUE,
                              double VIMPORTE, double VTC, int VTIPO_MOV, int VNO_DOC, const QString& VID_PROV,
                              const QString& VCONCEP, TCON_DB& VCONN);
    // Sets the amount of the invoice's charge rows (TIPO_MOV 1); returns how many there were.
    static int UPDATE_CARGO_PROV(int VCIA, const QString& VFOLIO, const QString& VID_PROV, double VIMPORTE,
                                 TCON_DB& VCONN);

    // The next line number of the invoice: the highest stored plus 1.
    static int GET_CTRL(const QString& FAC, const QString& PROV, TCON_DB& VCONN);
    static void INS_PROD_COMPRA(const TMATERIA& PROD, TCON_DB& VCONN);
    static void INS_PROD_MOVALM(const QString& ALM_OR, const QString& ALM_DET, int vstatus, const QString& vobs,
                                const QDateTime& VFECHAMOV, const TMATERIA& PROD, TCON_DB& VCONN);
    // Stores the lines with their stock entries (code 6) and returns their cost-layer rows,
    // which the caller records with the document and posts after its commit. Raises
    // "Error PRODUCTO NO ENCONTRADO:" + invoice + ":" + line + ":" + barcode for an unknown barcode.
    static TLIST_INV_PEPS INS_ITEMS_COMPRA(const QList<TMATERIA>& LISTMATBEAN, const QDateTime& VFECHAMOV,
                                           TCON_DB& VCONN);
    // True when line VCTRL of the supplier's invoice already entered stock (a code-6 movement).
    static bool EXISTE_ENTRADA_FACTURA(int VCIA, const QString& VFACTURA, const QString& VPROV, int VCTRL,
                                       TCON_DB& VCONN);
    static TMATERIA INS_MAPA_TO_BEANPROD(const TMapString& MAPA);

    // Fills the simulated prices of every line: the global discount as a share of VTOTAL,
    // 16 % VAT, then each price's two margins.
    static void GET_SIM_PRECIO_MOST(QList<TDETALLE_COMPRA>& L_DET, double VPORC_GAN1_1, double VPORC_GAN1_2,
                                    double VPORC_GAN2_1, double VPORC_GAN2_2, double VPORC_GAN3_1, double VPORC_GAN3_2,
                                    double VTOTAL, double VDESC_GLOBAL);
    // True when every line of the purchase query (PROD, CB, NOMBRE, precio, factor_conv)
    // leaves every active presentation of its product at least the allowed margin; otherwise
    // productoBad tells the presentation that failed.
    static bool validarPorcentajeUtilidadXcompra(db::Query& ibqcompra, double VPORCENTAJEUTILIDADALLOWED,
                                                 TCON_DB& VCONN, QString& productoBad);
    static bool ALLOW_UTILIDAD_PERMITIDA(const QString& VPRODUCTO, double VPC_UNITARIO,
                                         double VPORCENTAJEUTILIDADALLOWED, TCON_DB& VCONN, QString& productoBad);

    // The last central-service transaction imported; 0 when none.
    static int GET_LAST_TRXWEB(TCON_DB& VCONN);
};
