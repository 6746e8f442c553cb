/*
 * Reads supplier debts for three views: a summary with totals, a search with balances per
 * currency, and a period list. The search is the part with state: buscar_facturas() rebuilds the
 * option dictionary and the order letter, opens the rows from them and then sums balances from the
 * same dictionary. Callers can change that dictionary through params(), and the changes last until
 * the next search. The other queries take only their arguments and the company. File names and
 * grid colours are worked out without the database.
 */
#include "finance/rules/PayablesQuery.h"
#include "core/base/Rounding.h"
#include "core/base/TCON_DB.h"
#include "core/base/TFile.h"
#include "finance/data/TCTAXPAG.h"
#include "platform/db/Query.h"
#include <QSet>

namespace {

// Blue goes in the high byte, as Windows colour numbers expect: rgb(224, 244, 221) gives 0xDDF4E0.
constexpr int rgb(int r, int g, int b) { return (b << 16) | (g << 8) | r; }

QString dateText(const QDate& date) { return date.toString("dd/MM/yyyy"); }

// The payables of the summary: supplier invoices not partially captured, with their currency.
const QString SUMMARY_SOURCE = " FROM CARTERA_PROV d JOIN DEUDAS DE ON DE.CIA=d.CIA AND DE.ID_PROV=d.CVE_PROV "
                               "AND DE.FACTURA=d.FOLIO WHERE d.CIA=:VCIA AND d.TIPO_DOC=1 AND DE.STATUS<10 ";

}  // namespace

void PayablesQuery::openSummary(db::Query& rows)
{
    // The caller reuses the same query for each refresh, so it is closed before its statement is
    // replaced.
    rows.close();
    conn_.SET_PROPERTIES(rows);
    // Summed per supplier and currency before the names are joined, so the grouping sorts no names.
    rows.setSQL("SELECT T.IMPORTE, T.PAGADO, T.ID_PROV, T.SALDO, T.NUM_FAC, T.MONEDA, M.DESCRIPCION DESC_MONEDA, "
                "PROV.NOMBRE FROM (SELECT d.CVE_PROV ID_PROV, DE.MONEDA, SUM(d.IMPORTE) IMPORTE, SUM(d.PAGADO) PAGADO, "
                "SUM(d.IMPORTE) - SUM(d.PAGADO) SALDO, COUNT(*) NUM_FAC"
                + SUMMARY_SOURCE
                + "GROUP BY d.CVE_PROV, DE.MONEDA) T JOIN PROVEEDOR PROV ON PROV.CVE_PROV = T.ID_PROV AND PROV.CIA = "
                  ":VCIA LEFT JOIN MONEDA M ON M.ID_MONEDA = T.MONEDA ORDER BY PROV.NOMBRE, T.MONEDA");
    rows.bind("VCIA", cia_);
    rows.open();
}

QList<PayablesQuery::Totals> PayablesQuery::totals()
{
    db::Query q;
    conn_.SET_PROPERTIES(q);
    // The same source as the summary, grouped in two: currency 0 apart, and the rest under 1.
    // GROUP BY 1 and ORDER BY 1 refer to this first column, which puts pesos first.
    q.setSQL("SELECT IIF(DE.MONEDA = 0, 0, 1) DIVISA, SUM(d.IMPORTE) IMPORTE, SUM(d.PAGADO) PAGADO, "
             "SUM(d.IMPORTE) - SUM(d.PAGADO) SALDO"
             + SUMMARY_SOURCE + "GROUP BY 1 ORDER BY 1");
    q.bind("VCIA", cia_);
    q.open();
    QList<Totals> list;
    for (; !q.eof(); q.next())
        list << Totals{q.field("DIVISA").asInt() == 0 ? "MX $" : "DL $", q.field("IMPORTE").asDouble(),
                       q.field("PAGADO").asDouble(), q.field("SALDO").asDouble()};
    return list;
}

TListMapString PayablesQuery::suppliers()
{
    db::Query q;
    conn_.SET_PROPERTIES(q);
    q.setSQL("SELECT CVE_PROV,NOMBRE FROM PROVEEDOR WHERE CVE_PROV<>'0' AND CIA=:VCIA ORDER BY NOMBRE");
    q.bind("VCIA", cia_);
    q.open();
    TListMapString list;
    for (; !q.eof(); q.next())
        list << TMapString{{"CVE_PROV", q.field("CVE_PROV").asString()}, {"NOMBRE", q.field("NOMBRE").asString()}};
    return list;
}

PayablesQuery::Balances PayablesQuery::buscar_facturas(const Search& search, const QString& orderBy, db::Query& rows)
{
    order_ = orderBy;
    // Cleared first because the optional keys work by being present: a supplier or a date left
    // from an earlier search would go on filtering this one.
    params_.clear();
    params_.insert("VSTATUS", search.canceladas ? "5" : "0");
    // The paid flag counts only when no due state is chosen; under VENCIDAS or POR_VENCER it is
    // sent as "F" even if ticked.
    params_.insert("VPAGADAS", search.due == Due::TODAS && search.pagadas ? "T" : "F");
    if (!search.supplier.isEmpty())
        params_.insert("VPROV", search.supplier);
    if (search.range) {
        // The statement lists from the first day through the whole of the last one.
        params_.insert("VFECHAINI", dateText(search.range->first));
        params_.insert("VFECHAFIN", dateText(search.range->second));
    }
    if (search.due == Due::VENCIDAS)
        params_.insert("VVENCIDAS", "T");
    if (search.due == Due::POR_VENCER) {
        params_.insert("VPORVENCER", "T");
        // Days still to run are passed as a negative number, one beyond those typed: 7 becomes
        // "-8".
        params_.insert("VDIAS", QString::number(-(search.days + 1)));
    }
    params_.insert("VORDERBY", order_);
    params_.insert("VCIA", QString::number(cia_));
    TCTAXPAG::GET_ALL_FAC_BY_PARAMS(conn_, rows, params_);
    return balances();
}

// Works from the stored options, so it must run after they are filled.
PayablesQuery::Balances PayablesQuery::balances()
{
    db::Query q;
    TCTAXPAG::GET_SALDOS_BY_PARAMS(conn_, q, params_);
    return {q.field("MX").asDouble(), q.field("DL").asDouble()};
}

QString PayablesQuery::letterForTitle(const QString& field) const
{
    // Field names are compared in capitals, so the case the grid uses does not matter.
    const QString f = field.toUpper();
    if (f == "FACTURA")
        return "T";
    if (f == "DIAS")
        return "D";
    if (f == "FECHA_FAC")
        return "F";
    if (f == "FOLIO_ENTRADA")
        return "I";
    return order_;
}

void PayablesQuery::FIND_ABO(const QString& VDOC, const QString& VID_PROV, db::Query& rows)
{
    TCTAXPAG(conn_).GET_PAGOS(rows, VDOC, VID_PROV);
}

void PayablesQuery::facturas(Status status, const QDate& from, const QDate& to, const QString& text, db::Query& rows)
{
    TCTAXPAG::GET_ALL_FAC(conn_, rows, int(status), cia_, from, to, text);
}

void PayablesQuery::exportList(const TMapString& settings, db::Query& rows)
{
    TFile::EXPORT_FILE(settings, "COMPRAS.TXT", "TODAS LAS COMPRAS", rows);
}

// Names are compared in capitals because Windows treats names differing only in case as the same
// file. For invoices "A/1" of P7 and "a/1" of P9 the result is "FACTURA_COMPRA_A_1_.PDF" and then
// "FACTURA_COMPRA_a_1_P9.PDF".
QStringList PayablesQuery::purchaseFileNames(const QList<std::pair<QString, QString>>& invoices)
{
    auto safe = [](QString text) {
        // Control characters, those below 32, are replaced as well as the listed signs. Each
        // becomes one "_", so the length is kept.
        for (QChar& c : text)
            if (QStringLiteral("/\\:*?\"<>|").contains(c) || c.unicode() < 32)
                c = '_';
        return text;
    };
    QStringList names;
    QSet<QString> taken;
    for (const auto& [folio, supplier] : invoices) {
        const QString base = "FACTURA_COMPRA_" + safe(folio.trimmed()) + "_";
        QString name = base + ".PDF";
        if (taken.contains(name.toUpper()))
            name = base + safe(supplier.trimmed()) + ".PDF";
        taken.insert(name.toUpper());
        names << name;
    }
    return names;
}

int PayablesQuery::invoiceColour(double saldo, int dias)
{
    // Settled comes before the due date, so a paid invoice is never shown as overdue. Rounding to
    // one decimal makes a leftover of 0.04 count as paid, but 0.06 does not.
    if (roundHalfAwayFromZero(saldo, 1) == 0)
        return rgb(224, 244, 221);
    // Here dias runs from negative, before the due date, to positive, after it: -3 is not yet
    // close, -2 to 0 is about to fall due, and 1 is overdue.
    if (dias < -2)
        return rgb(224, 241, 239);
    if (dias <= 0)
        return rgb(243, 247, 179);
    return rgb(250, 134, 105);
}

int PayablesQuery::periodColour(const QString& field, int status, int statusFisico)
{
    // This column shows the physical state alone and returns before the invoice's status is looked
    // at.
    if (field.compare("VALOR_1", Qt::CaseInsensitive) == 0)
        return statusFisico == 2 ? rgb(224, 255, 224) : rgb(0, 255, 255);
    if (status == 0)
        return rgb(224, 244, 221);
    if (status == 10)
        return rgb(250, 134, 105);
    return -1;
}
