#pragma once
#include "sales/records/TIMPUESTOS_X_VENTA_BEAN.h"
#include <QHash>
#include <QList>
#include <QPair>

class TCON_DB;

// The tax rows of a document by tax type (1 transferred, 2 retained) and line number.
using TIMPUESTOS_X_ITEM = QHash<QPair<qint16, qint16>, QList<TIMPUESTOS_X_VENTA_BEAN>>;

// The tax rows of document lines (IMPUESTOS), on the caller's connection; nothing is
// committed. A row's rate (CPORCENTAJE) is a fraction, stored with six decimals
// (taxrate::storedFractionText): "1.6" is an IEPS of 160 %.
class TIMPUESTOS_X_VENTA_DAO {
public:
    static void INSERT_IMPUESTO(const TIMPUESTOS_X_VENTA_BEAN& IMPUESTO, TCON_DB& VCONN);
    // Adds the bean's amount and base into the row of the same tax, type, rate, document and
    // line, or inserts it (the bean receives the sums).
    static void INSERT_UPDATE_IMPUESTO(TIMPUESTOS_X_VENTA_BEAN& IMPUESTO, TCON_DB& VCONN);
    // Fills CIMPORTE and CBASE from the matching row; no row leaves CIMPORTE -1.
    static void GET_IMPUESTOSXVENTA(TIMPUESTOS_X_VENTA_BEAN& IMPUESTO, TCON_DB& VCONN);
    static void DEL_IMPUESTO(const TIMPUESTOS_X_VENTA_BEAN& IMPUESTO, TCON_DB& VCONN);

    // The rows of one document line and tax type as stored; empty when none.
    static QList<TIMPUESTOS_X_VENTA_BEAN> GET_ALL_TIPO_IMPUESTOSXVENTAITEM(int VTIPO_IMPUESTO, qint16 VTD,
                                                                           const QString& VSERIE, int VFOLIO,
                                                                           qint16 VCTRL, TCON_DB& VCONN);
    // The rows of the whole document (or of one line) and tax type merged by tax name and
    // rate, amounts and bases rounded to the digit NUM_DEC (-2: two decimals); empty when none.
    static QList<TIMPUESTOS_X_VENTA_BEAN> GET_ALL_TIPO_IMPUESTOSXVENTA_GLOBALES(int VTIPO_IMPUESTO, qint16 VTD,
                                                                                const QString& VSERIE, int VFOLIO,
                                                                                TCON_DB& VCONN, int NUM_DEC);
    static QList<TIMPUESTOS_X_VENTA_BEAN>
    GET_ALL_TIPO_IMPUESTOSXVENTA_GLOBALES_X_ITEM(int VTIPO_IMPUESTO, qint16 VTD, qint16 VCTRL, const QString& VSERIE,
                                                 int VFOLIO, TCON_DB& VCONN, int NUM_DEC);
    // Every row of the document as stored, in TIPO_IMP, ID_IMP order, in one statement: what the
    // two merges below take, so that a CFDI reads its document's tax rows once.
    static QList<TIMPUESTOS_X_VENTA_BEAN> GET_ALL_IMPUESTOSXVENTA(qint16 VTD, const QString& VSERIE, int VFOLIO,
                                                                  TCON_DB& VCONN);
    // The document's rows of one tax type merged and rounded as GET_ALL_TIPO_IMPUESTOSXVENTA_GLOBALES
    // gives them, and the same per tax type and line as GET_ALL_TIPO_IMPUESTOSXVENTA_GLOBALES_X_ITEM.
    static QList<TIMPUESTOS_X_VENTA_BEAN> MERGE_IMPUESTOS_GLOBALES(const QList<TIMPUESTOS_X_VENTA_BEAN>& rows,
                                                                   int VTIPO_IMPUESTO, int NUM_DEC);
    static TIMPUESTOS_X_ITEM MERGE_IMPUESTOS_X_ITEM(const QList<TIMPUESTOS_X_VENTA_BEAN>& rows, int NUM_DEC);
    // The first bean of the same name and rate text receives vimp's amount and base;
    // with none, vimp is appended.
    static void ins_update_impuestos_list(const TIMPUESTOS_X_VENTA_BEAN& vimp,
                                          QList<TIMPUESTOS_X_VENTA_BEAN>& list_imp);
};
