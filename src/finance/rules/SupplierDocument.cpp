/*
 * Lists suppliers and their invoices, works out the line amounts of a supplier document, and
 * records that document against an invoice. The amounts travel as text: validate writes them into
 * the lines and record reads them back, so validate has to run before a save that carries product
 * lines. save converts the typed header values once, then passes record to
 * SupplierMovements::save, which owns the connection, the transaction and the retries.
 */
#include "finance/rules/SupplierDocument.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TCONVERS_.h"
#include "core/base/TIBQ_CONV.h"
#include "core/base/TUTILS_DB.h"
#include "finance/data/TCOMPRA_DAO.h"
#include "finance/rules/TCTAXCOB.h"
#include "inventory/data/TMOV_ALMDAO.h"

namespace {

constexpr int DOCUMENT = 3;
constexpr int CREDIT_PAYMENT_TYPE = 3;
constexpr int PAYMENT = 2;

QString unexpected(const std::exception& e) { return "ERROR INESPERADO : " + QString::fromUtf8(e.what()); }

}  // namespace

SupplierDocument::SupplierDocument(SupplierMovements::Connect connect, int cia) : connect_(std::move(connect)), cia_(cia)
{
}

TListMapString SupplierDocument::suppliers(TCON_DB& conn, int cia)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT CVE_PROV,NOMBRE FROM PROVEEDOR WHERE CVE_PROV<>'0' AND CIA=:VCIA ORDER BY NOMBRE");
    q.bind("VCIA", cia);
    q.open();
    return TIBQ_CONV::IBQTOLIST(q);
}

TListMapString SupplierDocument::invoices(TCON_DB& conn, int cia, bool paidToo, const QString& prov)
{
    // The days run from the due date to today: an invoice due five days ago gives 5, one due in
    // three days gives -3. The descending order therefore starts with the longest overdue.
    QString sql =
        "select d.IMPORTE,d.pagado,d.CVE_PROV,d.FOLIO,d.IMPORTE-d.pagado as saldo, d.FECHA,d.FECHA_VCTO,"
        "CAST(CURRENT_DATE - CAST(d.FECHA_VCTO AS DATE) AS INTEGER) as dias, d.status,D.FAC_ALM, prov.nombre "
        "from CARTERA_PROV d,proveedor prov where d.cia=:vcia and  d.CVE_PROV=prov.cve_prov and prov.cia=d.cia "
        "and d.status<>10 ";
    if (!paidToo)
        sql += " AND d.IMPORTE-d.PAGADO>0.01 ";
    if (!prov.isEmpty())
        sql += "AND d.CVE_PROV=:Vprov ";
    sql += " order by CURRENT_DATE - CAST(d.FECHA_VCTO AS DATE) desc";
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL(sql);
    q.bind("vcia", cia);
    // Bound under the same condition that added the marker to the text, so statement and values
    // stay in step.
    if (!prov.isEmpty())
        q.bind("Vprov", prov);
    q.open();
    return TIBQ_CONV::IBQTOLIST(q);
}

double SupplierDocument::validate(QList<Line>& lines)
{
    double total = 0;
    for (Line& line : lines) {
        // A quantity of 3 at 2.50 gives 7.5. The total adds the computed products, not the texts
        // written to the lines, so the formatting of a line does not affect it.
        const double amount =
            sysfmt::toFloatOrRaise(line.quantity.trimmed()) * sysfmt::toFloatOrRaise(line.price.trimmed());
        line.amount = TCONVERS_::FLOATTOSTR_(amount);
        total += amount;
    }
    return total;
}

void SupplierDocument::record(TCON_DB& conn, const Document& d, double amount, int number) const
{
    const QString folio = d.folio.trimmed();
    const QString prov = d.prov.trimmed();
    TCOMPRA_DAO::INS_PAGO_PROV(cia_, DOCUMENT, folio, CREDIT_PAYMENT_TYPE, 0, TUTILS_DB::SERVER_DATETIME(conn), QDate(),
                               QString(), amount, 0, PAYMENT, number, prov, d.concepto, conn);
    // Raises when the invoice does not exist, which also undoes the row inserted just before, as
    // both belong to the caller's transaction.
    SupplierMovements::addPaid(conn, cia_, prov, folio, amount);
    if (!d.products)
        return;
    // Each line passes its extended amount, not its unit price, together with the invoice and
    // material it applies to.
    for (const Line& line : d.lines)
        TMOVALM_BUS::UPDATE_PC_IN_MOVALM_X_NOTACREDITO_COMPRA(QString::number(number),
                                                              sysfmt::toFloatOrRaise(line.amount.trimmed()),
                                                              d.warehouse.trimmed(), folio, prov, line.material, conn);
}

void SupplierDocument::save(const Document& document)
{
    double amount = 0;
    int number = 0;
    // Conversion runs before a connection is opened, so it needs the prefix added here. The amount
    // check below stays outside this block and its message goes out unprefixed.
    try {
        amount = sysfmt::toFloatOrRaise(document.amount.trimmed());
        number = sysfmt::toIntOrRaise(document.number.trimmed());
    } catch (const std::exception& e) {
        throw AppError(unexpected(e));
    }
    TCTAXCOB::requireAmount(amount);
    SupplierMovements::save(connect_, [&](TCON_DB& conn) { record(conn, document, amount, number); });
}
