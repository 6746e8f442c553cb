/*
 * Builds the company that invoice cancellation is tried on, and measures it afterwards. prepare()
 * writes and commits the documents, payments, stock movements and cost layers of both invoices;
 * cancellation() then gives the object under test for the same database name, and number() and
 * ways() read the outcome. The writing helpers take an open connection and never commit, so the
 * caller decides when their rows become visible to others.
 */
#pragma once
#include "core/base/TCON_DB.h"
#include "finance/rules/InvoiceCancellation.h"
#include "inventory/data/TMOV_DIRECTOS.h"
#include "inventory/records/MovementCodes.h"
#include "inventory/rules/TINV_PEPS.h"
#include "platform/base/AppError.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include <QDateTime>

// Invoices to cancel on a company database named by `name` (a file, or a server's remote name):
// A-125 made from three tickets and B-7, a direct invoice whose exit took 24 of P1 (a layer of 30
// at 10.00) and 3 of P2 (a layer of 10 at 4.00).
namespace cancel_fixture {

// Neither constant nor copied anywhere: they are read whenever a connection is opened, so a caller
// can set other credentials before prepare().
inline QString USER = TestDb::USER_LINE;
inline QString PASSWORD = TestDb::PASSWORD_LINE;

inline void exec(TCON_DB& conn, const QString& sql, const QVariantMap& params = {}) { execSql(conn, sql, params); }

// First column of the first row, or 0 when there is no row, so a result of 0 does not prove that a
// row exists.
inline double number(TCON_DB& conn, const QString& sql, const QVariantMap& params = {})
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bind(it.key(), it.value());
    q.open();
    return q.eof() ? 0 : q.field(0).asDouble();
}

// Enters one movement in ALM1, dated yesterday, on the handles of `conn`, so it belongs to the
// caller's transaction. The quantity is positive both ways; the code tells an entry from an exit.
inline void move(TCON_DB& conn, const QString& product, int code, double quantity, const QString& vale)
{
    TMOV_DIRECTOS mov;
    mov.VCIA = 1;
    mov.VALMACEN = mov.VALM_MOV = "ALM1";
    mov.VMAT = product;
    mov.VFECHA = QDateTime::currentDateTime().addDays(-1);
    mov.VSTATUS = qint16(code);
    mov.VCANTIDAD = quantity;
    mov.VFAC_CONV = 1;
    mov.VVALE = vale;
    mov.VOBSERV = "PRUEBA";
    mov.VCAM_OR = mov.VCAM_DEST = "0";
    mov.INS_ALMACEN(conn.DB_.get(), conn.DBT_.get());
}

// Describes for TINV_PEPS the same kind of movement that move() writes. `amount` is for the whole
// quantity, not for a unit: 30 pieces with 300 make a layer at 10.00.
inline TOBJ_INV_PEPS layer(const QString& product, int code, double quantity, double amount)
{
    TOBJ_INV_PEPS row;
    row.FECHA = QDateTime::currentDateTime().addDays(-1);
    row.VCIA = 1;
    row.PK_ALMACEN = row.PK_ALM_MOV = "ALM1";
    row.PK_MATERIAL = product;
    row.C_TIPO_MOV = code;
    row.PK_VALE = "7";
    row.C_CAN = quantity;
    row.FAC_CONV = 1;
    row.C_VCO = row.C_VCD = "0";
    row.P_COMPRA = amount;
    // Exits name the invoice they belong to, B-7; entries carry no document.
    if (code > 20) {
        row.DOC_TIPO = 1;
        row.DOC_SERIE = "B";
        row.DOC_FOLIO = 7;
    }
    return row;
}

// A sale document with its receivable (ORIGEN, TIPO_FAC) in ALM1 or the warehouse given.
inline void document(TCON_DB& conn, int kind, const QString& serie, int folio, double importe, const QString& origen,
                     int tipoFac = 0, const QString& alm = "ALM1")
{
    // Both rows get the same key, amount and origin, so the sale and its receivable match.
    exec(conn,
         "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, TOTAL, FECHA, CLIENTE, STATUS, FAC_ALM, ORIGEN, TIPO_FAC) "
         "VALUES (1, :K, :S, :F, :I, CURRENT_TIMESTAMP, 8, 0, :A, :O, :T)",
         {{"K", kind}, {"S", serie}, {"F", folio}, {"I", importe}, {"A", alm}, {"O", origen}, {"T", tipoFac}});
    // Due three days ago, and with 50 paid whatever the amount; for A-125 that equals its two
    // payments.
    exec(conn,
         "INSERT INTO CARTERA (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, CLIENTE, FECHA, FECHA_VCTO, IMPORTE, PAGADO, "
         "ORIGEN, TIPO_PAGO, TIPO_FAC, STATUS, HABILI) VALUES (1, :K, :S, :F, :A, 8, CURRENT_TIMESTAMP, "
         "DATEADD(-3 DAY TO CURRENT_TIMESTAMP), :I, 50, :O, 1, :T, 0, 1)",
         {{"K", kind}, {"S", serie}, {"F", folio}, {"I", importe}, {"A", alm}, {"O", origen}, {"T", tipoFac}});
}

// A null `corte` leaves the payment outside any cut.
inline void payment(TCON_DB& conn, const QString& serie, int folio, double importe, const QVariant& corte)
{
    exec(conn,
         "INSERT INTO PAGOS (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, TIPO_MOV, IMPORTE, FECHA, FECHA_COB, TIPO_PAGO, "
         "N_CORTE) VALUES (1, 1, :S, :F, 'ALM1', 2, :I, CURRENT_TIMESTAMP, CURRENT_DATE, 0, :C)",
         {{"S", serie}, {"F", folio}, {"I", importe}, {"C", corte}});
}

// The company with both invoices, committed.
inline void prepare(const QString& name)
{
    TCON_DB conn(name, USER, PASSWORD);
    // Updates the row if the key is already there, so a database that holds this warehouse is
    // accepted too.
    exec(conn, "UPDATE OR INSERT INTO ALMACEN (CIA, CLAVE, DESCRIPCION, UBICACION) VALUES (1, 'ALM2', 'NORTE', 0) "
               "MATCHING (CIA, CLAVE)");
    exec(conn, "UPDATE OR INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE) VALUES (1, 8, 'ABARROTES LUNA') "
               "MATCHING (CIA, CLAVE)");
    // A-125 for tickets 501 and 502 of ALM1 and 601 of ALM2, paid once in cut 12 and once in none.
    document(conn, 1, "A", 125, 300, "T");
    // Three tickets of 100 add up to the invoice's 300. Each one points to A-125, and its own
    // receivable gets HABILI 0, which leaves the invoice's as the active one.
    for (const auto& [folio, alm] : {std::pair{501, "ALM1"}, std::pair{502, "ALM1"}, std::pair{601, "ALM2"}}) {
        document(conn, 2, "T", folio, 100, "N", 0, alm);
        exec(conn, "UPDATE VENTA SET FACTURA=125, FACTURA_SERIE='A' WHERE TIPO_DOC=2 AND FOLIO=:F", {{"F", folio}});
        exec(conn, "UPDATE CARTERA SET FACTURA=125, HABILI=0 WHERE TIPO_DOC=2 AND FOLIO=:F", {{"F", folio}});
    }
    // 30 + 20 gives the 50 that document() noted as paid.
    payment(conn, "A", 125, 30, 12);
    payment(conn, "A", 125, 20, QVariant());

    // B-7: 2 boxes of 12 of P1 and 3 of P2.
    document(conn, 1, "B", 7, 500, "N");
    // Two boxes at a factor of 12 are 24 pieces, the quantity that leaves stock below.
    exec(conn, "INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, CANTIDAD, N_CAJAS, FAC_ALM, "
               "CVE_UNIDAD, FACTOR_CONV) VALUES (1, 1, 'B', 7, 1, 'P1', 2, 2, 'ALM1', 2, 12)");
    exec(conn, "INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, CANTIDAD, N_CAJAS, FAC_ALM, "
               "CVE_UNIDAD, FACTOR_CONV) VALUES (1, 1, 'B', 7, 2, 'P2', 3, 0, 'ALM1', 1, 1)");
    // Entries go in before the exits that draw on them: P1 is left with 30 - 24 = 6 and P2 with 10
    // - 3 = 7.
    move(conn, "P1", MovCode::ENTRADA_DIRECTA, 30, "INICIAL");
    move(conn, "P2", MovCode::ENTRADA_DIRECTA, 10, "INICIAL");
    move(conn, "P1", MovCode::SALIDA_VENTA, 24, "7");
    move(conn, "P2", MovCode::SALIDA_VENTA, 3, "7");
    TCON_DB::COMMIT(&conn, false);
    TINV_PEPS peps(&conn);
    // The layers repeat the four movements in the same order, so each exit finds a layer to
    // consume. The result is an error text, empty on success.
    const QString failure = peps.EXEC_INVPEPS(
        {layer("P1", MovCode::ENTRADA_DIRECTA, 30, 300), layer("P2", MovCode::ENTRADA_DIRECTA, 10, 40),
         layer("P1", MovCode::SALIDA_VENTA, 24, 0), layer("P2", MovCode::SALIDA_VENTA, 3, 0)});
    // Throws, so that no test goes on with movements that lack their layers.
    if (!failure.isEmpty())
        throw AppError(failure);
}

inline InvoiceCancellation cancellation(const QString& name)
{
    // The lambda holds its own copy of the name and opens a new connection at each call, so the
    // object returned doesn't depend on the caller's variables.
    return InvoiceCancellation([name] { return std::make_unique<TCON_DB>(name, USER, PASSWORD); },
                               InvoiceCancellation::Session{1, "ALM1", 1});
}

// These keys must stay in step with the documents prepare() writes.
inline const InvoiceCancellation::Invoice A125{"A", 125, "ALM1", 0};
inline const InvoiceCancellation::Invoice B7{"B", 7, "ALM1", 0};

// Stock, ledger and open layers of a product in ALM1.
struct Ways {
    // Three separate records of one quantity. A cancellation that returns goods has to move all of
    // them alike: for P1, by prepare()'s figures, from 6 back to 30.
    double stock, ledger, layers;
};
// The ledger has no signed quantities, so codes under 20 add and the others subtract; the layers
// give what came in less what went out.
inline Ways ways(TCON_DB& conn, const QString& product)
{
    const QVariantMap p{{"P", product}};
    return {number(conn, "SELECT FINAL FROM EXISTENCIA WHERE CIA=1 AND ALMACEN='ALM1' AND MATERIAL=:P", p),
            number(conn,
                   "SELECT SUM(IIF(STATUS<20,CANTIDAD,-CANTIDAD)) FROM MOVALM WHERE ALMACEN='ALM1' "
                   "AND MATERIAL=:P",
                   p),
            number(conn,
                   "SELECT SUM(CANTIDAD_ENT-CANTIDAD_SAL) FROM DET_INV_PEPS WHERE ALMACEN='ALM1' "
                   "AND PRODUCTO=:P",
                   p)};
}

}  // namespace cancel_fixture
