/*
 * Holds a credit note's lines to the one document the note credits. creditedBy reads that document
 * from the CFDIs related to the exit folio, and requireLinesOf takes the result and checks two
 * sources in turn: the lines in memory, then the pending SAL_PROD rows. A mismatch in either ends
 * in refuse, which raises an AppError, so a plain return means that neither source held one. The
 * database is only read.
 */
#include "sales/rules/CreditNoteLines.h"
#include "cfdi/data/TCFDI_RELDAO.h"
#include "core/base/TCON_DB.h"
#include "finance/rules/CreditNoteRoom.h"
#include "platform/base/AppError.h"
#include "platform/db/Query.h"

namespace creditnote {

namespace {

// Compares type, series and folio, the series without its surrounding blanks; which line of the
// document it was does not matter here.
bool isOf(const TVENTADETAILBEAN::DocLine& line, const Credited& document)
{
    return line.tipoDoc == document.tipoDoc && line.serie.trimmed() == document.serie.trimmed()
           && line.folio == document.folio;
}

[[noreturn]] void refuse(const TVENTADETAILBEAN& line, const TVENTADETAILBEAN::DocLine& from,
                         const std::optional<Credited>& credited)
{
    // A line without a positive VFILA is named by its Vctrl instead.
    const QString row = QString::number(line.VFILA > 0 ? line.VFILA : line.Vctrl);
    const QString name = line.VDESC_PROD.trimmed().isEmpty() ? line.vproducto.trimmed() : line.VDESC_PROD.trimmed();
    const QString source = CreditNoteRoom::nameOf(from.tipoDoc, from.serie, from.folio);
    if (!credited)
        throw AppError(kLineOfNoDocument.arg(row, name, source));
    throw AppError(kLineOfAnotherDocument.arg(row, name, source,
                                              CreditNoteRoom::nameOf(credited->tipoDoc, credited->serie,
                                                                     credited->folio)));
}

// The first pending line of the exit folio copied from another document than the one credited.
std::optional<std::pair<QString, TVENTADETAILBEAN::DocLine>> copiedFromAnother(const std::optional<Credited>& credited,
                                                                               int cia, int folSal, TCON_DB& conn)
{
    // VENTA=0 keeps to the pending rows, and a null DOC_TIPO marks a row copied from no document.
    // With no credited document the NOT clause is left out, so the earliest copied row by FECHA is
    // returned, whatever its document.
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL(QString("SELECT FIRST 1 S.PRODUCTO,S.DOC_TIPO,S.DOC_SERIE,S.DOC_FOLIO,S.DOC_CTRL FROM SAL_PROD S WHERE "
                     "S.CIA=:VCIA AND S.FOLIO=:VFOL AND S.VENTA=0 AND S.DOC_TIPO IS NOT NULL")
             + (credited ? " AND NOT (S.DOC_TIPO=:VTD AND S.DOC_SERIE=:VSERIE AND S.DOC_FOLIO=:VFOLIO)" : "")
             + " ORDER BY S.FECHA");
    q.bind("VCIA", cia).bind("VFOL", folSal);
    // These parameters exist in the SQL only when the NOT clause was added, so both depend on the
    // same condition.
    if (credited)
        q.bind("VTD", credited->tipoDoc).bind("VSERIE", credited->serie.trimmed()).bind("VFOLIO", credited->folio);
    q.open();
    if (q.eof())
        return std::nullopt;
    return std::pair{q.field("PRODUCTO").asString().trimmed(),
                     TVENTADETAILBEAN::DocLine{q.field("DOC_TIPO").asInt(), q.field("DOC_SERIE").asString().trimmed(),
                                               q.field("DOC_FOLIO").asInt(), q.field("DOC_CTRL").asInt()}};
}

}  // namespace

std::optional<Credited> creditedBy(int folSal, TCON_DB& conn)
{
    const std::unique_ptr<db::Query> related = TCFDI_RELDAO::GET_FOLIOS_REL_BY_FOLSAL(conn, folSal);
    if (related->eof())
        return std::nullopt;
    // Only the first row is read; further related CFDIs do not change which document is credited.
    return Credited{related->field("TIPO_CFDI").asInt(), related->field("FOLIO_CFDI").asInt(),
                    related->field("SERIE_CFDI").asString().trimmed(), related->field("UUID_REL").asString().trimmed()};
}

void requireLinesOf(const std::optional<Credited>& credited, int cia, int folSal,
                    const QList<TVENTADETAILBEAN>& lines, TCON_DB& conn)
{
    // Without this return, a copied line with a real folio would fail isOf against folio 0 and be
    // blamed for what is wrong with the relation.
    if (credited && credited->folio == 0)
        return;
    // tipoDoc 0 means that the line names no source document. If the note credits folio 120, a
    // line copied from folio 121 of the same type and series is refused here.
    for (const TVENTADETAILBEAN& line : lines)
        if (line.VCOPIA_DE.tipoDoc != 0 && (!credited || !isOf(line.VCOPIA_DE, *credited)))
            refuse(line, line.VCOPIA_DE, credited);
    const auto copied = copiedFromAnother(credited, cia, folSal, conn);
    if (!copied)
        return;
    // A line of a document the note no longer relates reads as one typed: it is named by the row
    // that shows its product.
    const auto& [product, from] = *copied;
    // The match is by product alone, so among several such lines of one product the first is
    // named.
    for (const TVENTADETAILBEAN& line : lines)
        if (line.VCOPIA_DE.tipoDoc == 0 && line.vproducto.trimmed() == product)
            refuse(line, from, credited);
    // No line in memory shows the product, yet the stored row still blocks the note: a bare line
    // carrying only the product lets refuse build the same message.
    TVENTADETAILBEAN unseen;
    unseen.vproducto = product;
    refuse(unseen, from, credited);
}

}  // namespace creditnote
