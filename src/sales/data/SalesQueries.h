#pragma once
#include "core/base/RowTypes.h"
#include "platform/db/Query.h"
#include <QDate>
#include <QString>

class TCON_DB;
struct TDATA_GEN;

// The queries of the sales reports. Each binds the query it is given to the connection and
// opens it; the caller owns the query. A period is whole days: from its first day at 00:00 to the
// day after its last day, that one excluded. Sales are tickets and the invoices not made from
// tickets (origin other than "T"; exactly "N" where a query says so).
//
// Options of the grouped queries (VMAPA): "VYEAR", "VMONTH", "VDAY" ("1" on) build the date
// group FECHA_V; "VORDENAR" names the columns to order by. Ordering and id lists come only from
// the queries' own column names and from whole numbers or product keys, each bound.
class SalesQueries {
public:
    // One row per line of the active sales of the period: CLIENTE, FECHA, FOLIO, CANTIDAD,
    // CLI_NOMBRE, PROD_NOMBRE, UNI_DESC, IMPORTE (unit price with taxes), by date; only product
    // "CVE_MAT" of DATOS.PARAMS_R when that dictionary is given. Binds to DATOS.CONN.
    static void get_PRODXVENTA(db::Query& vibq, const TDATA_GEN& DATOS);
    // The invoices of company VMAPA["CIA"] of the period, of customer VCLI unless it is -1, newest
    // first, with their receivable (IMPORTE, ABONO, SALDO), customer, stored CFDI (UUID,
    // CFDI_STATUS) and DESC_METODOPAGO (the payment type whose SAT key is DESC_TIPO_PAGO).
    static db::Query& GET_FACTURACION(int VCLI, db::Query& VIBQ, const QDate& FINI, const QDate& FFINF,
                                      const TMapString& VMAPA, TCON_DB& VCONN);
    // The active sales' lines of the period with quantity above 0, product other than "TICKET",
    // grouped by date group and product ("VDETALLE" on: and by the line's name, unit, factor and
    // prices); VARGEN other than -1 leaves that brand out, VCLAS other than -1 keeps that
    // classification only. "VORDENAR": 1 by name, 0 by quantity, 2 by date group.
    static void GET_VENTAS_CONTA(db::Query& IBQ, const QDate& FINI, const QDate& FFINF, const TMapString& VMAPA,
                                 int VARGEN, int VCLAS);
    // A date group of a period and the days of the period it covers.
    struct DateGroupDays {
        QString text;  // as FECHA_V shows it
        QDate first, last;
    };
    // The date groups of the period in the order of their text, when each covers consecutive
    // days: the parts on are none, the year, the year and month, or all three. Empty otherwise
    // (a day or month group then gathers days of several months or years).
    static QList<DateGroupDays> DATE_GROUP_DAYS(const QDate& FINI, const QDate& FFINF, const TMapString& VMAPA);
    // The rows of GET_VENTAS_CONTA of one such date group, in no stated order.
    static void GET_VENTAS_CONTA_OF_GROUP(db::Query& IBQ, const DateGroupDays& GROUP, const TMapString& VMAPA,
                                          int VARGEN, int VCLAS);
    // Every such line with its document, amounts, description and the product's degrees.
    static void GET_VENTAS_CONTA_WITH_DATA_FOLIO(db::Query& IBQ, const QDate& FINI, const QDate& FFINF,
                                                 const TMapString& VMAPA);
    // The date-group text of a sale V over V.FECHA: a blank, the year and "/", the month and "/"
    // and the day as far as "VYEAR", "VMONTH" and "VDAY" are on, without leading zeros, a blank.
    static QString CUSTOMER_DATE_GROUP(const TMapString& VMAPA);
    // The active sales of the period grouped by date group and customer (one customer when
    // IDCLIENTE is above 0): FECHA_V, NOMBRE_CLIENTE, CLIENTE, OBS_CLI, LIM_IMPORTE_CREDITO, CP,
    // T_TOTAL, NUM_VENTAS, PROM_VENTAS. "VORDENAR" is required.
    static void GET_VENTAS_GRAL_XCLI(int IDCLIENTE, const QDate& FINI, const QDate& FFINF, const TMapString& VMAPA,
                                     db::Query& IBQ_, TCON_DB& CONN);
    // The same sales one row each: FECHA_V (the date), FOLIO, TIPO_DOC, SERIE, the customer's
    // columns, T_TOTAL.
    static void GET_VENTASXFOLIO(int IDCLIENTE, const QDate& FINI, const QDate& FFINF, const TMapString& VMAPA,
                                 db::Query& IBQ_, TCON_DB& CONN);
    // The company's sales (origin "N"), not cancelled, of the period grouped by product, unit and
    // barcode: PRODUCTO, CVE_UNIDAD, CB, NOMBRE, DESC_UNIDAD, TOTAL (quantity), largest first.
    static void MASVENDIDOSXCB(int VCIA, const QDate& FECHAINI, const QDate& FECHAFIN, db::Query& VIBQ, TCON_DB& VCONN);
    // The same grouped by general product: PRODUCTO, NOMBRE, DESC_CLASIFICACION, TOTAL (in base
    // units); IDSPROD (product keys) and idsLinea (classification numbers), comma-separated, narrow
    // it when not blank.
    static void MASVENDIDOSGRAL(int VCIA, const QDate& FECHAINI, const QDate& FECHAFIN, db::Query& VIBQ, TCON_DB& VCONN,
                                const QString& IDSPROD, const QString& idsLinea);
    // The same sales grouped by the user who served the pre-sale: UATENDIO, NUMVENTAS, VENTAS,
    // PROMVENTA, ordered by the column orderBy names, largest first.
    static void ventasxVendedor(int VCIA, const QDate& FECHAINI, const QDate& FECHAFIN, db::Query& VIBQ, TCON_DB& VCONN,
                                const QString& orderBy);
    // The cancelled invoices and tickets of company VCIA of the period that have a notification
    // (matched on VALE = folio and series): TIPO_DOC, FOLIO, SERIE, FOLIO_SAL, FECHA, FECHA_MOV,
    // ACTION, LOGIN and REASON, by date.
    static void GET_REASON_CANCEL_TICKETS(int VCIA, const QDate& FECHAINI, const QDate& FECHAFIN, db::Query& VIBQ,
                                          TCON_DB& VCONN);
    // The lines of service order VFOL with TOTALSINIVA (quantity times price), and their total.
    static void EXEC_VENTA_SERV(db::Query& IBQ, TCON_DB& CONN, int VFOL);
    static double TOTAL_VENTA_SERV(TCON_DB& CONN, int VFOL);
};

// Commissions of the company's sellers over its receivables of direct invoices and tickets.
class TCOMISION {
public:
    TCOMISION(TCON_DB& conn, int VCIA);

    db::Query IBQ;

    // Per USUARIO of the sale, COM: the sum of its commissions, documents dated in the period.
    TListMapString GET_COMISION_ALL(const QDate& FEC_INI, const QDate& FEC_FIN);
    // The user's documents of the period: every receivable column, DOC ("FACTURA", "TICKET"),
    // TIPO_P ("CONTADO", "CREDITO"), FOLIO_SAL and COMISION; on IBQ.
    db::Query& GET_COMISION_USER(const QDate& FEC_INI, const QDate& FEC_FIN, const QString& USER);

private:
    int cia_;
};
