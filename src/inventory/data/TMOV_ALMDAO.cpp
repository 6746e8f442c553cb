/*
 * Reads the MOVALM ledger by product, warehouse and date, and lowers purchase prices when a credit
 * note is applied. GET_ALL_DATA_MOVALM_FROM_PROD first has GET_DET_MOVALM_FROM_PROD fill
 * LIST_MOVALM and then works out INV_INI from those rows, so the two steps cannot change places.
 * The other queries return their result and leave the object's members alone. For a credit note,
 * TMOVALM_BUS reads the entry, computes the new price and writes it to the ledger row and to the
 * cost layer, using the CTRL it read to address both.
 */
#include "inventory/data/TMOV_ALMDAO.h"
#include "core/base/TCONVERS_.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"
#include "core/data/TprodDao.h"
#include "inventory/data/TINVENTARIO_DAO.h"
#include "platform/base/AppError.h"
#include <QHash>
#include <algorithm>
#include <cmath>

TListMapString TMOV_ALMDAO::GET_CAT_MOV(int TIPO, const QString& ORDERBY, TCON_DB& VCON)
{
    Q_UNUSED(ORDERBY);
    db::Query q;
    VCON.SET_PROPERTIES(q);
    // A TIPO of 1 lists the codes below 20, and any other value lists those from 20 up.
    q.setSQL(QString("SELECT ID_DES,DESCRIPCION DESC_MOV FROM DESC_MOV DM WHERE ")
             + (TIPO == 1 ? " ID_DES<20 " : " ID_DES>=20 ") + " ORDER BY ID_DES ASC");
    q.open();
    return TIBQ_CONV::IBQTOLIST(q);
}

namespace {

// The columns the movement rows gain beside the ledger's own: the warehouse's name and every
// movement code's name (read once, not joined to each movement), the direction and the
// quantity in its direction's column.
class MovementColumns {
public:
    // Runs both lookups up front, so addTo needs no connection and can be called for any number of
    // rows. A warehouse without a row leaves the name empty.
    MovementColumns(const QString& VALM, TCON_DB& VCON)
    {
        db::Query q;
        VCON.SET_PROPERTIES(q);
        q.setSQL("SELECT DESCRIPCION FROM ALMACEN WHERE CIA=1 AND CLAVE=:VALM");
        q.bind("VALM", VALM);
        q.open();
        warehouse_ = q.eof() ? QString() : q.field(0).asString().trimmed();
        q.close();
        q.setSQL("SELECT ID_DES,DESCRIPCION FROM DESC_MOV");
        q.open();
        // Keyed by the code's text because addTo looks up the STATUS text of a row, not a number.
        for (; !q.eof(); q.next())
            codes_.insert(q.field(0).asString(), q.field(1).asString().trimmed());
    }

    void addTo(TMapString& row) const
    {
        // Static, so these key texts are built once and not again for each row of a long period.
        static const QString status = "STATUS", quantity = "CANTIDAD", direction = "MOV", in = "CAN_ENT",
                             out = "CAN_SAL", warehouse = "NOM_ALM", code = "TMOV", entry = "ENTRADA",
                             exit = "SALIDAS";
        const QString key = row.value(status);
        const bool isIn = key.toInt() <= 20;
        row.insert(direction, isIn ? entry : exit);
        // Both quantity columns are always inserted, the one of the other direction as empty text,
        // so each row ends up with the same keys. STATUS and CANTIDAD stay as read, and
        // signedThousandths still needs them afterwards.
        row.insert(in, isIn ? row.value(quantity) : QString());
        row.insert(out, isIn ? QString() : row.value(quantity));
        row.insert(warehouse, warehouse_);
        // A code that DESC_MOV does not hold gives empty text.
        row.insert(code, codes_.value(key));
    }

private:
    QString warehouse_;
    QHash<QString, QString> codes_;
};

// A movement's signed quantity in thousandths, as the stock counts it (code 20 moves nothing).
qint64 signedThousandths(const TMapString& row)
{
    static const QString status = "STATUS", quantity = "CANTIDAD";
    const int code = row.value(status).toInt();
    // Rounding each row to a whole number of thousandths makes the sum exact, where adding doubles
    // would drift. A CANTIDAD of 2.5 becomes 2500 under code 5 and -2500 under code 24.
    const qint64 thousandths = std::llround(row.value(quantity).toDouble() * 1000);
    return code < 20 ? thousandths : code > 20 ? -thousandths : 0;
}

}  // namespace

void TMOV_ALMDAO::GET_DET_MOVALM_FROM_PROD(const QDate& VFECINI, const QDate& VFFIN, const QString& VPROD,
                                           const QString& VALM, TCON_DB& VCON)
{
    const MovementColumns columns(VALM, VCON);
    db::Query q;
    VCON.SET_PROPERTIES(q);
    // The end date is exclusive here: a movement on VFFIN itself is not listed.
    // GET_ALL_DATA_MOVALM_FROM_PROD relies on this, because the stock it subtracts from is the one
    // at the start of VFFIN. Changing one bound without the other would put INV_INI off by a day's
    // movements.
    q.setSQL("SELECT M.FECHA,M.STATUS,M.CANTIDAD,M.ORDEN,M.VALE,M.UNIDADES FROM MOVALM M WHERE M.cia=1 AND "
             "M.almacen=:VALM AND M.MATERIAL=:VMAT AND M.FECHA>=:VF_INI AND M.FECHA<:VF_FIN ORDER BY M.FECHA");
    q.bind("VALM", VALM).bind("VMAT", VPROD).bind("VF_INI", VFECINI).bind("VF_FIN", VFFIN);
    q.open();
    TListMapString rows = TIBQ_CONV::IBQTOLIST(q);
    for (TMapString& row : rows)
        columns.addTo(row);
    // A period without movements is stored as no value, not as an empty list, so readers must test
    // LIST_MOVALM before using it.
    LIST_MOVALM = rows.isEmpty() ? std::nullopt : std::optional<TListMapString>(rows);
}

void TMOV_ALMDAO::GET_ALL_DATA_MOVALM_FROM_PROD(const QDate& VFECINI, const QDate& VFFIN, const QString& VPROD,
                                                const QString& VALM, TCON_DB& VCON)
{
    GET_DET_MOVALM_FROM_PROD(VFECINI, VFFIN, VPROD, VALM, VCON);
    // The stock at VFECINI is the stock at VFFIN less what the listed movements moved, so the
    // ledger of the period is read once.
    qint64 moved = 0;
    if (LIST_MOVALM)
        for (const TMapString& row : *LIST_MOVALM)
            moved += signedThousandths(row);
    // With VFFIN before VFECINI the ledger query finds nothing and moved stays 0. Taking the later
    // date then still gives the stock at VFECINI.
    const double atEnd = TEXISTENCIAS::GET_EXISTENCIAS_PARCIAL(1, VALM, VPROD, std::max(VFECINI, VFFIN), VCON);
    // Subtracts in thousandths and divides once at the end. With 12.5 at the end and 2500 moved,
    // 12500 - 2500 gives 10000, so INV_INI is 10.
    INV_INI = double(std::llround(atEnd * 1000) - moved) / 1000;
    LIST_PROD = TprodDao::LIST_PROD_DETALLE_FROM_PRODGRAL(VPROD, VCON);
    NOMBRE_PROD.clear();
}

std::optional<TListMapString> TMOV_ALMDAO::MovOfProdbetweenDate(int tipoMov, const QDate& VFECINI, const QDate& VFFIN,
                                                                const QString& VALM, const QString& idsLinea,
                                                                TCON_DB& VCON)
{
    QStringList lineas;
    // The line ids go into the SQL as text, so each is parsed as an integer and written back from
    // the number: "3, 07" becomes 3,7. Anything that is not an integer raises the error before a
    // statement is built. A list without ids adds no condition and so selects every line.
    for (const QString& id : idsLinea.split(',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = id.trimmed().toInt(&ok);
        if (!ok)
            throw AppError("LINEA NO VALIDA: " + id.trimmed());
        lineas << QString::number(n);
    }
    // The ledger leads through its date index: with the product joined first, every product of
    // the catalog would be looked up in the ledger.
    QString sql = "SELECT m.MATERIAL,pg.ID_CLASIFICACION FROM MOVALM M JOIN PRODUCTO_GRAL pg ON pg.cia = m.cia AND "
                  "pg.MATERIAL = m.MATERIAL LEFT JOIN CLASIFICACION c ON c.ID_CLASIFICACION = pg.ID_CLASIFICACION "
                  "WHERE M.cia=1 AND M.almacen=:VALM AND M.FECHA>=:VF_INI AND M.FECHA<:VF_FIN "
                  "AND M.status = :vtipoMov ";
    if (!lineas.isEmpty())
        sql += " AND pg.ID_CLASIFICACION in (" + lineas.join(',') + ") ";
    // Grouping folds a product's movements into a single row, so the result is a list of products
    // and not of movements.
    sql += " group by m.material,pg.ID_CLASIFICACION ";
    db::Query q;
    VCON.SET_PROPERTIES(q);
    q.setSQL(sql);
    // Here the last day counts in full: the bound is the day after VFFIN with a strict comparison.
    // For a VFFIN of 31 January, movements at any hour of the 31st lie below 1 February and are
    // included.
    q.bind("VALM", VALM).bind("VF_INI", VFECINI).bind("VF_FIN", VFFIN.addDays(1)).bind("vtipoMov", tipoMov);
    q.open();
    TListMapString rows = TIBQ_CONV::IBQTOLIST(q);
    if (rows.isEmpty())
        return std::nullopt;
    return rows;
}

double TMOV_ALMDAO::getCantidadEntradaOSalidaByProd(int tipoMov, const QDate& VFECINI, const QDate& VFFIN,
                                                    const QString& VPROD, const QString& VALM, TCON_DB& VCON)
{
    db::Query q;
    VCON.SET_PROPERTIES(q);
    // Thanks to the GROUP BY, a period without movements gives no row at all, where a bare SUM
    // would give one row holding null. The isEmpty test below depends on that to return 0. The sum
    // carries no sign, whatever the direction of tipoMov.
    q.setSQL("SELECT SUM(M.cantidad) vtotal  FROM MOVALM M  WHERE M.cia=1 AND M.almacen=:VALM AND M.MATERIAL=:VMAT  "
             "AND ((M.FECHA>=:VF_INI) AND  (M.FECHA<:VF_FIN))   and M.status = :vtipoMov  group by "
             "m.material,m.almacen ");
    q.bind("VALM", VALM).bind("VMAT", VPROD).bind("VF_INI", VFECINI).bind("VF_FIN", VFFIN.addDays(1));
    q.bind("vtipoMov", tipoMov);
    q.open();
    return q.isEmpty() ? 0 : q.field("VTOTAL").asDouble();
}

TListMapString TMOV_ALMDAO::GET_PROD_IN_MOVDIR_BY_TRX(int TRXINI, int TRXFIN, const QString& IDPROD, TCON_DB& VCON)
{
    Q_UNUSED(TRXFIN);
    db::Query q;
    VCON.SET_PROPERTIES(q);
    q.setSQL("SELECT PRODUCTO,CANTIDAD,CB FROM MOV_DIRECTOS MD WHERE MD.ID_TRANS>=:VTRXINI AND MD.STATUS_TRANS=5 AND "
             "MD.PRODUCTO=:VPROD");
    q.bind("VTRXINI", TRXINI).bind("VPROD", IDPROD);
    q.open();
    return TIBQ_CONV::IBQTOLIST(q);
}

double TMOV_ALMDAO::GET_PRECIO_MES(int VANIO, const QString& VALM, const QString& VPROD, int VMONTH, TCON_DB& VCON)
{
    if (VMONTH < 1 || VMONTH > 12)
        throw AppError("MES NO VALIDO: " + QString::number(VMONTH));
    // A column name cannot be bound, so it is joined into the text, and the range check above
    // limits it to twelve names. Month 3 gives M_PC_03.
    const QString column = "M_PC_" + QString::number(VMONTH).rightJustified(2, '0');
    db::Query q;
    VCON.SET_PROPERTIES(q);
    q.setSQL("SELECT " + column + " FROM EXISTENCIASXMES WHERE ANIO=:VANIO  AND ALMACEN=:VALM AND PRODUCTO=:VPROD");
    q.bind("VANIO", VANIO).bind("VALM", VALM).bind("VPROD", VPROD);
    q.open();
    // 0 also stands for a missing row, so callers cannot tell it from a stored price of 0.
    return q.isEmpty() ? 0 : q.field(column).asDouble();
}

TMapString TMOV_ALMDAO::GET_CTRL_FROM_MOLVALM(const QString& VALM, const QString& VFACTURA, const QString& VPROV,
                                              const QString& VMATERIA, TCON_DB& VCONN)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    q.setSQL(" SELECT FIRST 1 CTRL,P_COMPRA,CANTIDAD FROM MOVALM  WHERE CIA=1 AND ALMACEN=:VALMACEN  AND "
             "MATERIAL=:VMATERIAL AND STATUS=:VSTATUS AND VALE=:VVALE AND  PROVEEDOR=:VPROVEEDOR ");
    q.bind("VALMACEN", VALM).bind("VMATERIAL", VMATERIA).bind("VSTATUS", 6).bind("VVALE", VFACTURA);
    q.bind("VPROVEEDOR", VPROV);
    q.open();
    // An empty map is the sign that no entry matched, and the credit note method tests for it.
    const TListMapString rows = TIBQ_CONV::IBQTOLIST(q);
    return rows.isEmpty() ? TMapString() : rows.first();
}

void TMOV_ALMDAO::UPDATE_PCOMPRA_MOVALM_X_NOTA_CREDITO(double VNEWPCOMPRA, const QString& VALM, const QString& VFACTURA,
                                                       const QString& VPROV, const QString& VMATERIA, int VCTRIL,
                                                       const QString& FOL_NC, TCON_DB& VCONN)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    q.setSQL(" UPDATE MOVALM SET P_COMPRA=:VPCOMPRA,OBSERV=:VOBS WHERE CIA=1 AND ALMACEN=:VALMACEN  AND "
             "MATERIAL=:VMATERIAL AND STATUS=:VSTATUS AND VALE=:VVALE AND  PROVEEDOR=:VPROVEEDOR AND CTRL=:VCTRL ");
    // OBSERV is replaced, not extended: folio 15 leaves "NC:15" and the earlier text is gone.
    q.bind("VPCOMPRA", VNEWPCOMPRA).bind("VOBS", "NC:" + FOL_NC).bind("VALMACEN", VALM).bind("VMATERIAL", VMATERIA);
    q.bind("VSTATUS", 6).bind("VVALE", VFACTURA).bind("VPROVEEDOR", VPROV).bind("VCTRL", VCTRIL);
    q.exec();
}

void TMOV_ALMDAO::UPDATE_PRECIO_CAPA_X_NOTA_CREDITO(double VNEWPCOMPRA, const QString& VALM, const QString& VFACTURA,
                                                    const QString& VPROV, const QString& VMATERIA, int VCTRL,
                                                    TCON_DB& VCONN)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    // Finds the layer by the same invoice, supplier, CTRL and movement code 6 as the ledger
    // update, so both records of one entry get the same price.
    q.setSQL("UPDATE DET_INV_PEPS SET PRECIO_COMPRA=:VPCOMPRA WHERE CIA=1 AND ALMACEN=:VALMACEN AND PRODUCTO=:VMATERIAL "
             "AND FACTURA=:VVALE AND PROVEEDOR=:VPROVEEDOR AND CTRL=:VCTRL AND TIPO_MOV=:VSTATUS");
    q.bind("VPCOMPRA", VNEWPCOMPRA).bind("VALMACEN", VALM).bind("VMATERIAL", VMATERIA).bind("VVALE", VFACTURA);
    q.bind("VPROVEEDOR", VPROV).bind("VCTRL", VCTRL).bind("VSTATUS", 6);
    q.exec();
}

void TMOV_ALMDAO::DELETE_ITEM_MOVALM_ON_OC(const QString& VALM, const QString& VVALE, const QString& VMATERIA,
                                           int VCTRL, TCON_DB& VCONN)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    q.setSQL(" DELETE FROM MOVALM  WHERE CIA=1 AND ALMACEN=:VALMACEN  AND MATERIAL=:VMATERIAL AND STATUS=:VSTATUS "
             "AND VALE=:VVALE   AND CTRL=:VCTRL ");
    // The fixed code 24 keeps movements of any other code out of reach, even when their vale and
    // CTRL match.
    q.bind("VALMACEN", VALM).bind("VMATERIAL", VMATERIA).bind("VSTATUS", 24).bind("VVALE", VVALE);
    q.bind("VCTRL", VCTRL);
    q.exec();
}

// Spreads a credit over the whole quantity of the entry. VIMPORTETOTALXMATERIA_NEW is the amount
// taken off, not the new total: 10 units at 50 with a credit of 100 leave 400, so the new price is
// 40. The price read is the stored one, so a further credit of 100 starts from 40 and gives 30.
void TMOVALM_BUS::UPDATE_PC_IN_MOVALM_X_NOTACREDITO_COMPRA(const QString& FOL_NC, double VIMPORTETOTALXMATERIA_NEW,
                                                           const QString& VALM, const QString& VFACTURA,
                                                           const QString& VPROV, const QString& VMATERIA,
                                                           TCON_DB& VCONN)
{
    const TMapString entrada = TMOV_ALMDAO::GET_CTRL_FROM_MOLVALM(VALM, VFACTURA, VPROV, VMATERIA, VCONN);
    if (entrada.isEmpty())
        throw AppError("Error No se encontró producto para aplicar nota de crédito:" + VMATERIA);
    const int ctrl = TCONVERS_::STRTOINT_(entrada.value("CTRL"));
    const double precio = TCONVERS_::STRTOFLOAT_(entrada.value("P_COMPRA"));
    const double cantidad = TCONVERS_::STRTOFLOAT_(entrada.value("CANTIDAD"));
    const double total = cantidad * precio - VIMPORTETOTALXMATERIA_NEW;
    // Must come before the division: with a quantity of 0 and a credit of 0 or more, the total is
    // not positive and the method stops here.
    if (total <= 0)
        throw AppError("Error : IMPORTE NUEVO TOTAL ERRONEO" + TCONVERS_::FLOATTOSTR_(total));
    const double nuevo = total / cantidad;
    // The total is positive by now, so this catches an entry with a negative quantity.
    if (nuevo <= 0)
        throw AppError("Error El precio de compra con la nota de crédito del producto " + VMATERIA
                       + " es mayor al precio anterior");
    // Both checks have passed before the first write, so a rejected credit changes nothing. The
    // two updates belong together, and this method neither commits nor rolls back, so a failure in
    // the second is left to the caller to handle.
    TMOV_ALMDAO::UPDATE_PCOMPRA_MOVALM_X_NOTA_CREDITO(nuevo, VALM, VFACTURA, VPROV, VMATERIA, ctrl, FOL_NC, VCONN);
    TMOV_ALMDAO::UPDATE_PRECIO_CAPA_X_NOTA_CREDITO(nuevo, VALM, VFACTURA, VPROV, VMATERIA, ctrl, VCONN);
}
