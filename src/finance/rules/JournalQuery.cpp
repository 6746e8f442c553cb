/*
 * Turns one filter into the text dictionary behind everything here: the statements for the rows
 * and for their total, and the printouts, which get the same keys plus a title, a subtitle and the
 * journal's kind. The caller owns the rows query: search() opens it on the connection, and
 * exportRows() hands that same query to the file writer.
 */
#include "finance/rules/JournalQuery.h"
#include "core/base/TFile.h"
#include "finance/data/tPolGral.h"
#include "platform/db/Query.h"

namespace {
QString dateText(const QDate& date) { return date.toString("dd/MM/yyyy"); }
}  // namespace

TMapString JournalQuery::filterOf(const Filter& filter)
{
    return {{"FECHAINI", dateText(filter.first)},
            {"FECHAFIN", dateText(filter.last)},
            {"TIPO_SUBCTA", QString::number(filter.subClass)},
            {"ID_CTA", filter.account},
            {"ID_SUBCTA", filter.subAccount}};
}

QString JournalQuery::titleWord() const { return kind_ == GASTOS_EGRESOS ? "EGRESOS " : "INGRESOS "; }

QString JournalQuery::subtitle(const Filter& filter) const
{
    return titleWord() + "DEL" + dateText(filter.first) + " AL " + dateText(filter.last);
}

double JournalQuery::search(const Filter& filter, db::Query& rows)
{
    tPolGral entries;
    const TMapString params = filterOf(filter);
    // Both calls take the same dictionary and kind, so the total is asked for under the filter
    // that produced the rows.
    entries.GET_DATOS(kind_, ORDER_POLIZA, params, rows, conn_);
    return entries.GET_SUM_DATOS(kind_, params, conn_);
}

void JournalQuery::exportRows(const TMapString& settings, const Filter& filter, db::Query& rows) const
{
    TFile::EXPORT_FILE(settings, titleWord(), subtitle(filter), rows);
}

TMapString JournalQuery::reportParams(const Filter& filter) const
{
    TMapString params = filterOf(filter);
    params.insert("VTIT", titleWord());
    params.insert("VSUBTIT", subtitle(filter));
    params.insert("TIPO_GASTOS", QString::number(kind_));
    return params;
}
