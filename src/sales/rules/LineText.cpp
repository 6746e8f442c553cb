/*
 * Loads, saves or deletes the text of one exit-folio line through TITEM_DET_DAO.
 */
#include "sales/rules/LineText.h"
#include "sales/data/TITEM_DET_DAO.h"

std::optional<QString> LineText::load(const TITEM_DET_BEAN& line, TCON_DB& conn)
{
    const TListMapString rows = TITEM_DET_DAO::SELECT_ITEM_DET_FROM_SAL_ALM(line, conn);
    if (rows.size() != 1)
        return std::nullopt;
    return rows.first().value("DESC_DET");
}

void LineText::save(TITEM_DET_BEAN& line, const QString& text, bool stored, TCON_DB& conn)
{
    // Cuts trailing characters up to code 32, so tabs and line breaks go as well as spaces, while
    // leading blanks stay. A text of blanks alone ends up empty and deletes the row.
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).unicode() <= 32)
        --end;
    line.VDESC_ITEM = text.left(end);
    if (line.VDESC_ITEM.isEmpty())
        TITEM_DET_DAO::DELETE_SAL_ALM(line, conn);
    else if (stored)
        TITEM_DET_DAO::UPDATE_SAL_ALM(line, conn);
    else
        TITEM_DET_DAO::INSERT(line, conn);
}
