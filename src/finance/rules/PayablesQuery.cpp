#include "finance/rules/PayablesQuery.h"
#include "core/base/Rounding.h"
#include "core/base/TCON_DB.h"
#include "core/base/TFile.h"
#include "finance/data/TCTAXPAG.h"
#include "platform/db/Query.h"
#include <QSet>

namespace {

constexpr int rgb(int r, int g, int b) { return (b << 16) | (g << 8) | r; }

QString dateText(const QDate& date) { return date.toString("dd/MM/yyyy"); }

}  // namespace

void PayablesQuery::openSummary(db::Query& rows)
{
    rows.close();
    conn_.SET_PROPERTIES(rows);
    // Summed per supplier before the names are joined, so the grouping sorts no names.
    rows.setSQL("SELECT T.IMPORTE, T.PAGADO, T.ID_PROV, T.SALDO, T.NUM_FAC, PROV.NOMBRE FROM (SELECT d.ID_PROV, "
                "SUM(d.TOTAL) IMPORTE, SUM(d.PAGADO) PAGADO, SUM(d.TOTAL) - SUM(d.PAGADO) SALDO, COUNT(*) NUM_FAC "
                "FROM DEUDAS d WHERE d.CIA = :VCIA AND d.STATUS < 10 GROUP BY d.ID_PROV) T "
                "JOIN PROVEEDOR PROV ON PROV.CVE_PROV = T.ID_PROV AND PROV.CIA = :VCIA ORDER BY PROV.NOMBRE");
    rows.bind("VCIA", cia_);
    rows.open();
}

PayablesQuery::Totals PayablesQuery::nationalTotals()
{
    db::Query q;
    conn_.SET_PROPERTIES(q);
    q.setSQL("select SUM(d.total)as importe,SUM(d.pagado) as pagado,SUM(d.total)-SUM(d.pagado) as saldo,D.MONEDA    "
             "from deudas d where d.cia=:vcia and d.status<10 GROUP BY D.MONEDA  ");
    q.bind("vcia", cia_);
    q.open();
    for (; !q.eof(); q.next())
        if (q.field("MONEDA").asInt() == 0)
            return {q.field("IMPORTE").asDouble(), q.field("PAGADO").asDouble(), q.field("SALDO").asDouble()};
    return {};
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
    params_.clear();
    params_.insert("VSTATUS", search.canceladas ? "5" : "0");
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
        params_.insert("VDIAS", QString::number(-(search.days + 1)));
    }
    params_.insert("VORDERBY", order_);
    params_.insert("VCIA", QString::number(cia_));
    TCTAXPAG::GET_ALL_FAC_BY_PARAMS(conn_, rows, params_);
    return balances();
}

PayablesQuery::Balances PayablesQuery::balances()
{
    db::Query q;
    TCTAXPAG::GET_SALDOS_BY_PARAMS(conn_, q, params_);
    return {q.field("MX").asDouble(), q.field("DL").asDouble()};
}

QString PayablesQuery::letterForTitle(const QString& field) const
{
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

QString PayablesQuery::exportList(const TMapString& settings, db::Query& rows)
{
    return TFile::EXPORT_FILE(settings, "COMPRAS.TXT", "TODAS LAS COMPRAS", rows);
}

QStringList PayablesQuery::purchaseFileNames(const QList<std::pair<QString, QString>>& invoices)
{
    auto safe = [](QString text) {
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
    if (roundHalfAwayFromZero(saldo, 1) == 0)
        return rgb(224, 244, 221);
    if (dias < -2)
        return rgb(224, 241, 239);
    if (dias <= 0)
        return rgb(243, 247, 179);
    return rgb(250, 134, 105);
}

int PayablesQuery::periodColour(const QString& field, int status, int statusFisico)
{
    if (field.compare("VALOR_1", Qt::CaseInsensitive) == 0)
        return statusFisico == 2 ? rgb(224, 255, 224) : rgb(0, 255, 255);
    if (status == 0)
        return rgb(224, 244, 221);
    if (status == 10)
        return rgb(250, 134, 105);
    return -1;
}
