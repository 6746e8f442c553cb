#pragma once
#include "core/base/RowTypes.h"
#include <QDate>
#include <optional>

class TCON_DB;

// Movement-ledger data access: the movement names, the kardex of a product, quantities moved
// per code, counted products, the monthly purchase price and the purchase-entry corrections.
// Nothing here commits.
class TMOV_ALMDAO {
public:
    // Rows ID_DES, DESC_MOV of the entry codes (TIPO 1) or of the exit codes (any other TIPO),
    // in ascending code order. ORDERBY is accepted and not used.
    static TListMapString GET_CAT_MOV(int TIPO, const QString& ORDERBY, TCON_DB& VCON);

    double INV_INI = 0;  // stock at the start of the kardex period
    QString NOMBRE_PROD;
    QString ID_PROD;
    std::optional<TListMapString> LIST_MOVALM;
    std::optional<TListMapString> LIST_PROD;

    // Movements of a product in a warehouse from VFECINI up to the day before VFFIN, by date,
    // with the columns the movement card shows: FECHA, STATUS, CANTIDAD, ORDEN, VALE, UNIDADES,
    // MOV, CAN_ENT, CAN_SAL, NOM_ALM (the warehouse) and TMOV (the code's name); LIST_MOVALM
    // stays empty without rows.
    void GET_DET_MOVALM_FROM_PROD(const QDate& VFECINI, const QDate& VFFIN, const QString& VPROD, const QString& VALM,
                                  TCON_DB& VCON);
    // The kardex: the movements, the stock at VFECINI and the product's presentations.
    void GET_ALL_DATA_MOVALM_FROM_PROD(const QDate& VFECINI, const QDate& VFFIN, const QString& VPROD,
                                       const QString& VALM, TCON_DB& VCON);
    // Products moved with code tipoMov between two days (both included), with their line;
    // idsLinea is a list of line numbers separated by commas.
    static std::optional<TListMapString> MovOfProdbetweenDate(int tipoMov, const QDate& VFECINI, const QDate& VFFIN,
                                                              const QString& VALM, const QString& idsLinea,
                                                              TCON_DB& VCON);
    // Quantity of a product moved with code tipoMov between two days (both included); 0 when none.
    static double getCantidadEntradaOSalidaByProd(int tipoMov, const QDate& VFECINI, const QDate& VFFIN,
                                                  const QString& VPROD, const QString& VALM, TCON_DB& VCON);
    static TListMapString GET_PROD_IN_MOVDIR_BY_TRX(int TRXINI, int TRXFIN, const QString& IDPROD, TCON_DB& VCON);
    // The purchase price of a month (1 to 12) in EXISTENCIASXMES; 0 without a row.
    static double GET_PRECIO_MES(int VANIO, const QString& VALM, const QString& VPROD, int VMONTH, TCON_DB& VCON);
    // The purchase entry (code 6) of a product in a supplier invoice; empty when none.
    static TMapString GET_CTRL_FROM_MOLVALM(const QString& VALM, const QString& VFACTURA, const QString& VPROV,
                                            const QString& VMATERIA, TCON_DB& VCONN);
    static void UPDATE_PCOMPRA_MOVALM_X_NOTA_CREDITO(double VNEWPCOMPRA, const QString& VALM, const QString& VFACTURA,
                                                     const QString& VPROV, const QString& VMATERIA, int VCTRIL,
                                                     const QString& FOL_NC, TCON_DB& VCONN);
    // The cost layer the purchase entry opened gets the entry's new unit price; what exits
    // already took keeps the price they took it at.
    static void UPDATE_PRECIO_CAPA_X_NOTA_CREDITO(double VNEWPCOMPRA, const QString& VALM, const QString& VFACTURA,
                                                  const QString& VPROV, const QString& VMATERIA, int VCTRL,
                                                  TCON_DB& VCONN);
    // Removes the work-order exit (code 24) of one line.
    static void DELETE_ITEM_MOVALM_ON_OC(const QString& VALM, const QString& VVALE, const QString& VMATERIA, int VCTRL,
                                         TCON_DB& VCONN);
};

// Supplier credit notes on purchase entries.
class TMOVALM_BUS {
public:
    // Lowers the unit purchase price of the entry, and of the cost layer it opened, by the
    // credit-note amount of the product.
    static void UPDATE_PC_IN_MOVALM_X_NOTACREDITO_COMPRA(const QString& FOL_NC, double VIMPORTETOTALXMATERIA_NEW,
                                                         const QString& VALM, const QString& VFACTURA,
                                                         const QString& VPROV, const QString& VMATERIA, TCON_DB& VCONN);
};
