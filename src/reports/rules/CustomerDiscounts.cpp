/*
 * Lists customers' discounts with names in place of ids. The constructor loads the customer list
 * once and puts the "all" entry at its head; search turns the chosen text back into a customer id
 * through that same list, reads the discounts and fills in the names from two lookup tables.
 */
#include "reports/rules/CustomerDiscounts.h"
#include "core/base/TCON_DB.h"
#include "core/base/TFFunctions.h"
#include "core/data/tclientes.h"
#include "platform/base/AppError.h"
#include "platform/db/Query.h"
#include "sales/data/TCLIEXDESCDAO.h"
#include <QHash>

const QString CustomerDiscounts::kAll = "TODOS LOS CLIENTES ...";
const QString CustomerDiscounts::kNoCustomer = "NO SE HA ELEGIDO UN CLIENTE ";

namespace {

// Reads a whole table into a map from id to trimmed text. If a key repeats, the last row read
// wins.
QHash<int, QString> lookup(TCON_DB& conn, const QString& sql, const char* key, const char* text)
{
    QHash<int, QString> values;
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL(sql);
    for (q.open(); !q.eof(); q.next())
        values.insert(q.field(key).asInt(), q.field(text).asString().trimmed());
    return values;
}

}  // namespace

CustomerDiscounts::CustomerDiscounts(TCON_DB& conn, int cia, const QString& login) : conn_(conn)
{
    customers_ = tclientes(conn, login).GET_ALL_CLI_TO_LIST_DATOS(cia);
    // The three lists are parallel, so the "all" entry goes to the front of each; skipping one
    // would shift every customer's key against its text.
    customers_.LIST_DATO.prepend(kAll);
    customers_.LIST_CVE.prepend("-1");
    customers_.LISTA_S.prepend("-1=" + kAll);
}

QStringList CustomerDiscounts::customerTexts() const { return customers_.LIST_DATO; }

TListMapString CustomerDiscounts::search(const QString& text) const
{
    if (text.trimmed().isEmpty())
        throw AppError(kNoCustomer);
    // For kAll this gives -1, the key the constructor stored with it.
    const int customer =
        TFFunctions::GET_IDVALUE_OF_STR_LIST_FROM_ITEMS(customers_.LIST_DATO, text, "CLIENTE", customers_).toInt();
    // Both tables are loaded once before the loop, which avoids two queries per discount row. An
    // id missing from them yields an empty text and the row is still listed.
    const QHash<int, QString> names =
        lookup(conn_, "SELECT CLAVE, NOMBRE FROM CLIENTES ORDER BY NOMBRE", "CLAVE", "NOMBRE");
    const QHash<int, QString> classes = lookup(conn_, "SELECT DESC_CLASIFICACION, ID_CLASIFICACION FROM CLASIFICACION",
                                               "ID_CLASIFICACION", "DESC_CLASIFICACION");
    db::Query q;
    TCLIEXDESCDAO::GET_DESCUENTOS(q, customer, conn_);
    TListMapString rows;
    for (; !q.eof(); q.next()) {
        const int id = q.field("ID_CLIENTE").asInt();
        rows << TMapString{{"ID_CLIENTE", QString::number(id)},
                           {"NOMBRE_CLI", names.value(id)},
                           {"DESC_CLASIFI", classes.value(q.field("ID_CLASIFICACION").asInt())},
                           {"PORC_DESCUENTO", QString::number(q.field("PORC_DESCUENTO").asDouble(), 'f', 2)}};
    }
    return rows;
}
