/*
 * Builds, prices, stores and uploads suggested purchase orders. Generation gathers rows from
 * sales, adds net transfers and stock minimums, may cut the list to a category, and last subtracts
 * the warehouse group's stock to get a suggested quantity. A later pass turns that quantity into
 * packages, and saving leaves out products the order already has. Rows travel between these steps
 * as string dictionaries under the shared keys below, so a step depends on the keys earlier ones
 * wrote. Key lists reach SQL through TMP_CLAVES, which is emptied at each load, so a result is
 * read out completely before the next list is loaded.
 */
#include "inventory/rules/TPED_SUG_BUSINESS.h"
#include "core/base/TCON_DB.h"
#include "core/base/TFile.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TUTILS_DB.h"
#include "core/data/TprodDao.h"
#include "inventory/data/TINVENTARIO_DAO.h"
#include "inventory/data/TLISTA_ALMACENES.h"
#include "inventory/data/TMOV_ALMDAO.h"
#include "inventory/data/TPEDIDO_SUG_DAO.h"
#include "inventory/rules/PedSugUpload.h"
#include "platform/base/AppError.h"
#include "platform/db/EngineErrors.h"
#include "reports/data/TRPTS_ALM.h"
#include "sales/data/SalesQueries.h"
#include <QDir>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr int kMovTraspasoSalida = 23;
constexpr int kMovTraspasoEntrada = 3;
// Characters of keys handed to CARGA_CLAVES per call (the procedure walks its text from the
// start for every key, so short lists load fastest), and the longest key (barcodes).
constexpr int kPackedKeys = 1000;
// Must stay below 100, because loadKeys writes a key's length as two digits. At 35, a full key
// takes 37 characters, so 27 of them (999 characters) fit in one packed text.
constexpr int kMaxKey = 35;

// Keys of the row dictionaries, made once instead of for every row.
const QString PRODUCTO = QStringLiteral("PRODUCTO");
const QString NOMBRE = QStringLiteral("NOMBRE");
const QString TOTAL = QStringLiteral("TOTAL");
const QString CB = QStringLiteral("CB");
const QString SUGERIDA = QStringLiteral("cantidadSugerida");
const QString SUGERIDA_XU = QStringLiteral("cantidadSugeridaXU");
const QString PEDIDA = QStringLiteral("cantidadPedida");
const QString VENDIDA = QStringLiteral("cantidadVendida");
const QString INV_PARCIAL = QStringLiteral("cantidadInvParcial");
const QString IMPORTE = QStringLiteral("importeCompra");
// Stands in a row's barcode and ordered quantity while no package has been found for it.
const QString SIN_PAQUETE = QStringLiteral("-1");

// QString::number ignores the user's locale, so the decimal point stays "." as the readers of the
// rows expect. Fifteen significant digits hide binary residue: 0.1 + 0.2 is written "0.3".
QString num(double value) { return QString::number(value, 'g', 15); }

TMapString newRow(const QString& producto, const QString& nombre, double total)
{
    return {{PRODUCTO, producto}, {NOMBRE, nombre}, {TOTAL, num(total)}};
}

// Loads the keys into the transaction's key table TMP_CLAVES (emptied first), a few thousand
// per call, for the statements that join them as "TMP_CLAVES K". They are read back, not the
// user's work: a transaction holding them lost nothing of his with the server.
void loadKeys(TCON_DB& conn, const QStringList& keys)
{
    // The table holds one list at a time. Without this delete, the keys of an earlier list would
    // join into the next statement and bring products nobody asked for.
    db::Query clear;
    conn.SET_PROPERTIES(clear);
    clear.setSQL("DELETE FROM TMP_CLAVES");
    clear.setStoresNothing(true);
    clear.exec();
    db::Query load;
    conn.SET_PROPERTIES(load);
    load.setSQL("EXECUTE PROCEDURE CARGA_CLAVES(:LISTA)");
    load.setStoresNothing(true);
    QString packed;
    // Sends what is packed and starts an empty text; the prepared statement is used again with a
    // new value.
    const auto flush = [&] {
        load.bind("LISTA", packed);
        load.exec();
        packed.clear();
    };
    for (const QString& key : keys) {
        // Cutting to the longest key keeps the length prefix at two digits and guarantees that a
        // single key fits in a call.
        const QString k = key.left(kMaxKey);
        // Tested before appending, so a key is never split between two calls; the 2 counts the
        // length prefix.
        if (packed.size() + 2 + k.size() > kPackedKeys)
            flush();
        // A key is written as its length in two digits and then its text: "ABC" becomes "03ABC",
        // an empty key "00". The procedure can then separate keys without a delimiter that might
        // occur inside one.
        packed += QString::number(k.size()).rightJustified(2, '0') + k;
    }
    if (!packed.isEmpty())
        flush();
}

// Runs sql, handing each row of the open query to read.
template <typename Read>
void eachRow(TCON_DB& conn, const QString& sql, const std::function<void(db::Query&)>& bind, Read&& read)
{
    // The query lives just for this call, so read must copy out what it needs from the row. The
    // parameters are bound before the open, and an empty result never calls read.
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL(sql);
    bind(q);
    for (q.open(); !q.eof(); q.next())
        read(q);
}

// The distinct trimmed product ids of the rows, in order of first appearance. Repeats are dropped
// here because a key loaded twice would join twice and double the sums taken in stockAt.
QStringList productsOf(const TListMapString& rows)
{
    QStringList keys;
    QSet<QString> seen;
    for (const TMapString& row : rows) {
        const QString p = TMANAGER_LIST::FIND_IN_LIST(row, PRODUCTO, true).trimmed();
        if (!seen.contains(p)) {
            seen.insert(p);
            keys << p;
        }
    }
    return keys;
}

// A short list of products is read through the key table, one index lookup per key; past a
// couple of thousand products one pass over the company's rows costs less. Either way the rows
// read are bounded by the catalog, not by the years of history.
bool wholePass(const QStringList& products) { return products.size() > 2000; }

// The warehouses in passes of distinct keys: a warehouse named twice in the group is read twice,
// so its stock counts twice, as the sum over the group's keys has it.
QList<QStringList> distinctPasses(const QStringList& keys)
{
    // Each key goes to the first pass that lacks it: keys 1, 2, 1 give the passes (1, 2) and (1).
    // A single IN list would count the repeated warehouse once, while the keyed branch of stockAt,
    // which loops over the keys, counts it twice; the passes keep both branches equal.
    QList<QStringList> passes;
    for (const QString& key : keys) {
        const auto pass =
            std::find_if(passes.begin(), passes.end(), [&](const QStringList& p) { return !p.contains(key); });
        if (pass == passes.end())
            passes << QStringList{key};
        else
            *pass << key;
    }
    return passes;
}

// Stock of each product summed over the warehouses at the start of a day: the current stock
// less what the ledger moved from that day on. A whole pass may also give products not listed.
QHash<QString, double> stockAt(TCON_DB& conn, const TLISTA_ALMACENES& almacenes, const QStringList& products,
                               const QDate& day)
{
    // Filled by adding up partial results, since a product may come back once per warehouse or
    // pass and again from the ledger. A product absent from both tables gets no entry, and the
    // caller's value() then reads it as 0.
    QHash<QString, double> stock;
    // Statements below select the product, then its quantity.
    const auto add = [&](double sign) {
        // The sign is captured by copy because the returned reader outlives the call to add; the
        // stock is captured by reference so that all readers add into the same table.
        return [&stock, sign](db::Query& q) { stock[q.field(0).asString().trimmed()] += sign * q.field(1).asDouble(); };
    };
    const QDateTime from(day, QTime(0, 0));
    // Ledger rows with a status below 20 count as entries, above 20 as exits, and exactly 20 as
    // nothing. The sum is then subtracted: with 50 in stock now, and 30 entered and 10 taken out
    // since the day began, the net is 20 and the stock at its start was 30.
    const QString moved = "SUM(IIF(M.STATUS < 20, M.CANTIDAD, IIF(M.STATUS > 20, -M.CANTIDAD, 0))) TOTAL ";
    if (!wholePass(products)) {
        loadKeys(conn, products);
        // One warehouse at a time: with the warehouse an equality, the stock's key and the
        // ledger's product index reach each product's row and its movements from the day on.
        for (const QString& almacen : almacenes.keys()) {
            eachRow(
                conn,
                "SELECT E.MATERIAL,SUM(E.FINAL) TOTAL FROM TMP_CLAVES K JOIN EXISTENCIA E ON E.CIA=1 "
                "AND E.ALMACEN=:VALMACEN AND E.MATERIAL=K.CLAVE GROUP BY E.MATERIAL",
                [&](db::Query& q) { q.bind("VALMACEN", almacen); }, add(1));
            eachRow(
                conn,
                "SELECT M.MATERIAL," + moved
                    + "FROM TMP_CLAVES K JOIN MOVALM M ON M.CIA=1 AND M.ALMACEN=:VALMACEN AND M.MATERIAL=K.CLAVE "
                      "AND M.FECHA >= :VFECHA GROUP BY M.MATERIAL",
                [&](db::Query& q) { q.bind("VALMACEN", almacen).bind("VFECHA", from); }, add(-1));
        }
        return stock;
    }
    // The warehouses of a pass in one IN list, summed per product by the engine.
    for (const QStringList& pass : distinctPasses(almacenes.keys())) {
        QStringList marks;
        // One numbered parameter per warehouse; the bind lambda below must produce the same names
        // in the same order.
        for (qsizetype i = 0; i < pass.size(); ++i)
            marks << ":VALM" + QString::number(i);
        const QString in = "(" + marks.join(',') + ")";
        const auto bind = [&](db::Query& q) {
            for (qsizetype i = 0; i < pass.size(); ++i)
                q.bind("VALM" + QString::number(i), pass[i]);
        };
        eachRow(conn, "SELECT E.MATERIAL,SUM(E.FINAL) TOTAL FROM EXISTENCIA E WHERE E.CIA=1 AND E.ALMACEN IN " + in
                          + " GROUP BY E.MATERIAL",
                bind, add(1));
        // Grouped by an expression, so the date index picks the rows instead of a walk of the
        // whole product index in its order.
        eachRow(conn,
                "SELECT TRIM(M.MATERIAL) MATERIAL," + moved + "FROM MOVALM M WHERE M.CIA=1 AND M.ALMACEN IN " + in
                    + " AND M.FECHA >= :VFECHA GROUP BY 1",
                [&](db::Query& q) {
                    bind(q);
                    q.bind("VFECHA", from);
                },
                add(-1));
    }
    return stock;
}

// One presentation of a product as read from MATERIA: a product can have several, which differ in
// barcode and conversion factor.
struct Package {
    QString material;
    QString cb;
    // Product units in one package; fillCB divides the suggested quantity by it.
    double factor = 0;
    // P_COMPRA as stored for this presentation.
    double compra = 0;
};

// packageOf reads these columns by position, so a change in their order or number has to be made
// in both places.
const char* const PACKAGE_COLUMNS = "SELECT TRIM(M.MATERIAL) MATERIAL,TRIM(M.CB) CB,M.FACTOR_CONV,M.P_COMPRA ";

// A row of a statement selecting PACKAGE_COLUMNS.
Package packageOf(db::Query& q)
{
    return {q.field(0).asString().trimmed(), q.field(1).asString().trimmed(), q.field(2).asDouble(),
            q.field(3).asDouble()};
}

// The active presentations of each product, largest conversion factor first. A whole pass may
// also give products not listed.
QHash<QString, QList<Package>> activePackages(TCON_DB& conn, const QStringList& products)
{
    QHash<QString, QList<Package>> packages;
    // The descending factor is what fillCB relies on: it takes the first presentation that fits,
    // which is the largest because rows are appended to each product's list in the order read.
    const QString active = " M.STATUS=1 ORDER BY M.MATERIAL,M.FACTOR_CONV DESC";
    QString sql = PACKAGE_COLUMNS;
    if (wholePass(products)) {
        sql += "FROM MATERIA M WHERE M.CIA=1 AND" + active;
    } else {
        loadKeys(conn, products);
        sql += "FROM TMP_CLAVES K JOIN MATERIA M ON M.CIA=1 AND M.MATERIAL=K.CLAVE WHERE" + active;
    }
    eachRow(conn, sql, [](db::Query&) {}, [&](db::Query& q) {
        const Package p = packageOf(q);
        packages[p.material] << p;
    });
    return packages;
}

// Unlike activePackages, this does not filter on status, so a row that already carries a barcode
// finds its presentation even when that is not active. If several presentations share a barcode,
// the last one read replaces the others.
QHash<QString, Package> packagesByCB(TCON_DB& conn, const QStringList& barcodes)
{
    QHash<QString, Package> packages;
    loadKeys(conn, barcodes);
    eachRow(conn, QString(PACKAGE_COLUMNS) + "FROM TMP_CLAVES K JOIN MATERIA M ON M.CIA=1 AND M.CB=K.CLAVE",
            [](db::Query&) {}, [&](db::Query& q) {
                const Package p = packageOf(q);
                packages.insert(p.cb, p);
            });
    return packages;
}

// The products of the report of minimums (a stock row of the group below the product's minimum,
// within the lines) in its order, with their minimum: read without the catalog names and the
// two sorts the report needs for its other columns. Raises "LINEA NO VALIDA: " as it does.
void openMinimums(TCON_DB& VCONN, const TLISTA_ALMACENES& almacenes, const QString& idsLinea, db::Query& minimos)
{
    // An empty line list leaves the classification condition out of the statement, so products of
    // every line qualify.
    const QList<int> lineas = TRPTS_ALM::LINEAS(idsLinea);
    QStringList marks;
    for (qsizetype i = 0; i < lineas.size(); ++i)
        marks << ":VLIN" + QString::number(i);
    VCONN.SET_PROPERTIES(minimos);
    minimos.setSQL("SELECT P.MATERIAL,P.CAN_MIN FROM PRODUCTO_GRAL P JOIN EXISTENCIA E ON E.CIA=P.CIA "
                   "AND E.MATERIAL=P.MATERIAL AND E.ALMACEN IN ("
                   + almacenes.marks() + ") WHERE P.CIA=1 AND P.CAN_MIN>0 AND P.CAN_MIN>E.FINAL"
                   + (marks.isEmpty() ? QString() : " AND P.ID_CLASIFICACION IN (" + marks.join(',') + ")")
                   + " ORDER BY P.MATERIAL");
    almacenes.bind(minimos);
    for (qsizetype i = 0; i < lineas.size(); ++i)
        minimos.bind("VLIN" + QString::number(i), lineas[i]);
    // The query is left open for the caller to walk. The join gives one row per warehouse below
    // the minimum, so a product short in two warehouses comes twice and the caller has to drop the
    // repeat.
    minimos.open();
}

// The ids as text for an SQL list, such as 'A1','B2'. An empty selection gives an empty text, with
// which GENERATE_DETIAL_PED_SUG asks for sales without a choice of products.
QString quotedIds(const QList<TMATERIA>& listMateria)
{
    QStringList ids;
    for (const TMATERIA& m : listMateria)
        ids << "'" + m.MATERIAL.trimmed() + "'";
    return ids.join(',');
}

}  // namespace

QString TPED_SUG_BUSINESS::getStatusDescripcion(int vstatus)
{
    // The position in the list is the status number, from 0 CANCELADO to 6 PEDIDO, so names cannot
    // be reordered or removed without changing the meaning of stored statuses. Status 2, set by
    // uploadPS, reads "X SUBIR".
    static const QStringList names = {"CANCELADO",   "INICIADO",   "X SUBIR", "X AUTORIZAR",
                                      "X MODIFICAR", "AUTORIZADO", "PEDIDO"};
    return vstatus >= 0 && vstatus < names.size() ? names.at(vstatus) : QStringLiteral("Desconocido");
}

void TPED_SUG_BUSINESS::updateStatusPs(int idPS, int vstatus, TCON_DB& connSave)
{
    // The time is cut to midnight, and the date comes from the server so that a workstation with a
    // wrong clock does not alter it.
    const QDateTime hoy(TUTILS_DB::SERVER_DATETIME(connSave).date(), QTime(0, 0));
    TPEDIDO_SUG_DAO::updateStatusPS(idPS, vstatus, hoy, connSave);
}

void TPED_SUG_BUSINESS::updateStatusPSWeb(int vIdPedidoWeb, int vstatusWeb, TCON_DB& connSave)
{
    TPEDIDO_SUG_DAO::updateStatusPSWeb(vIdPedidoWeb, vstatusWeb, connSave);
}

void TPED_SUG_BUSINESS::updatefolioWeb_PS(int vIdPedidoPs, int vIdPedidoWeb, TCON_DB& connSave)
{
    TPEDIDO_SUG_DAO::updatefolioWeb_PS(vIdPedidoPs, vIdPedidoWeb, connSave);
}

void TPED_SUG_BUSINESS::getPedidoSug(int idPedSug, TCON_DB& connSave, db::Query& vibq)
{
    TPEDIDO_SUG_DAO::getPedidoSug(idPedSug, connSave, vibq);
}

std::optional<TPEDIDO_SUG_BEAN> TPED_SUG_BUSINESS::getPedidoSugBean(int idPedSug, TCON_DB& connSave)
{
    return TPEDIDO_SUG_DAO::getPedidoSugBean(idPedSug, connSave);
}

int TPED_SUG_BUSINESS::getLastFolioActivo(TCON_DB& connSave) { return TPEDIDO_SUG_DAO::getLastFolioActivo(connSave); }

int TPED_SUG_BUSINESS::getLastCtrl(int vIdPedido, TCON_DB& connSave)
{
    return TPEDIDO_SUG_DAO::getLastCtrl(vIdPedido, connSave);
}

void TPED_SUG_BUSINESS::getPedidosSugByFecha(const QDate& vfecini, const QDate& vfecfin, TCON_DB& connSave,
                                             db::Query& vibq)
{
    TPEDIDO_SUG_DAO::getPedidosSugByFecha(vfecini, vfecfin, connSave, vibq);
}

void TPED_SUG_BUSINESS::getDetailPS(bool minimoFields, int nPedido, const QString& orderByColumn, TCON_DB& VCONN,
                                    db::Query& vibq, bool showAllFields, bool NotAllrows)
{
    TPEDIDO_SUG_DAO::getPedidoSugDet(minimoFields, nPedido, orderByColumn, VCONN, vibq, showAllFields, NotAllrows);
}

void TPED_SUG_BUSINESS::savePS(const TListMapString& recordsPS, const TPEDIDO_SUG_BEAN& pedSugBean, TCON_DB& VCONN)
{
    try {
        // The header goes in first, then its lines numbered from 0, and both are committed
        // together, so a failure in the lines also takes the header back. The list of repeated
        // products that saveDetailPS returns is not used here.
        TPEDIDO_SUG_DAO::insertPedidoSug(pedSugBean, VCONN);
        saveDetailPS(pedSugBean.ID_PEDIDO_SUG, 0, recordsPS, VCONN);
        VCONN.commitRetaining();
    } catch (const std::exception& e) {
        TCON_DB::ROLLBACK(&VCONN);
        throw db::retold(e, "Error Save PS:");
    }
}

void TPED_SUG_BUSINESS::delItemsPS(int nPedido, const QList<int>& idItems, TCON_DB& VCONN)
{
    // An empty selection leaves before the commit, so it does not commit other work pending on the
    // connection.
    if (idItems.isEmpty())
        return;
    try {
        TPEDIDO_SUG_DAO::delItemsPS(nPedido, idItems, VCONN);
        VCONN.commitRetaining();
    } catch (const std::exception& e) {
        TCON_DB::ROLLBACK(&VCONN);
        throw db::retold(e, "Error Save PS:");
    }
}

void TPED_SUG_BUSINESS::uploadPS(int idPs, const TMapString& PS, const QString& idalmacen, TCON_DB& connSave)
{
    try {
        // The status is committed before the sending starts. The rollback below therefore reaches
        // only what was done after this commit, and a failed upload leaves the order in status 2.
        updateStatusPs(idPs, 2, connSave);
        connSave.commitRetaining();
        const std::optional<QStringList> lines =
            PedSugUpload::sender().LAUNCH_SRV_SEND_PRECOMPRA(idPs, connSave, PS, idalmacen);
        // Without a result from the sender, a respuesta.txt from an earlier upload is left as it
        // was.
        if (lines)
            TFile::create_file2(QDir::current().filePath("respuesta.txt"), *lines);
    } catch (const std::exception& e) {
        TCON_DB::ROLLBACK(&connSave);
        throw db::retold(e, "Error Upload PS:");
    }
}

int TPED_SUG_BUSINESS::diasCubiertos(const QDateTime& FEC_INI, const QDateTime& FEC_FIN)
{
    // Integer division drops the partial day: 36 hours give 1, and from midnight on the 1st to
    // 23:59:59 on the 31st gives 30, not 31.
    return static_cast<int>(FEC_INI.secsTo(FEC_FIN) / 86400);
}

bool TPED_SUG_BUSINESS::isExcludedCB(const QString& cb)
{
    // Trimmed first, because codes may arrive padded. By the length test "R312" is excluded while
    // "R31" is not.
    const QString code = cb.trimmed();
    return code == "TICKET" || (code.size() > 3 && code.startsWith("R3"));
}

// Gives the start and end positions of a category in a list of numProd rows, from percentages
// rounded to the nearest row. With 50 rows, A gets 0 and 10, B gets 11 and 31, and the default
// case gets 31 and 50. On very short lists the start can pass the end: one row gives the default
// case 2 and 1, so the caller must clamp both before cutting.
void TPED_SUG_BUSINESS::get_pivotes(int numProd, TCategoria vcategoria, int& indIni, int& indFin)
{
    const auto R = [numProd](int p) { return static_cast<int>(std::lround(p / 100.0 * numProd)); };
    switch (vcategoria) {
    case TCategoria::clasifi_A:
        indIni = 0;
        indFin = R(20);
        break;
    case TCategoria::clasifi_B:
        indIni = R(20) + 1;
        indFin = R(20) + 1 + R(40);
        break;
    default:
        indIni = R(60) + 1;
        indFin = numProd;
        break;
    }
}

TListMapString TPED_SUG_BUSINESS::GETLIST_PRODMASPEDIDOS(const QDateTime& FECHAINI, const QDateTime& FECHAFIN,
                                                         const QString& idsProd, const QString& idsLinea,
                                                         TCON_DB& VCONN)
{
    db::Query q;
    // The query comes back open, so the loop below starts reading at once. Its row order is kept,
    // and it matters later, since the category cut works by position.
    SalesQueries::MASVENDIDOSGRAL(1, FECHAINI.date(), FECHAFIN.date(), q, VCONN, idsProd, idsLinea);
    TListMapString rows;
    for (; !q.eof(); q.next()) {
        TMapString row = newRow(q.field("PRODUCTO").asString().trimmed(), q.field("NOMBRE").asString().trimmed(),
                                q.field("TOTAL").asDouble());
        row.insert("DESC_CLASIFICACION", q.field("DESC_CLASIFICACION").asString().trimmed());
        rows << row;
    }
    return rows;
}

int TPED_SUG_BUSINESS::getIndxFromListPedSug(const TListMapString& listPedsug, const QString& idProd)
{
    // Walks the list and compares trimmed ids; the first match wins, and -1 means the product has
    // no row.
    for (qsizetype i = 0; i < listPedsug.size(); ++i)
        if (TMANAGER_LIST::FIND_IN_LIST(listPedsug.at(i), PRODUCTO).trimmed() == idProd.trimmed())
            return static_cast<int>(i);
    return -1;
}

void TPED_SUG_BUSINESS::AddToListTraspasos(const QString& idalmacen, const QDateTime& FECHAINI,
                                           const QDateTime& FECHAFIN, const QString& idsLinea, TCON_DB& VCONN,
                                           TListMapString& listPedsug)
{
    const QDate ini = FECHAINI.date();
    const QDate fin = FECHAFIN.date();
    const auto moved = TMOV_ALMDAO::MovOfProdbetweenDate(kMovTraspasoSalida, ini, fin, idalmacen, idsLinea, VCONN);
    if (!moved)
        return;
    // An index from product to row position, so that each moved product finds its row without
    // walking the list again.
    QHash<QString, qsizetype> rowOf;
    for (qsizetype i = 0; i < listPedsug.size(); ++i)
        rowOf.insert(TMANAGER_LIST::FIND_IN_LIST(listPedsug.at(i), PRODUCTO).trimmed(), i);
    for (const TMapString& m : *moved) {
        const QString prod = TMANAGER_LIST::FIND_IN_LIST(m, "MATERIAL").trimmed();
        const double salidas =
            TMOV_ALMDAO::getCantidadEntradaOSalidaByProd(kMovTraspasoSalida, ini, fin, prod, idalmacen, VCONN);
        const double entradas =
            TMOV_ALMDAO::getCantidadEntradaOSalidaByProd(kMovTraspasoEntrada, ini, fin, prod, idalmacen, VCONN);
        // Transfers in are taken off transfers out, so goods that came back do not count as
        // demand: 10 out and 4 in add 6 to TOTAL. A product that received as much as it sent, or
        // more, changes nothing.
        const double neto = salidas - entradas;
        if (neto <= 0)
            continue;
        const qsizetype i = rowOf.value(prod, -1);
        if (i >= 0) {
            TMANAGER_LIST::SET_VALUE_STRING(
                listPedsug[i], TOTAL, num(TMANAGER_LIST::FIND_IN_LIST_TO_FLOAT(listPedsug.at(i), TOTAL) + neto));
        } else {
            // Recorded before the append, while the list's size is still the position the new row
            // will take.
            rowOf.insert(prod, listPedsug.size());
            listPedsug << newRow(prod, QString(), neto);
        }
    }
}

// Adds products below their minimum that have no row yet. TOTAL gets the whole minimum, not the
// shortfall, because AddStockOfGroup subtracts the stock afterwards: a minimum of 20 with 5 in
// stock ends as a suggestion of 15. A product that already has a row keeps its own demand, even if
// its minimum is higher.
void TPED_SUG_BUSINESS::AddToListMinimos(const QString& IDSALMACENES, const QString& idsLinea, TCON_DB& VCONN,
                                         TListMapString& listPedsug)
{
    const TLISTA_ALMACENES almacenes(VCONN, IDSALMACENES);
    if (almacenes.isEmpty())
        return;
    db::Query minimos;
    openMinimums(VCONN, almacenes, idsLinea, minimos);
    QSet<QString> present;
    for (const TMapString& row : listPedsug)
        present.insert(TMANAGER_LIST::FIND_IN_LIST(row, PRODUCTO).trimmed());
    // Products without a row yet, once each in the report's order; only those need their
    // presentations looked up.
    QStringList nuevos;
    QList<double> cantidades;
    for (; !minimos.eof(); minimos.next()) {
        const QString prod = minimos.field("MATERIAL").asString().trimmed();
        if (present.contains(prod))
            continue;
        // Marked at once, so the same product coming again for another warehouse is skipped.
        present.insert(prod);
        nuevos << prod;
        cantidades << minimos.field("CAN_MIN").asDouble();
    }
    const QHash<QString, QList<Package>> activos = activePackages(VCONN, nuevos);
    // A product without an active presentation could not be given a package, so it gets no row.
    for (qsizetype i = 0; i < nuevos.size(); ++i)
        if (activos.contains(nuevos[i]))
            listPedsug << newRow(nuevos[i], QString(), cantidades[i]);
}

TListMapString TPED_SUG_BUSINESS::GENERATE_DETIAL_PED_SUG(bool incluirTraspasos, const QList<TMATERIA>& listMateria,
                                                          const QString& ALMACEN_DEFAULT, const QDateTime& FECHAINI,
                                                          const QDateTime& FECHAFIN, TCategoria cateforia,
                                                          const QString& idsLiena, TCON_DB& VCONN)
{
    const QString idsProd = quotedIds(listMateria);
    // Minimums and stock are taken over the whole warehouse group, whereas transfers are taken for
    // the given warehouse alone.
    const QString grupo = TINVENTARIO_DAO::GET_IDS_ALMACENES(ALMACEN_DEFAULT, VCONN);
    TListMapString rows = GETLIST_PRODMASPEDIDOS(FECHAINI, FECHAFIN, idsProd, idsLiena, VCONN);
    if (incluirTraspasos)
        AddToListTraspasos(ALMACEN_DEFAULT, FECHAINI, FECHAFIN, idsLiena, VCONN, rows);
    if (listMateria.isEmpty())
        AddToListMinimos(grupo, idsLiena, VCONN, rows);
    // Chosen products without sales or transfers still get a row, with a demand of 0, so the user
    // sees everything selected. These rows carry the chosen barcode, which makes fillCB look the
    // package up by barcode.
    if (!listMateria.isEmpty() && listMateria.size() != rows.size()) {
        for (const TMATERIA& m : listMateria)
            if (getIndxFromListPedSug(rows, m.MATERIAL) < 0) {
                TMapString row = newRow(m.MATERIAL.trimmed(), m.NOMBRE.trimmed(), 0);
                row.insert(CB, m.COD_BAR.trimmed());
                rows << row;
            }
    }
    if (listMateria.isEmpty() && cateforia != TCategoria::clasifi_All) {
        int ini = 0, fin = 0;
        get_pivotes(static_cast<int>(rows.size()), cateforia, ini, fin);
        // Short lists can give positions outside the list or in reverse order. Clamping the end to
        // no less than the start turns such a category into an empty list instead of a negative
        // length.
        ini = std::clamp(ini, 0, static_cast<int>(rows.size()));
        fin = std::clamp(fin, ini, static_cast<int>(rows.size()));
        rows = rows.mid(ini, fin - ini);
    }
    // Comes last because it needs the final TOTAL of each row; it also avoids reading stock for
    // rows the category cut removed.
    AddStockOfGroup(grupo, FECHAFIN, VCONN, rows);
    return rows;
}

void TPED_SUG_BUSINESS::AddStockOfGroup(const QString& IDSALMACENES, const QDateTime& FECHAFIN, TCON_DB& VCONN,
                                        TListMapString& listPedsug)
{
    const TLISTA_ALMACENES almacenes(VCONN, IDSALMACENES);
    // With no warehouses the rows are left as they are, without suggested, sold or stock
    // quantities.
    if (almacenes.isEmpty())
        return;
    // The start of the next day is used so that the movements of FECHAFIN itself are included in
    // the stock.
    const QHash<QString, double> stock = stockAt(VCONN, almacenes, productsOf(listPedsug), FECHAFIN.date().addDays(1));
    for (TMapString& row : listPedsug) {
        const double demanda = TMANAGER_LIST::FIND_IN_LIST_TO_FLOAT(row, TOTAL, true);
        // Negative stock counts as none. Otherwise a demand of 10 with a stock of -4 would suggest
        // 14 instead of 10.
        const double existencia = std::max(stock.value(TMANAGER_LIST::FIND_IN_LIST(row, PRODUCTO).trimmed()), 0.0);
        row.insert(SUGERIDA, num(demanda > existencia ? demanda - existencia : 0));
        row.insert(VENDIDA, num(demanda));
        row.insert(INV_PARCIAL, num(existencia));
    }
}

void TPED_SUG_BUSINESS::fillCB(TListMapString& recordsPS, TCON_DB& vconn)
{
    // Splits the rows by how their package will be found: by barcode when they have one or already
    // went through this method, else by product. The second loop repeats the same test, so the two
    // conditions must change together.
    QStringList barcodes, products;
    for (const TMapString& row : recordsPS) {
        const QString cb = TMANAGER_LIST::FIND_IN_LIST(row, CB).trimmed();
        if (!cb.isEmpty() || row.contains(SUGERIDA_XU))
            barcodes << cb;
        else
            products << TMANAGER_LIST::FIND_IN_LIST(row, PRODUCTO, true).trimmed();
    }
    // Both lookups share the key table, so the first result is already held in memory when the
    // second list replaces its keys.
    const QHash<QString, Package> byCB = packagesByCB(vconn, barcodes);
    const QHash<QString, QList<Package>> byProduct = activePackages(vconn, products);

    for (TMapString& row : recordsPS) {
        const double sugerida = TMANAGER_LIST::FIND_IN_LIST_TO_FLOAT(row, SUGERIDA, true);
        // Set before the package is looked for, so excluded barcodes and rows with no package keep
        // -1 as their ordered quantity.
        row.insert(PEDIDA, SIN_PAQUETE);
        const QString cb = TMANAGER_LIST::FIND_IN_LIST(row, CB).trimmed();
        if (isExcludedCB(cb))
            continue;
        std::optional<Package> package;
        if (!cb.isEmpty() || row.contains(SUGERIDA_XU)) {
            if (byCB.contains(cb))
                package = byCB.value(cb);
        } else {
            row.insert(CB, SIN_PAQUETE);
            const QString prod = TMANAGER_LIST::FIND_IN_LIST(row, PRODUCTO, true).trimmed();
            // Largest package first: for 30 suggested units and factors 48, 12 and 1, 48 is too
            // big and 12 is taken. A factor of 1 is accepted even when less than one unit is
            // suggested, so a product with a single-unit presentation still gets a package.
            for (const Package& p : byProduct.value(prod))
                if (!isExcludedCB(p.cb) && (p.factor == 1 || p.factor <= sugerida)) {
                    package = p;
                    break;
                }
        }
        if (!package)
            continue;
        // A factor of 0 gives 0 packages instead of a division by zero.
        const double x = package->factor == 0 ? 0 : sugerida / package->factor;
        row.insert(CB, package->cb);
        // The package's purchase price as read, not multiplied by the packages ordered.
        row.insert(IMPORTE, num(package->compra));
        row.insert(SUGERIDA_XU, num(x));
        // The exact quotient is kept beside the rounded one. In the default rounding mode halves
        // go to the even number: 30 units in packages of 12 are 2.5 and order 2, while 42 units
        // are 3.5 and order 4.
        row.insert(PEDIDA, num(std::nearbyint(x)));
    }
}

TListMapString TPED_SUG_BUSINESS::saveDetailPS(int nPedido, int ctrlIni, const TListMapString& recordsPS,
                                               TCON_DB& VCONN)
{
    TListMapString insertar, repetidos;
    for (const TMapString& row : recordsPS) {
        // Excluded rows are neither inserted nor reported as repeated. A row whose barcode is -1
        // is not excluded and goes on to be stored.
        if (isExcludedCB(TMANAGER_LIST::FIND_IN_LIST(row, CB)))
            continue;
        // Each lookup runs before the insert at the end, so a row is compared with the lines
        // stored before this call, not with other rows of recordsPS.
        const auto linea =
            TPEDIDO_SUG_DAO::getItemByIdprodFromPedidoSug(nPedido, TMANAGER_LIST::FIND_IN_LIST(row, PRODUCTO), VCONN);
        if (linea->isEmpty()) {
            insertar << row;
            continue;
        }
        // The name is looked up by the barcode of the line already in the order, not that of the
        // row offered. If no product has it, the entry is still returned, with an empty name.
        const auto unidad = TprodDao::GET_ONLY_PROD_BY_CB_TO_MAP(VCONN, linea->field("CB").asString().trimmed());
        repetidos << TMapString{{linea->field("MATERIAL").asString().trimmed(),
                                 unidad ? TMANAGER_LIST::FIND_IN_LIST(*unidad, "NOMBRE") : QString()}};
    }
    TPEDIDO_SUG_DAO::insertDetItemsPS(nPedido, ctrlIni, insertar, VCONN);
    return repetidos;
}
