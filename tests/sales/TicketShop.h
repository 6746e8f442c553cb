/*
 * Writes opening stock and finished tickets straight into the tables, without running the sale
 * code, and reads the resulting stock back. Call prepare once before any ticket, since tickets use
 * its products, customers and opening layers. Both build their stock movements with movement,
 * which hands the ledger entry to the inventory code and returns a matching layer record; they
 * collect those records and finish in post, which commits and then has the layers worked out.
 * Afterwards ways gives the figures that the inventory tables hold for a product.
 */
#pragma once
// A shop whose tickets were sold from stock: the catalog, ten units of each product in both
// warehouses with their cost layers, and tickets whose exits took their layers under the
// ticket's exit folio, as a sale leaves them. Every helper works on a connection of its own and
// commits, so they serve an embedded company and one on the test server alike.
#include "core/base/TCON_DB.h"
#include "inventory/data/TMOV_DIRECTOS.h"
#include "inventory/records/MovementCodes.h"
#include "inventory/rules/TINV_PEPS.h"
#include "platform/base/AppError.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include <QDateTime>
#include <QList>

namespace shop {

// The default time of a ticket. prepare dates the opening stock one day earlier, so the layers are
// older than the exits that use them.
inline const QDateTime kSold{QDate(2024, 5, 10), QTime(10, 0)};
inline const QStringList kProducts{"ARROZ", "AGUA", "FRIJOL"};
constexpr double kOpening = 10;

// One ticket line, with money per unit: totalmiva includes tax and precio does not. descUni is a
// discount with tax included, because ticket adds it to totalmiva before taking the tax out.
struct Line {
    QString product;
    double quantity, totalmiva, precio, iva, porcIva;
    double porcDesc = 0, descUni = 0;
};

// Ticket 7 leaves under exit folio 5007. The offset keeps the two numbers different, so code that
// uses one in place of the other finds nothing.
inline int exitFolio(int folio) { return 5000 + folio; }

// Posts the movements to the ledger and, after the commit, their layers.
inline void post(const QString& db, TCON_DB& conn, const TLIST_INV_PEPS& layers)
{
    // Neither prepare nor ticket commits by itself; this does it for all their rows. It has to
    // come before the layers because TINV_PEPS is given the database path and not conn, so it
    // could not see uncommitted movements.
    TCON_DB::COMMIT(&conn, true);
    TINV_PEPS peps(db, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    // A non-empty answer means failure. The throw comes after the commit, so the documents and
    // movements stay in the database.
    if (!peps.EXEC_INVPEPS(layers).isEmpty())
        throw AppError("no se guardaron las capas");
}

// Describes one movement twice with the same values: for the ledger, through conn, and as the
// layer record it returns. The caller must pass that record to post, or the ledger would change
// without its layers.
inline TOBJ_INV_PEPS movement(TCON_DB& conn, const QString& alm, const QString& product, int code, double quantity,
                              const QString& vale, int ctrl, int folio, const QDateTime& when)
{
    TMOV_DIRECTOS mov;
    mov.VCIA = 1;
    mov.VALMACEN = mov.VALM_MOV = alm;
    mov.VMAT = product;
    mov.VFECHA = when;
    mov.VSTATUS = static_cast<qint16>(code);
    mov.VCANTIDAD = quantity;
    mov.VFAC_CONV = 1;
    // Only entries carry a cost, at 50 a unit: the opening 10 units cost 500. Exits pass 0.
    mov.VP_COMPRA = code < 20 ? quantity * 50 : 0;
    mov.VVALE = vale;
    mov.VORDEN = folio;
    mov.VCTRL = static_cast<qint16>(ctrl);
    mov.INS_ALMACEN(conn.DB_.get(), conn.DBT_.get());
    TOBJ_INV_PEPS row;
    row.FECHA = when;
    row.VCIA = 1;
    row.PK_ALMACEN = row.PK_ALM_MOV = alm;
    row.PK_MATERIAL = product;
    row.C_TIPO_MOV = code;
    row.PK_VALE = vale;
    row.C_CAN = quantity;
    row.FAC_CONV = 1;
    row.P_COMPRA = mov.VP_COMPRA;
    row.C_VCO = row.C_VCD = "0";
    row.VCTRL_IN = ctrl;
    // Exits also name the ticket that caused them. Type 2 and series 0 must equal what ticket
    // writes in VENTA.
    if (code > 20) {
        row.DOC_TIPO = 2;
        row.DOC_SERIE = "0";
        row.DOC_FOLIO = folio;
    }
    return row;
}

// Adds the catalogs and the opening stock. ALM2 is the only warehouse inserted; ALM1, which the
// stock and the default ticket use, is expected to be in the database.
inline void prepare(const QString& db)
{
    TCON_DB conn(db, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    const auto exec = [&](const QString& sql, const QVariantMap& p = {}) { execSql(conn, sql, p); };
    exec("INSERT INTO ALMACEN (CIA, CLAVE, DESCRIPCION, UBICACION, TIPO, ID_KEY) "
         "VALUES (1, 'ALM2', 'BODEGA NORTE', 1, 'T', '2')");
    exec("INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE) VALUES (1, 1, 'PUBLICO EN GENERAL')");
    exec("INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE) VALUES (1, 2, 'ABARROTES LUNA')");
    exec("INSERT INTO TIPO_PAGOS (ID_TIPO_PAGO, DESC_TIPO_PAGO, ORDERBY) VALUES (0, 'EFECTIVO', 1)");
    exec("INSERT INTO UNIDAD (CVE_UNIDAD, DESCRIPCION) VALUES (1, 'PIEZA')");
    exec("INSERT INTO FOLIOS_FAC_SERIES (ID_SERIE, NOM_SERIE) VALUES (15, 'DEV')");
    for (const QString& product : kProducts) {
        // AGUA is the untaxed product and the others carry 16 percent. ticket does not look this
        // up, so the lines given to it must bring the right iva and porcIva themselves.
        const bool taxed = product != "AGUA";
        exec("INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD, IVA, PORC_IVA, IEPS, PORC_IEPS, "
             "STATUS) VALUES (1, :K, :K, :K, 1, 1, :I, :PI, '0', 0, 1)",
             {{"K", product}, {"I", taxed ? "1" : "0"}, {"PI", taxed ? 16 : 0}});
    }
    TLIST_INV_PEPS layers;
    // Two warehouses by three products make six entries, all under the voucher INICIAL.
    for (const QString& alm : QStringList{"ALM1", "ALM2"})
        for (const QString& product : kProducts)
            layers << movement(conn, alm, product, MovCode::ENTRADA_DIRECTA, kOpening, "INICIAL", 0, 0,
                               kSold.addDays(-1));
    post(db, conn, layers);
}

// A ticket sold in cash (formaPago 0, paid in full) or on credit (1, nothing paid).
inline void ticket(const QString& db, int folio, int formaPago, const QList<Line>& lines, const QString& alm = "ALM1",
                   const QDateTime& when = kSold, const QString& pv = "CAJA1")
{
    TCON_DB conn(db, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    double total = 0, subtotal = 0, iva = 0;
    // Two units with totalmiva 116, precio 100 and iva 16 add 232 to the total, 200 to the
    // subtotal and 32 to the tax.
    for (const Line& l : lines) {
        total += l.quantity * l.totalmiva;
        subtotal += l.quantity * l.precio;
        iva += l.quantity * l.iva;
    }
    // formaPago decides customer, paid amount and description together: 0 gives customer 1 and the
    // full total, any other value gives customer 2 and nothing paid.
    const QVariantMap p{{"F", folio},
                        {"T", total},
                        {"S", subtotal},
                        {"I", iva},
                        {"D", when},
                        {"A", alm},
                        {"PV", pv},
                        {"FP", formaPago},
                        {"FS", exitFolio(folio)},
                        {"C", formaPago == 0 ? 1 : 2},
                        {"PG", formaPago == 0 ? total : 0.0},
                        {"DTP", formaPago == 0 ? "EFECTIVO" : "CREDITO"}};
    // The values a statement names.
    const auto only = [&p](const QStringList& keys) {
        // Each statement gets just the parameters it has placeholders for, though all of them
        // share one map.
        QVariantMap subset;
        for (const QString& key : keys)
            subset.insert(key, p.value(key));
        return subset;
    };
    execSql(conn,
            "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, TOTAL, SUBTOTAL, IVA, FECHA, CLIENTE, STATUS, ORIGEN, "
            "FAC_ALM, PUNTO_VENTA, FORMA_PAGO, DESC_TIPO_PAGO, TIPO_FAC, FOLIO_SAL) VALUES (1, 2, '0', :F, :T, :S, "
            ":I, :D, :C, 0, 'N', :A, :PV, :FP, :DTP, 0, :FS)",
            only({"F", "T", "S", "I", "D", "C", "A", "PV", "FP", "DTP", "FS"}));
    execSql(conn,
            "INSERT INTO CARTERA (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, CLIENTE, FECHA, IMPORTE, PAGADO, ORIGEN, "
            "TIPO_PAGO, STATUS) VALUES (1, 2, '0', :F, :A, :C, :D, :T, :PG, 'N', :FP, 0)",
            only({"F", "A", "C", "D", "T", "PG", "FP"}));
    // The first arg fills %1, the payment type, and the second fills %2, the movement type. A cash
    // ticket gets two rows for the full total, (-3, 1) and (0, 2); a credit ticket gets only (-1,
    // 1).
    const QString payment = "INSERT INTO PAGOS (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, TIPO_PAGO, ID_BANCO, FECHA, "
                            "FECHA_COB, IMPORTE, TIPO_MOV, PUNTO_VENTA) VALUES (1, 2, '0', :F, :A, %1, 0, :D, :D, "
                            ":T, %2, :PV)";
    const QVariantMap paid = only({"F", "A", "D", "T", "PV"});
    execSql(conn, payment.arg(formaPago == 0 ? -3 : -1).arg(1), paid);
    if (formaPago == 0)
        execSql(conn, payment.arg(0).arg(2), paid);
    TLIST_INV_PEPS layers;
    for (int i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        // PSD is the unit price without tax before the discount. With totalmiva 104.40, descUni
        // 11.60 and 16 percent it is 116 / 1.16 = 100; without a discount it is simply precio.
        execSql(conn,
                "INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, NOMBRE, CANTIDAD, PRECIO, IVA, "
                "IEPS, PORC_IVA, PORC_IEPS, TOTALMIVA, PU_SD, FAC_ALM, CVE_UNIDAD, CB, FACTOR_CONV, PORC_DESC_UNI, "
                "IMPORTE_DESC_UNI, DESC_UNIDAD) VALUES (1, 2, '0', :F, :CT, :P, :P, :Q, :PR, :I, 0, :PI, 0, :TM, "
                ":PSD, :A, 1, :P, 1, :PD, :DU, 'PIEZA')",
                {{"F", folio},
                 {"CT", i + 1},
                 {"P", l.product},
                 {"Q", l.quantity},
                 {"PR", l.precio},
                 {"I", l.iva},
                 {"PI", l.porcIva},
                 {"TM", l.totalmiva},
                 {"A", alm},
                 {"PD", l.porcDesc},
                 {"DU", l.descUni},
                 {"PSD", l.descUni > 0 ? (l.totalmiva + l.descUni) / (1 + l.porcIva / 100) : l.precio}});
        // The voucher is the exit folio as text, the same number as VENTA.FOLIO_SAL, and i + 1
        // repeats the line's CTRL, so each exit can be traced to its line.
        layers << movement(conn, alm, l.product, MovCode::SALIDA_VENTA, l.quantity, QString::number(exitFolio(folio)),
                           i + 1, folio, when);
    }
    post(db, conn, layers);
}

// A product's units in a warehouse three ways: the stock row, the ledger and the open layers.
struct Ways {
    double stock, ledger, layers;
};
// After a ticket for 2 of the opening 10 units, each figure should be 8. The ledger sum adds codes
// below 20 and subtracts the rest, in step with how movement splits entries from exits.
inline Ways ways(const QString& db, const QString& product, const QString& alm = "ALM1")
{
    const QVariantMap p{{"P", product}, {"A", alm}};
    return {readCommitted(db, "SELECT FINAL FROM EXISTENCIA WHERE ALMACEN=:A AND MATERIAL=:P", p).toDouble(),
            readCommitted(db,
                          "SELECT SUM(IIF(STATUS<20,CANTIDAD,-CANTIDAD)) FROM MOVALM WHERE ALMACEN=:A "
                          "AND MATERIAL=:P",
                          p)
                .toDouble(),
            readCommitted(db,
                          "SELECT SUM(CANTIDAD_ENT-CANTIDAD_SAL) FROM DET_INV_PEPS WHERE ALMACEN=:A "
                          "AND PRODUCTO=:P",
                          p)
                .toDouble()};
}

}  // namespace shop
