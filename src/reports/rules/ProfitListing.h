#pragma once
#include <QDate>
#include <QString>
#include <optional>

class TCON_DB;
namespace db {
class Query;
}

// "COSTOS": the profit of every sold line of a range of days, its total, and "costos.txt".
class ProfitListing {
public:
    explicit ProfitListing(TCON_DB& conn) : conn_(conn) {}

    // Opens the lines on rows (read as they are shown) and gives the sum of their UTILIDAD.
    double search(const QDate& first, const QDate& last, db::Query& rows);
    // "costos.txt" in folder, replacing an older one: "Costos del " + the dates shown now, the
    // header and the lines of the last search. Before any search: "NO HAY DATOS PARA EXPORTAR,
    // PRESIONE BUSCAR", nothing written.
    void exportTo(const QString& folder, const QDate& shownFirst, const QDate& shownLast) const;

    static const QString kNoData;

private:
    TCON_DB& conn_;
    std::optional<std::pair<QDate, QDate>> searched_;
};
