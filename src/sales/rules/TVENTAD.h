#pragma once
#include "finance/records/TPAGOS.h"
#include "platform/db/Query.h"
#include "sales/data/SaleLoader.h"
#include "sales/records/TVENTADETAILBEAN.h"
#include "sales/records/TVENTAGRAL.h"
#include "sales/rules/ProductRemovalCode.h"
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QVariant>
#include <memory>

class TCON_DB;
class TEXTRADATABEAN;

// The sales data access: turns a document's header and lines into rows. Every operation
// that takes a connection works in its transaction and commits nothing.
class TVENTAD {
public:
    TVENTAD() = default;
    TVENTAD(const TVENTAD&) = delete;
    TVENTAD& operator=(const TVENTAD&) = delete;

    // Creates the three working queries on the database and transaction.
    void INIT_VENTA(db::Database* DB, db::Transaction* TR);
    // Frees IBQV and IBQVG (IBQ lives as long as the data access).
    void FREE_OBJ();

    std::unique_ptr<db::Query> IBQV;
    std::unique_ptr<db::Query> IBQVG;
    std::unique_ptr<db::Query> IBQ;
    int VARGEN = -1;  // brand left out of the sales queries; -1 none
    int VCLAS = -1;   // the only classification the sales queries keep; -1 all

    // The document's header row, CFDI extra data, collected payments, charge and receivable.
    // A failure is raised as the step's label, "E1:TVENTAD.INSERT_GRAL_FAC=" and its text.
    static QString INSERT_GRAL_FAC(const TVENTAGRAL& VENTA, TCON_DB& CON_DB);
    // The VENTA row alone.
    static void INSERT_ONLY_DATA_VENTA_GRAL(const TVENTAGRAL& VENTA, TCON_DB& CON_DB);
    static void INSERT_XDATAVENTA(const TEXTRADATABEAN& XDATABEAN, TCON_DB& CON_DB);

    // One PAGOS row; an invalid collection date and a null cut number are stored as null.
    static void INS_PAGO(int VCIA, int VTIPO_DOC, int VFOLIO, int VTIPO_PAGO, int VID_BANCO, const QDateTime& VFECHA,
                         const QDate& VFECHA_COB, const QString& VNO_CHEQUE, const QString& VREF, const QString& VSERIE,
                         const QString& VPV, double VIMPORTE, int VTIPO_MOV, const QVariant& VNC, const QVariant& VALM,
                         TCON_DB& CONN);
    // One PAGOS row from a payment, collected on the payment's date, with its exchange rate and
    // the document that paid it.
    static void INS_PAGO_FROM_BEAN(const TPAGOS& PAGOSB, TCON_DB& CONN);
    // Links the payments of the bean's document, warehouse and payment date that no document
    // paid yet to the paying document VFOLIO_PAGO, VSERIE_FOLIO_PAGO.
    static void update_pago_folio_pagos(const TPAGOS& VPAGOS, TCON_DB& VCONN);
    static void INS_CARTERA(int VCIA, int VTIPO_DOC, int VFOLIO, int VCLIENTE, int VHABILI, int VTIPO_PAGO,
                            int VTIPO_FAC, const QDateTime& VFECHA, const QDateTime& VFECHA_VCTO,
                            const QString& VORIGEN, const QString& VSERIE, double VIMPORTE, double VPAGADO,
                            const QVariant& VALM, TCON_DB& CONN);

    // The retained income tax and VAT rows of every line; nothing when neither total is above 0.
    static void SAVE_IMPUESTOS_RETENIDOS(const TVENTAGRAL& VENTA, const QList<TVENTADETAILBEAN>& LIST_V,
                                         TCON_DB& CON_DB);
    // Loading a stored sale (SaleLoader holds them, so that lower layers can load sales too).
    static TVENTAGRAL LOAD_VENTA_HEAD(const QString& SERIE, int IDVENTA, int NDOC, int VCIA, TCON_DB& CONN)
    {
        return SaleLoader::LOAD_VENTA_HEAD(SERIE, IDVENTA, NDOC, VCIA, CONN);
    }
    static TVENTAGRAL LOAD_VENTA_GRAL(const QString& SERIE, int IDVENTA, int NDOC, int VCIA, TCON_DB& CONN)
    {
        return SaleLoader::LOAD_VENTA_GRAL(SERIE, IDVENTA, NDOC, VCIA, CONN);
    }
    static TListMapString GET_TICKETS_FROM_FAC(int vcia, int vfol_fac, const QString& vserie, TCON_DB& VCONN)
    {
        return SaleLoader::GET_TICKETS_FROM_FAC(vcia, vfol_fac, vserie, VCONN);
    }

    // Base and amount of the retained income tax of the lines open in VIBQ (IMPORTE_DESC_UNI,
    // P_VENTA, PRECIOV_CD, CANTIDAD, CB), read from its first row; both 0 without a query.
    static void CALC_ISR_FROM_ITEMS_VENTA(bool VUSAR_PU_SI, double PORC_ISR, db::Query* VIBQ, TCON_DB& CON_DB,
                                          double& IMPORTE_IMP, double& VSUBTOTAL);

    // The supervisor's code that allows removing a product from a sale (ProductRemovalCode).
    static bool isCorrectCodeAllowDelProd(const QString& code, TCON_DB& VCONN)
    {
        return ProductRemovalCode::isCorrect(code, VCONN);
    }
    static QString getCodePermisoDelProducto(TCON_DB& VCONN) { return ProductRemovalCode::stored(VCONN); }
};
