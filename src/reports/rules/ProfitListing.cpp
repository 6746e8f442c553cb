/*
 * Searches the profit lines of a date range and writes them to a text file. search remembers its
 * range, and exportTo depends on it: it runs the query again for that range instead of reading the
 * caller's rows.
 */
#include "reports/rules/ProfitListing.h"
#include "core/base/TFile.h"
#include "platform/base/AppError.h"
#include "platform/db/Query.h"
#include "reports/data/TcostosDao.h"
#include <QDir>

const QString ProfitListing::kNoData = "NO HAY DATOS PARA EXPORTAR, PRESIONE BUSCAR";

double ProfitListing::search(const QDate& first, const QDate& last, db::Query& rows)
{
    TcostosDao::costosXFolioYCtrl(0, first, last, conn_, rows);
    // Stored once the lines have opened, so a query that raises leaves the previous range in
    // force.
    searched_ = {first, last};
    return TcostosDao::utilidadXFolioYCtrl(0, first, last, conn_);
}

void ProfitListing::exportTo(const QString& folder, const QDate& shownFirst, const QDate& shownLast) const
{
    if (!searched_)
        throw AppError(kNoData);
    // Must keep the order of the headings below, since values and headings are matched by position
    // alone.
    static const char* const fields[] = {"MATERIAL", "NOMBRE",      "CANTIDAD", "P_COMPRA", "TOTAL_COMPRA",
                                         "P_VENTA",  "TOTAL_VENTA", "UTXUNI",   "UTILIDAD", "FOLIO"};
    QStringList lines{"Costos del " + shownFirst.toString("dd/MM/yyyy") + " al " + shownLast.toString("dd/MM/yyyy"),
                      QStringList{"MATERIAL", "NOMBRE", "CANTIDAD", "P_COMPRA", "TOTAL COMPRA", "P VENTA",
                                  "TOTAL VENTA", "UT. X UNIDAD", "UTILIDAD", "FOLIO"}
                          .join('\t')};
    db::Query rows;
    // A separate query leaves the rows on screen where they are. The range is the searched one,
    // while the title above carries the dates passed in.
    TcostosDao::costosXFolioYCtrl(0, searched_->first, searched_->second, conn_, rows);
    for (; !rows.eof(); rows.next()) {
        QStringList values;
        for (const char* field : fields)
            values << rows.field(field).asString();
        lines << values.join('\t');
    }
    TFile::create_file2(QDir(folder).filePath("costos.txt"), lines);
}
