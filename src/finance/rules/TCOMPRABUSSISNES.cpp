/*
 * Converts the text rows of purchases exchanged with the central service into records, and
 * purchase records back into text. Headers go through GET_LIST_COMPRASBEAN_FROM_DICTIONARY, which
 * reads a bad number as 0 and a bad date as no date; checkHeaderValues is its strict counterpart
 * over the same columns. GET_ITEMS_COMPRA picks the lines of one transaction, prices and taxes
 * them, and GET_TOTALES_FROM_ITEMSCOMPRABEAN sums its result. The other way,
 * getComprasUpdatedToWeb reads the marked purchases, comprasToString renders them and
 * updateBanderaEnvioWeb takes the marks off the same list. The methods share no state; what they
 * need comes in as arguments.
 */
#include "finance/rules/TCOMPRABUSSISNES.h"
#include "core/base/SystemFormat.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/data/TprodDao.h"
#include "finance/data/TCTAXPAG.h"
#include "inventory/data/TMOV_DIRECTOS.h"
#include "platform/base/AppError.h"
#include "platform/db/Query.h"
#include <QSet>
#include <QStringList>
#include <optional>

namespace {

using L = TMANAGER_LIST;

// The header columns, each required, in the order they are checked.
const QStringList kHeaderColumns{"FACTURA", "FECHA_FAC", "FECHA_CAP", "FECHA", "FECHA_VEN", "ALMACEN",
                                 "ID_PROV", "TRX_WEB",   "SERIE",     "STATUS", "TOTAL",     "IDSOCIO"};
// checkHeaderValues demands a date in each of these and a whole number in each of the next list;
// TOTAL, the one decimal column, is checked apart.
const QStringList kDateColumns{"FECHA_FAC", "FECHA_CAP", "FECHA", "FECHA_VEN"};
const QStringList kWholeColumns{"TRX_WEB", "STATUS", "IDSOCIO"};

// "yyyy-MM-dd", optionally followed by a time "HH:mm" or "HH:mm:ss".
std::optional<QDateTime> webDate(const QString& text)
{
    // The blank between day and time becomes the ISO separator: "2024-03-05 14:30" is parsed as
    // "2024-03-05T14:30".
    const QString iso = text.trimmed().replace(' ', 'T');
    QDateTime stamp = QDateTime::fromString(iso, Qt::ISODate);
    // Ten characters can only be a bare day here, which stands for the start of that day in local
    // time.
    if (!stamp.isValid() && iso.size() == 10)
        stamp = QDate::fromString(iso, "yyyy-MM-dd").startOfDay();
    if (!stamp.isValid())
        return std::nullopt;
    return stamp;
}

// A date that does not parse comes back as an invalid QDateTime, not as an error.
QDateTime dateOf(const TMapString& row, const QString& column)
{
    return webDate(L::FIND_IN_LIST(row, column, true)).value_or(QDateTime());
}

// The central service's status: 0 is a purchase still being captured there.
int localStatus(int webStatus) { return webStatus == 0 ? 10 : 0; }

}  // namespace

QList<TCUENTABEAN> TCOMPRABUSSISNES::GET_LIST_COMPRASBEAN_FROM_DICTIONARY(const TListMapString& LISTCOMPRAS)
{
    QList<TCUENTABEAN> beans;
    for (const TMapString& row : LISTCOMPRAS) {
        // The values are dropped on purpose: this pass only makes a row with a missing or empty
        // column fail before it is converted, which lets the plain row.value reads below go
        // unchecked.
        for (const QString& column : kHeaderColumns)
            L::FIND_IN_LIST(row, column, true);
        TCUENTABEAN b;
        b.VCIA = 1;
        b.VFACTURA = row.value("FACTURA");
        b.VFECHA_DOC = dateOf(row, "FECHA_FAC");
        b.VFECHA_CAP = dateOf(row, "FECHA_CAP");
        b.VFECHA_RECEP = dateOf(row, "FECHA");
        b.VFECHA_VCTO = dateOf(row, "FECHA_VEN");
        b.VFAC_ALM = row.value("ALMACEN");
        b.VCVE_PROV = row.value("ID_PROV");
        b.VTRX_WEB = L::FIND_IN_LIST_TO_INT(row, "TRX_WEB");
        b.VSERIE = row.value("SERIE");
        // Web status 0 becomes 10 and every other number becomes 0. Text that is no number also
        // reads as 0 and so gives 10, unless checkHeaderValues has refused the row earlier.
        b.VSTATUS = localStatus(L::FIND_IN_LIST_TO_INT(row, "STATUS"));
        b.VIMPORTE_ORIGINAL = L::FIND_IN_LIST_TO_FLOAT(row, "TOTAL");
        b.VIDSOCIO = L::FIND_IN_LIST_TO_INT(row, "IDSOCIO");
        beans << b;
    }
    return beans;
}

// Converts and discards: whole numbers first, then TOTAL, then the dates, stopping at the first
// that fails. It takes one row, so the caller runs it for each header.
void TCOMPRABUSSISNES::checkHeaderValues(const TMapString& header)
{
    for (const QString& column : kWholeColumns)
        sysfmt::toIntOrRaise(L::FIND_IN_LIST(header, column, true));
    sysfmt::toFloatOrRaise(L::FIND_IN_LIST(header, "TOTAL", true));
    for (const QString& column : kDateColumns) {
        const QString text = L::FIND_IN_LIST(header, column, true);
        if (!webDate(text))
            throw AppError("Error CONVERSION FECHA " + text);
    }
}

// Any bad line throws, so the caller gets the whole transaction or nothing, never part of it. The
// connection serves the product lookup and the taxes; nothing is written here.
QList<TMATERIA> TCOMPRABUSSISNES::GET_ITEMS_COMPRA(TCON_DB& VCONDB, const QString& VPROV, const QString& VFAC,
                                                    const QString& VALM, int VTRX, const TListMapString& ListItems)
{
    const auto number = [](const TMapString& row, const char* column) {
        return sysfmt::toFloatOrRaise(L::FIND_IN_LIST(row, column, true).trimmed());
    };
    TprodDao products;
    QList<TMATERIA> items;
    // Line numbers must be unique within the transaction; rows of other transactions never reach
    // this set.
    QSet<int> lineNumbers;
    for (const TMapString& row : ListItems) {
        // The list may mix several transactions. Another one's row is skipped before its remaining
        // columns are read, so a bad quantity there does not stop this purchase, but its TRX_WEB
        // must still be a number.
        if (sysfmt::toIntOrRaise(L::FIND_IN_LIST(row, "TRX_WEB", true).trimmed()) != VTRX)
            continue;
        TMATERIA m;
        m.CIA = 1;
        const int line = sysfmt::toIntOrRaise(L::FIND_IN_LIST(row, "CTRL", true).trimmed());
        const QString where = "LA LINEA " + QString::number(line) + " DE LA COMPRA WEB " + QString::number(VTRX);
        if (lineNumbers.contains(line))
            throw AppError(where + " ESTA REPETIDA");
        lineNumbers << line;
        m.CTRL = qint16(line);
        m.CANTIDAD = number(row, "CANTIDAD");
        // The negated comparison also refuses a NaN, which "<= 0" would let through.
        if (!(m.CANTIDAD > 0))
            throw AppError(where + " TIENE CANTIDAD " + row.value("CANTIDAD").trimmed() + ": DEBE SER MAYOR QUE 0");
        m.PROV = VPROV;
        m.FACTURA = VFAC;
        m.CVE_ALM = VALM;
        const double factor = number(row, "FACTOR_CONV");
        // A factor of zero or less counts as 1, which keeps the division for PUCOMPRA below valid.
        m.FAC_CONV = factor > 0 ? factor : 1;
        // The stock keeps 3 decimals: a line that moves no unit there would be stored as nothing.
        if (!(TMOV_DIRECTOS::baseQuantity(m.CANTIDAD, m.FAC_CONV) > 0))
            throw AppError(where + " TIENE CANTIDAD " + row.value("CANTIDAD").trimmed() + " POR "
                           + QString::number(m.FAC_CONV) + ": MUEVE 0.000 UNIDADES, DEBE SER MAYOR QUE 0");
        m.COD_BAR = L::FIND_IN_LIST(row, "CB", true);
        m.PRECIO_COMPRA = number(row, "PRECIO");
        // The price is for the unit bought: 120 with a factor of 12 gives 10 per base unit.
        m.PUCOMPRA = m.PRECIO_COMPRA / m.FAC_CONV;

        // An unknown barcode gives an empty map: the line is kept, with empty texts and with
        // product rates of 0 passed to the tax calculation.
        const TMapString product = TprodDao::GET_ONLY_PROD_BY_CB_TO_MAP(VCONDB, m.COD_BAR).value_or(TMapString());
        m.MATERIAL = product.value("MATERIAL").trimmed();
        m.NOMBRE = product.value("NOMBRE");
        m.IVA = product.value("IVA").trimmed();
        m.IEPS = product.value("IEPS").trimmed();
        m.GRADOS = product.value("GRADOS").toDouble();
        // The taxes are taken from the price of the unit bought, not from PUCOMPRA, so the totals
        // must multiply them by CANTIDAD and not by the base quantity.
        const TTAXES taxes = products.GET_TAXES(m.IVA, m.IEPS, product.value("PORC_IVA").toDouble(),
                                                product.value("PORC_IEPS").toDouble(), m.GRADOS, 0, m.PRECIO_COMPRA,
                                                VCONDB);
        m.POR_IVA = taxes.PORC_IVA;
        m.POR_IEPS = taxes.PORC_IEPS;
        m.IMPORTE_IVA = taxes.IVA;
        m.IMPORTE_IEPS = taxes.IEPS;
        m.IMPORTE_SIN_IMIPUESTOS = taxes.P_SIN_IMPUESTOS;
        items << m;
    }
    return items;
}

// Overwrites the three outputs, which are 0 for an empty list, and does not round. Two units at
// 100 and three at 50 without taxes give a TOTIMPORTE of 350.
void TCOMPRABUSSISNES::GET_TOTALES_FROM_ITEMSCOMPRABEAN(double& TOTIMPORTE, double& TOTIVA, double& TOTIEPS,
                                                        const QList<TMATERIA>& ITEMSCOMPRA)
{
    TOTIMPORTE = TOTIVA = TOTIEPS = 0;
    for (const TMATERIA& m : ITEMSCOMPRA) {
        TOTIMPORTE += m.CANTIDAD * m.IMPORTE_SIN_IMIPUESTOS;
        TOTIVA += m.CANTIDAD * m.IMPORTE_IVA;
        TOTIEPS += m.CANTIDAD * m.IMPORTE_IEPS;
    }
}

QList<TCOMPRABEAN> TCOMPRABUSSISNES::getComprasUpdatedToWeb(TCON_DB& VCONDB)
{
    const std::unique_ptr<db::Query> q = TCTAXPAG::findUpdatedStatusToWeb(VCONDB);
    QList<TCOMPRABEAN> compras;
    for (; !q->eof(); q->next()) {
        TCOMPRABEAN c;
        // Supplier and invoice are trimmed because updateBanderaEnvioWeb later finds the purchase
        // by them.
        c.id_prov = q->field("ID_PROV").asString().trimmed();
        c.FACTURA = q->field("FACTURA").asString().trimmed();
        c.STATUS_FISICO = q->field("STATUS_FISICO").asInt();
        c.TRX_WEB = q->field("TRX_WEB").asInt();
        compras.append(c);
    }
    return compras;
}

// A null pointer gives an empty string instead of failing.
QString TCOMPRABUSSISNES::compraBeanToString(const TCOMPRABEAN* compraBean)
{
    if (!compraBean)
        return {};
    return QString::number(compraBean->TRX_WEB) + "," + QString::number(compraBean->STATUS_FISICO);
}

// Transaction 15 with status 2 and transaction 16 with status 0 give "15,2|16,0".
QString TCOMPRABUSSISNES::comprasToString(const QList<TCOMPRABEAN>& compras)
{
    QStringList items;
    for (const TCOMPRABEAN& c : compras)
        items << compraBeanToString(&c);
    return items.join('|');
}

// Pass the very list that was reported: a purchase marked after it was read is not in it and keeps
// its mark for the next round.
void TCOMPRABUSSISNES::updateBanderaEnvioWeb(const QList<TCOMPRABEAN>& compras, TCON_DB& VCONDB)
{
    for (const TCOMPRABEAN& c : compras)
        TCTAXPAG::UPDATE_BANDERA_ENVIO_WEB(c, 0, VCONDB);
}
