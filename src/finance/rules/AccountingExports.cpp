#include "finance/rules/AccountingExports.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TFile.h"
#include "finance/data/TPROVEEDOR_DAO.h"
#include "platform/db/Query.h"
#include "sales/data/SalesQueries.h"
#include "sales/data/TCOR_CAJADAO.h"
#include <memory>

namespace {
constexpr int ACTIVE = 0;
constexpr int BY_DATE = 2;  // "FECHA"

const QString kSalesGenerated = "REPORTE GENERADO ";
}  // namespace

int AccountingExports::brandOf(const QString& text)
{
    return text.trimmed().isEmpty() ? -1 : sysfmt::toIntOrRaise(text.trimmed());
}

QString AccountingExports::shortDate(const QDate& day) { return day.toString("dd/MM/yyyy"); }

QString AccountingExports::sales(TCON_DB& conn, const QDate& first, const QDate& last, const SalesOptions& o)
{
    const int brand = brandOf(o.brand);
    TMapString options;
    if (o.day)
        options.insert("VDAY", "1");
    if (o.month)
        options.insert("VMONTH", "1");
    if (o.year)
        options.insert("VYEAR", "1");
    options.insert("VDETALLE", o.detail ? "1" : "0");
    options.insert("VORDENAR", QString::number(o.order));
    const QString title = "VENTAS DE " + shortDate(first) + " AL " + shortDate(last);
    db::Query q;
    conn.SET_PROPERTIES(q);
    if (o.byTicket) {
        SalesQueries::GET_VENTAS_CONTA_WITH_DATA_FOLIO(q, first, last, options);
        TFile::EXPORT_FILE_GROUP("VENTAS.TXT", title, q, "FECHA_V");
        return kSalesGenerated;
    }
    const QList<SalesQueries::DateGroupDays> groups =
        o.order == BY_DATE ? SalesQueries::DATE_GROUP_DAYS(first, last, options) : QList<SalesQueries::DateGroupDays>();
    if (groups.isEmpty()) {
        SalesQueries::GET_VENTAS_CONTA(q, first, last, options, brand, -1);
        TFile::EXPORT_FILE_GROUP("VENTAS.TXT", title, q, "FECHA_V");
        return kSalesGenerated;
    }
    // Ordered by date group, the file is its groups one after another. Each is read on its own
    // with its text bound: the engine sorts one group's lines at a time, and not twice, as one
    // statement ordered by the text would.
    qsizetype next = 0;
    const auto readNext = [&] {
        if (next == groups.size())
            return false;
        SalesQueries::GET_VENTAS_CONTA_OF_GROUP(q, groups[next], options, brand, -1);
        ++next;
        return true;
    };
    readNext();
    TFile::EXPORT_FILE_GROUP("VENTAS.TXT", title, q, "FECHA_V", {}, readNext);
    return kSalesGenerated;
}

QString AccountingExports::purchases(TCON_DB& conn, const TMapString& settings, const QDate& first,
                                     const QDate& last, bool general)
{
    const QString title = "COMPRAS DEL " + shortDate(first) + " AL " + shortDate(last);
    if (general) {
        std::unique_ptr<db::Query> q;
        TPROVEEDOR_DAO::GET_COMPRAS_GRAL(q, first, last, ACTIVE, conn);
        TFile::EXPORT_FILE(settings, "COMPRAS_CONTA_GENERAL.TXT", title, *q);
    } else {
        const TListMapString rows = TPROVEEDOR_DAO(conn).GET_COMPRAS(first, last, ACTIVE);
        TPROVEEDOR_DAO::EXPORT_DATA("COMPRAS_CONTA_DETALLE.TXT", first, last, rows);
    }
    return "REPORTE TERMINADO";
}

QString AccountingExports::cashCut(TCON_DB& conn, const QDate& day, const QString& brand)
{
    const int vargen = brandOf(brand);
    TCOR_CAJADAO cut(conn);
    cut.GET_COR_CAJA_CONTA(day, vargen);
    TCOR_CAJADAO::EXPORT_CORTE_CAJA("CORTE_CAJA.TXT", "CORTE DEL " + shortDate(day) + " AL " + shortDate(day), cut);
    return "REPORTE GENERADO";
}
