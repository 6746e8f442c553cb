/*
 * Keeps the list of products whose price labels are to be printed and supplies the label options.
 * Entries come from a barcode search or directly from the caller, and the position of a text in
 * lines() is the index remove expects.
 */
#include "reports/rules/PriceLabelList.h"
#include "core/data/TprodDao.h"
#include "platform/base/AppError.h"
#include "platform/db/Query.h"

const QString PriceLabelList::kNoLine = "NO HAY RENGLON SELECCIONADO";

QString PriceLabelList::lineOf(const TPRECIOS& entry) { return entry.PRODUCTO + " " + entry.UNIDAD + " " + entry.CB; }

QStringList PriceLabelList::lines() const
{
    QStringList list;
    for (const TPRECIOS& entry : entries_)
        list << lineOf(entry);
    return list;
}

// The search criteria travel in the DAO's PRODUCTO record, so they must be set before the query is
// run.
int PriceLabelList::addByBarcode(const QString& code, int cia, const QString& iva, TCON_DB& conn)
{
    TprodDao products;
    products.PRODUCTO.COD_BAR = code;
    products.PRODUCTO.CIA = cia;
    products.PRODUCTO.IVA = iva;
    db::Query q;
    products.GET_PROD_BY_CB(q, conn, {}, 1, false, false, TprodDao::CB_EXACTO);
    // Matches are appended without looking for duplicates, so reading the same code twice lists
    // the product twice. With no match the result is 0 and the list is unchanged.
    int added = 0;
    for (; !q.eof(); q.next(), ++added)
        entries_ << TPRECIOS{q.field("NOMBRE").asString().trimmed(), q.field("PRECIOV").asDouble(),
                             q.field("CB").asString().trimmed(), q.field("DESC_UNIDAD").asString().trimmed()};
    return added;
}

void PriceLabelList::remove(int index)
{
    // removeAt needs an index inside the list, so -1, as from an empty selection, is turned into
    // an error first.
    if (index < 0 || index >= entries_.size())
        throw AppError(kNoLine);
    entries_.removeAt(index);
}

std::optional<std::pair<QString, QString>> PriceLabelList::defaultSizes(int format)
{
    if (format == 3)
        return std::pair{QString("10"), QString("26")};
    if (format == 4)
        return std::pair{QString("20"), QString("60")};
    return std::nullopt;
}

TMapString PriceLabelList::options(const QString& nameSize, const QString& priceSize, bool showPrice)
{
    return {{"QRLPROD1_SIZE", nameSize}, {"QRLPREC1_SIZE", priceSize}, {"QRLPREC1_HIDE", showPrice ? "Y" : "N"}};
}
