/*
 * Builds the statements of the sales query from one filter and runs them. Conditions turns the
 * filter into SQL text and a list of named values; a statement takes its FROM and WHERE from
 * documents() and, once its SQL is set, gets the values through bind(). The list sorts the
 * documents in an inner select and joins the columns to show outside it, while the totals and the
 * choice lists aggregate over the documents directly.
 */
#include "sales/data/SalesList.h"
#include "core/base/TCON_DB.h"
#include "sales/records/ExitFolio.h"
#include <QDateTime>

namespace {

// The sale and its pre-sale (a service document has none: its FOLIO_SAL is its order's, which an
// exit folio may share), at most one row each: joined to filter only when a condition needs them,
// since joining a month of documents costs more than reading them.
const QString kSale = " LEFT JOIN VENTA V ON V.CIA=C.CIA AND V.TIPO_DOC=C.TIPO_DOC AND V.SERIE=C.SERIE "
                      "AND V.FOLIO=C.FOLIO LEFT JOIN PREVENTA PR ON PR.ID_PREVENTA=V.FOLIO_SAL AND "
                      + exitfolio::isExitFolio("V") + " ";

// The end of the period is excluded, so VFECFIN must be the midnight after the last day wanted.
const QString kWhere = " WHERE C.CIA=:VCIA AND (((C.TIPO_DOC=1) AND (C.ORIGEN='N')) OR (C.TIPO_DOC=2)) "
                       "AND C.FECHA>=:VFECINI AND C.FECHA<:VFECFIN ";

// FECHAPAGO orders by ID_PAGO+0 so the engine reads the document's few payments through their
// index instead of walking the whole PAGOS key in order.
const QString kColumns =
    "SELECT C.CIA,C.TIPO_DOC,C.SERIE,C.FOLIO,C.FAC_ALM,C.CLIENTE,C.HABILI,C.FECHA,C.FECHA_VCTO,C.IMPORTE,"
    "C.PAGADO,C.ORIGEN,C.TIPO_PAGO,C.ID_MONEDA,C.TIPO_FAC,C.STATUS,COALESCE(V.FACTURA,C.FACTURA) FACTURA,"
    "CLI.NOMBRE NOM_CLI,CLI.ALIAS_CLIENTE,CLI.MUNICIPIO,"
    "TRIM(IIF(C.TIPO_DOC=1,'FACTURA','TICKET')) DOC,CLI2.NOMBRE FACTURADO_A,"
    "TRIM(IIF(C.TIPO_PAGO=0,'CONTADO','CREDITO')) TIPO_P,"
    "TRIM(CASE C.STATUS WHEN 0 THEN 'ACTIVO' WHEN 5 THEN 'CANCELADO' END) DESC_ESTATUS,"
    "V.FOLIO_SAL,V.TIPO_FAC TIPO_FAC1,V.USUARIO,V.PUNTO_VENTA,V.DESCUENTO,V.MOT_DESC,V.ID_TRANS_WEB,"
    "V.DESC_TIPO_PAGO,V.ID_RUTA,M.SIMBOLO DESC_MON,EMP.ALIAS_EMP CHOFER,"
    "(SELECT FIRST 1 TP.DESC_TIPO_PAGO FROM TIPO_PAGOS TP WHERE TP.ID_TP_SAT=V.DESC_TIPO_PAGO "
    "ORDER BY TP.ID_TIPO_PAGO) DESC_METODOPAGO,"
    "TRIM(CASE V.TIPO_ENTREGA WHEN 0 THEN 'ENTREGA EN SUCURSAL' WHEN 1 THEN 'ENTREGA A DOMICILIO' END) "
    "TIPO_ENTREGA_DESC,"
    "C.IMPORTE-C.PAGADO SALDO,PR.USUARIO UATENDIO,VE.ID_CLIENTE_FACTURA,CLI3.NOMBRE CLIENTE_TO_FAC,"
    "VE.OBSERVACIONES_INT,"
    "(SELECT FIRST 1 FE.UUID FROM FAC_ELEC_DATOS FE WHERE FE.TIPO_CFDI=1 AND FE.SERIE_CFDI=V.FACTURA_SERIE "
    "AND FE.FOLIO_CFDI=V.FACTURA) UUID,"
    "(SELECT FIRST 1 U.LOGIN FROM USUARIOS U WHERE U.ID_USER=CLI.AGENTES) NOMBRE_AGENTE,"
    "(SELECT CD.VALOR_1 FROM CATALOGOS_DET CD WHERE CD.IDCATALOGOSYS=1 AND CD.IDCATALOGODET=VE.ID_SEGMENTO) "
    "SEGMENTODESC,"
    "(SELECT FIRST 1 TP.DESC_TIPO_PAGO FROM PAGOS P JOIN TIPO_PAGOS TP ON TP.ID_TIPO_PAGO=P.TIPO_PAGO "
    "WHERE P.CIA=C.CIA AND P.TIPO_DOC=C.TIPO_DOC AND P.SERIE=C.SERIE AND P.FOLIO=C.FOLIO AND P.TIPO_MOV=2 "
    "ORDER BY P.ID_PAGO) FORMAPAGO,"
    "(SELECT FIRST 1 P.FECHA_COB FROM PAGOS P WHERE P.CIA=C.CIA AND P.TIPO_DOC=C.TIPO_DOC AND P.SERIE=C.SERIE "
    "AND P.FOLIO=C.FOLIO AND P.TIPO_MOV=2 ORDER BY P.ID_PAGO+0) FECHAPAGO";

// Joined only to show: each finds at most one row, so the list has one row per receivable.
const QString kShown =
    " LEFT JOIN CLIENTES CLI ON CLI.CIA=C.CIA AND CLI.CLAVE=C.CLIENTE "
    "LEFT JOIN VENTA V2 ON V2.CIA=V.CIA AND V2.TIPO_DOC=1 AND V2.SERIE=V.FACTURA_SERIE "
    "AND V2.FOLIO=V.FACTURA "
    "LEFT JOIN CLIENTES CLI2 ON CLI2.CIA=V2.CIA AND CLI2.CLAVE=V2.CLIENTE "
    "LEFT JOIN VENTA_EXTRADATA VE ON VE.CIA=C.CIA AND VE.FOL_SAL=V.FOLIO_SAL AND "
    + exitfolio::isExitFolio("V")
    + " "
      "LEFT JOIN CLIENTES CLI3 ON CLI3.CIA=C.CIA AND CLI3.CLAVE=VE.ID_CLIENTE_FACTURA "
      "LEFT JOIN RUTA R ON R.ID_RUTA=V.ID_RUTA LEFT JOIN EMPLEADO EMP ON EMP.ID_EMPLEADO=R.ID_CHOFER "
      "LEFT JOIN MONEDA M ON M.ID_MONEDA=C.ID_MONEDA ";

// ChoiceLists leaves some conditions out, so that, for example, a warehouse already chosen does
// not shrink the list of warehouses to itself.
enum Scope { Everything, ChoiceLists };

// The conditions of the filter, in the screen's order, with their values bound afterwards.
class Conditions {
public:
    Conditions(const SalesListFilter& filter, Scope scope) : filter_(filter)
    {
        // A condition on V or PR also drops the documents whose sale or pre-sale is not found,
        // since null equals no bound value.
        if (filter.docKind > 0)
            add(" AND V.TIPO_DOC=:VTD ", "VTD", filter.docKind);
        if (scope == Everything && filter.currency >= 0)
            add(" AND V.ID_MONEDA=:VTM ", "VTM", filter.currency);
        if (scope == Everything && !filter.warehouse.isEmpty())
            add(" AND V.FAC_ALM=:VALMACEN ", "VALMACEN", filter.warehouse);
        if (!filter.user.isEmpty())
            add(" AND V.USUARIO=:VUSUARIO ", "VUSUARIO", filter.user);
        if (!filter.pointOfSale.isEmpty())
            add(" AND V.PUNTO_VENTA=:VPUNTO_VENTA ", "VPUNTO_VENTA", filter.pointOfSale);
        if (!filter.attendant.isEmpty())
            add(" AND PR.USUARIO=:VATENDIO ", "VATENDIO", filter.attendant);
        // Must stay after the conditions on V and PR and before those on C: a value stored so far
        // means the text names V or PR, which documents() then has to join. A condition on V or PR
        // added below this line would name a table that may not be joined.
        needsSale_ = !values_.isEmpty();
        if (filter.customer >= 0)
            add(" AND C.CLIENTE=:VCLI ", "VCLI", filter.customer);
        else if (scope == Everything) {
            // An empty list adds no condition, so an empty allowed list means every customer, not
            // none. With both lists filled, a customer must be in the first and absent from the
            // second.
            keyList(" AND C.CLIENTE IN (", "VALLOW", filter.allowed);
            keyList(" AND C.CLIENTE NOT IN (", "VBLOCK", filter.blocked);
        }
        if (filter.paymentKind == 0 || filter.paymentKind == 1)
            text_ += filter.paymentKind == 0 ? " AND C.TIPO_PAGO=0 " : " AND C.TIPO_PAGO=1 ";
        if (filter.status == 0 || filter.status == 5)
            text_ += filter.status == 0 ? " AND C.STATUS=0 " : " AND C.STATUS=5 ";
    }

    const QString& text() const { return text_; }

    // FROM and WHERE of the documents that meet the conditions, with a further join.
    QString documents(bool withSale = false, const QString& join = {}) const
    {
        // The further join goes after the sale and before WHERE, so it may refer to C in any case
        // but to V only when the sale is joined.
        return " FROM CARTERA C " + (withSale || needsSale_ ? kSale : QString()) + join + kWhere + text_;
    }

    void bind(db::Query& q) const
    {
        // The last day counts whole: with "to" on 31 March, VFECFIN is 1 April at 00:00 and a sale
        // of 31 March at 18:00 is listed.
        q.bind("VCIA", filter_.cia)
            .bind("VFECINI", filter_.from.startOfDay())
            .bind("VFECFIN", filter_.to.addDays(1).startOfDay());
        for (const auto& [name, value] : values_)
            q.bind(name, value);
    }

private:
    void add(const QString& condition, const QString& name, const QVariant& value)
    {
        text_ += condition;
        values_.append({name, value});
    }

    void keyList(const QString& head, const QString& prefix, const QList<int>& keys)
    {
        if (keys.isEmpty())
            return;
        QStringList names;
        // Two keys under VALLOW give :VALLOW0,:VALLOW1, and each value is stored under the same
        // name without the colon, as bind() needs it.
        for (int i = 0; i < keys.size(); ++i) {
            names << ":" + prefix + QString::number(i);
            values_.append({prefix + QString::number(i), keys[i]});
        }
        text_ += head + names.join(',') + ") ";
    }

    // Held by reference and read again in bind(), so the filter must outlive this object.
    const SalesListFilter& filter_;
    QString text_;
    bool needsSale_ = false;
    QList<std::pair<QString, QVariant>> values_;
};

}  // namespace

// The inner select is again named C, so kColumns and kSale read the sorted rows as they would read
// CARTERA. With a condition on the sale, VENTA is joined twice: inside to filter, outside to show.
void SalesList::list(db::Query& query, const SalesListFilter& filter)
{
    const Conditions conditions(filter, Everything);
    query.close();
    // The documents are sorted alone, then joined row by row as they are read, so the first page
    // comes without joining the whole period.
    query.setSQL(kColumns + " FROM (SELECT C.*" + conditions.documents() + " ORDER BY C.TIPO_DOC,C.FOLIO) C" + kSale
                 + kShown);
    conditions.bind(query);
    query.open();
}

SalesList::Totals SalesList::totals(TCON_DB& conn, const SalesListFilter& filter)
{
    const Conditions conditions(filter, Everything);
    db::Query q;
    conn.SET_PROPERTIES(q);
    // The join with FAC_DET repeats a document once per line, so only line amounts can be summed
    // here; C.IMPORTE would count once for each line. A cancelled document without lines adds
    // nothing.
    if (filter.status == 5)
        q.setSQL("SELECT SUM(FD.CANTIDAD*FD.TOTALMIVA) IMPORTE,0 PAGADO,0 DIF"
                 + conditions.documents(false, " JOIN FAC_DET FD ON FD.CIA=C.CIA AND FD.TIPO_DOC=C.TIPO_DOC "
                                               "AND FD.SERIE=C.SERIE AND FD.FOLIO=C.FOLIO "));
    else
        q.setSQL("SELECT SUM(C.IMPORTE) IMPORTE,SUM(C.PAGADO) PAGADO,SUM(C.IMPORTE-C.PAGADO) DIF"
                 + conditions.documents());
    conditions.bind(q);
    q.open();
    // A sum without GROUP BY yields one row even when no document matches, so the fields can be
    // read without testing for the end.
    return {q.field("IMPORTE").asDouble(), q.field("PAGADO").asDouble(), q.field("DIF").asDouble()};
}

void SalesList::choices(db::Query& query, const SalesListFilter& filter)
{
    const Conditions conditions(filter, ChoiceLists);
    query.close();
    // The sale is joined whatever the filter, since the columns come from V and PR. Rows are
    // distinct combinations: a user who sold at two points of sale appears twice, so one column
    // alone can repeat values.
    query.setSQL("SELECT V.USUARIO,V.PUNTO_VENTA,V.FAC_ALM,PR.USUARIO UATENDIO" + conditions.documents(true)
                 + " GROUP BY V.USUARIO,V.PUNTO_VENTA,V.FAC_ALM,PR.USUARIO ");
    conditions.bind(query);
    query.open();
}
