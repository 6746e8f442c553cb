/*
 * Opens the ticket lists of two screens in a query the caller owns: a page of the selected
 * tickets, and a search by folio range. The order column is pasted into the SQL because a column
 * name cannot be a bound value, so both methods first check it against a fixed list. The caller's
 * other values are bound, or checked as whole numbers by TicketFolios. These checks come before
 * VIBQ is closed, so a refusal leaves the previous result open.
 */
#include "einvoice_admin/data/TTICKETSFACDAO.h"
#include "core/base/TCON_DB.h"
#include "einvoice_admin/data/TicketFolios.h"
#include "platform/base/AppError.h"
#include "sales/records/ExitFolio.h"

const QStringList& TTICKETSFACDAO::ORDER_COLUMNS()
{
    // AFACTURAR and SALDO exist only as names in the select list of LOCATE_TIKETS_TO_FAC; renaming
    // them there means changing them here.
    static const QStringList columns{"FOLIO", "FECHA", "CLIENTE", "NOMBRE", "AFACTURAR", "IMPORTE", "SALDO"};
    return columns;
}

void TTICKETSFACDAO::LOCATE_TIKETS_TO_FAC(bool VSHOWALL, const QString& VALM, TCON_DB& VCONN, db::Query& VIBQ,
                                          const QString& VORDEN, const TTIPO_SELECCION& SEL, int VSKIP, int VROWS)
{
    // The comparison is case-sensitive, so "folio" is refused here, whereas LOCATE_TIKETS converts
    // to upper case first.
    if (!ORDER_COLUMNS().contains(VORDEN))
        throw AppError("Orden no valido: " + VORDEN);
    QString folios;
    if (SEL.typeSelec == selec_rango) {
        folios = "C.FOLIO BETWEEN :VTICK_INI AND :VTICK_FIN";
    } else {
        const QString list = TicketFolios::inList(SEL.LISTA_S);
        folios = list.isEmpty() ? QStringLiteral("1=0") : "C.FOLIO IN (" + list + ")";
    }
    // X comes from a left join, so a ticket without extra data has a null BAN_FACTURA and drops
    // out of the pending list. With VSHOWALL it stays and shows FACTURAR as "NO".
    const QString pending = VSHOWALL ? QString() : " AND C.HABILI=1 AND X.BAN_FACTURA='1' AND V.FACTURA IS NULL";
    VIBQ.close();
    VCONN.SET_PROPERTIES(VIBQ);
    // One plain select: the page's rows are chosen (in folio order through the receivables' index),
    // then the select list reads, for them only, the UUID of an invoiced ticket and the form of
    // the first payment (a ticket's few payments of that kind, through their index).
    VIBQ.setSQL("SELECT C.*,'TICKET' DOC,CL.NOMBRE,CL.ALIAS_CLIENTE,CF.NOMBRE AFACTURAR,"
                "C.IMPORTE-C.PAGADO SALDO,CASE X.BAN_FACTURA WHEN '1' THEN 'SI' ELSE 'NO' END FACTURAR,"
                "IIF("
                + exitfolio::isExitFolio("V") + ",V.FOLIO_SAL," + QString::number(exitfolio::kNone)
                + ") FOLIO_SAL,V.FACTURA VFACTURA,V.FACTURA_SERIE VFACTURA_SERIE,CF.USO_CFDI_DEFAULT,X.BAN_FACTURA,"
                  "X.ID_CLIENTE_FACTURA,IIF(V.FACTURA IS NULL,NULL,(SELECT FIRST 1 D.UUID FROM FAC_ELEC_DATOS D "
                  "WHERE D.FOLIO_CFDI=V.FACTURA AND D.SERIE_CFDI=V.FACTURA_SERIE AND D.TIPO_CFDI=1)) UUID,"
                  "(SELECT FIRST 1 TRIM(T.DESC_TIPO_PAGO) FROM PAGOS G JOIN TIPO_PAGOS T ON T.ID_TIPO_PAGO=G.TIPO_PAGO "
                  "WHERE G.CIA=C.CIA AND G.TIPO_DOC=C.TIPO_DOC AND G.SERIE=C.SERIE AND G.FOLIO=C.FOLIO "
                  "AND G.TIPO_MOV=2 ORDER BY G.ID_PAGO) FORMAPAGO "
                  "FROM CARTERA C JOIN VENTA V ON V.CIA=C.CIA AND V.TIPO_DOC=C.TIPO_DOC AND V.SERIE=C.SERIE "
                  "AND V.FOLIO=C.FOLIO "
                  "LEFT JOIN VENTA_EXTRADATA X ON X.CIA=V.CIA AND X.FOL_SAL=V.FOLIO_SAL AND "
                + exitfolio::isExitFolio("V")
                + " "
                  "LEFT JOIN CLIENTES CL ON CL.CIA=C.CIA AND CL.CLAVE=C.CLIENTE "
                  "LEFT JOIN CLIENTES CF ON CF.CIA=1 AND CF.CLAVE=X.ID_CLIENTE_FACTURA "
                  "WHERE C.CIA=1 AND C.TIPO_DOC=2 AND C.STATUS=0 AND C.FAC_ALM=:VALM AND "
                + folios + pending + " ORDER BY " + VORDEN + " ROWS :VFIRST TO :VLAST");
    // ROWS counts from 1 and includes both ends: skipping 500 with a page of 500 reads rows 501 to
    // 1000.
    VIBQ.bind("VALM", VALM).bind("VFIRST", VSKIP + 1).bind("VLAST", VSKIP + VROWS);
    // The range parameters are in the SQL only for this kind of selection, so this test must match
    // the one that built the folio condition.
    if (SEL.typeSelec == selec_rango)
        VIBQ.bind("VTICK_INI", SEL.TICK_INI).bind("VTICK_FIN", SEL.TICK_FIN);
    VIBQ.open();
}

const QStringList& TTICKETSFACDAO::SEARCH_ORDER_COLUMNS()
{
    static const QStringList columns{"FECHA", "CLIENTE", "NOMBRE", "ALIAS_CLIENTE", "DOC", "FOLIO", "IMPORTE",
                                     "AFACTURAR"};
    return columns;
}

void TTICKETSFACDAO::LOCATE_TIKETS(db::Query& VIBQ, TCON_DB& VCONN, int VCIA, const QString& VALM, int VINI, int VFIN,
                                   const QString& VORDEN)
{
    const QString order = VORDEN.toUpper();
    if (!SEARCH_ORDER_COLUMNS().contains(order))
        throw AppError("Orden no valido: " + VORDEN);
    VIBQ.close();
    VCONN.SET_PROPERTIES(VIBQ);
    // CLIENTES is joined twice, for the ticket's customer and for the invoice customer; the outer
    // select orders by the resulting names, where NOMBRE is the first and AFACTURAR the second.
    // Extra data is matched by document type, folio and series, so a row whose folio is still 0
    // gives no AFACTURAR. The left joins keep such tickets in the list.
    VIBQ.setSQL("SELECT * FROM (SELECT C.*,'TICKET' DOC,CL.NOMBRE,CL.ALIAS_CLIENTE,CF.NOMBRE AFACTURAR "
                "FROM CARTERA C LEFT JOIN CLIENTES CL ON CL.CIA=C.CIA AND CL.CLAVE=C.CLIENTE "
                "LEFT JOIN VENTA_EXTRADATA X ON X.CIA=C.CIA AND X.TIPO_DOC=C.TIPO_DOC AND X.FOLIO=C.FOLIO "
                "AND X.SERIE=C.SERIE "
                "LEFT JOIN CLIENTES CF ON CF.CIA=C.CIA AND CF.CLAVE=X.ID_CLIENTE_FACTURA "
                "WHERE C.CIA=:VCIA AND C.TIPO_DOC=2 AND C.STATUS=0 AND C.HABILI=1 AND C.FAC_ALM=:VALM "
                "AND C.FOLIO BETWEEN :VINI AND :VFIN) ORDER BY " +
                order);
    VIBQ.bind("VCIA", VCIA).bind("VALM", VALM).bind("VINI", VINI).bind("VFIN", VFIN);
    VIBQ.open();
}
