#include "sales/rules/SaleLineDeletion.h"
#include "core/base/TCON_DB.h"
#include "sales/data/ExitFolioPricing.h"
#include "sales/data/TITEM_DET_DAO.h"
#include "sales/rules/SaleTillPermission.h"
#include <QStringList>

QList<int> SaleLineDeletion::pickedIds(Page shown, const QVariant& detailLine, const TMapString& groupedRow)
{
    QStringList ids;
    if (shown == Page::Detail && !detailLine.isNull())
        ids << detailLine.toString();
    else if (shown == Page::Grouped)
        ids = groupedRow.value(ExitFolioPricing::GROUP_LINES).split(',', Qt::SkipEmptyParts);
    QList<int> lines;
    for (const QString& id : ids) {
        bool number = false;
        const int line = id.trimmed().toInt(&number);
        if (number)
            lines << line;
    }
    return lines;
}

QList<ExitFolioLines::Line> SaleLineDeletion::picked(int cia, int folio, Page shown, const QVariant& detailLine,
                                                     const TMapString& groupedRow, TCON_DB& conn)
{
    return ExitFolioLines::linesWithIds(cia, folio, pickedIds(shown, detailLine, groupedRow), conn);
}

QString SaleLineDeletion::refused(int lines)
{
    if (lines <= 1)
        return SaleTillPermission::kDeleteRefused;
    return QString("SE NECESITAN %1 PERMISOS DE BORRADO, UNO POR PARTIDA ").arg(lines);
}

void SaleLineDeletion::remove(const QList<ExitFolioLines::Line>& lines, TCON_DB& conn)
{
    try {
        for (const ExitFolioLines::Line& line : lines) {
            ExitFolioLines::DEL_ITEM_SAL_ALMACEN(line, conn);
            TITEM_DET_BEAN text;
            text.VCIA = line.cia;
            text.VFOL_SAL_ALM = line.folio;
            text.VID_CAJA = line.fecha;
            TITEM_DET_DAO::DELETE_SAL_ALM(text, conn);
        }
        TCON_DB::COMMIT(&conn, false);
    } catch (...) {
        TCON_DB::ROLLBACK(&conn);
        throw;
    }
}
