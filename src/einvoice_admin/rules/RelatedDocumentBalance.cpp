#include "einvoice_admin/rules/RelatedDocumentBalance.h"
#include "cfdi/data/TCFDI_RELDAO.h"
#include "cfdi/rules/CfdiConcepts.h"
#include "core/base/DisplayMasks.h"
#include "core/base/FormatFloat.h"
#include "core/base/Rounding.h"
#include "core/base/TCON_DB.h"
#include "finance/rules/CreditNoteRoom.h"
#include "finance/rules/CreditWays.h"
#include "finance/rules/TCTAXCOB.h"
#include "sales/data/CopiedLineTaxes.h"
#include "sales/data/LinesLeftToCredit.h"
#include "sales/rules/CreditNoteLines.h"
#include "sales/rules/TVENTAD.h"
#include <algorithm>

namespace {
constexpr int COMPANY = 1;
}

std::optional<RelatedDocumentBalance::Documento> RelatedDocumentBalance::firstRelated(int folSal, TCON_DB& conn)
{
    const std::unique_ptr<db::Query> q = TCFDI_RELDAO::GET_FOLIOS_REL_BY_FOLSAL(conn, folSal);
    if (q->eof())
        return std::nullopt;
    return Documento{q->field("TIPO_CFDI").asInt(), q->field("FOLIO_CFDI").asInt(),
                     q->field("SERIE_CFDI").asString().trimmed(), q->field("UUID_REL").asString().trimmed()};
}

void RelatedDocumentBalance::copyLines(const Documento& related, int folSalNota, TCON_DB& conn)
{
    const TVENTAGRAL sale = TVENTAD::LOAD_VENTA_GRAL(related.serie, related.folio, related.tipoDoc, COMPANY, conn);
    // The first line of an invoice of tickets may list them, worth nothing: it lists the tickets
    // of that invoice, and a note credits goods. Its other lines keep the product's name in their
    // text, which the note's lines carry already.
    constexpr qint16 kFirstLine = 0;
    const bool ofTickets = cfdiconcepts::listsTickets(sale.vorigen, kFirstLine);
    if (TVENTAD::COPY_DOC_LINES(COMPANY, related.tipoDoc, related.serie, related.folio, folSalNota,
                                ofTickets ? kFirstLine : -1, ofTickets, conn)
        > 0) {
        leaveWhatIsLeft(related, folSalNota, conn);
        return;
    }
    // A service document's FOLIO_SAL is its order's folio, which a sale's exit folio may share:
    // its note starts without lines.
    if (const int exitFolio = sale.relationsExitFolio(); exitFolio > 0) {
        TVENTAD::DO_COPY_SAL_VENTA(COMPANY, exitFolio, folSalNota, conn);
        TVENTAD::DO_COPY_SAL_VENTA_DETALLE(COMPANY, exitFolio, folSalNota, conn);
    }
}

void RelatedDocumentBalance::leaveWhatIsLeft(const Documento& related, int folSalNota, TCON_DB& conn)
{
    LinesLeftToCredit lines(COMPANY, true, conn);
    CopiedLineTaxes copies(COMPANY, true, conn);
    const bool apart = iepsApart(related, conn);
    const QHash<int, LinesLeftToCredit::Line>& of = lines.of({related.tipoDoc, related.serie, related.folio});
    for (auto line = of.cbegin(); line != of.cend(); ++line) {
        if (line->creditedLines == 0)
            continue;
        // A line left only cents the SAT's bounds let no note take is not copied.
        const bool left = copies.leftToCredit({related.tipoDoc, related.serie, related.folio, line.key()}, apart);
        const double quantity = roundHalfAwayFromZero(line->quantityLeft(), 6);
        TVENTAD::leaveCopiedQuantity(COMPANY, folSalNota, line.key(), left ? quantity : 0, conn);
    }
}

bool RelatedDocumentBalance::iepsApart(const Documento& related, TCON_DB& conn)
{
    return TVENTAD::LOAD_VENTA_GRAL(related.serie, related.folio, related.tipoDoc, COMPANY, conn).VDESGLOSAR_IEPS;
}

namespace {
CreditNoteRoom roomOf(const RelatedDocumentBalance::Documento& related, TCON_DB& conn)
{
    return CreditNoteRoom::of({COMPANY, related.tipoDoc, related.serie, related.folio, related.uuid}, conn);
}
}  // namespace

RelatedDocumentBalance::Saldo RelatedDocumentBalance::balance(const Documento& related, double totalNota, TCON_DB& conn)
{
    TCTAXCOB cxc(conn, COMPANY);
    double cargo = 0, abono = 0, saldo = 0;
    cxc.GET_SALDO_VTA(COMPANY, related.tipoDoc, related.folio, related.serie, cargo, abono, saldo);
    const CreditNoteRoom room = roomOf(related, conn);
    return {cargo, abono + totalNota, saldo - totalNota, room.refusal().isEmpty() ? std::max(room.left, 0.0) : 0};
}

QString RelatedDocumentBalance::nothingToCopy(const Documento& related, TCON_DB& conn)
{
    const CreditNoteRoom room = roomOf(related, conn);
    if (const QString why = room.refusal(); !why.isEmpty())
        return why;
    const auto money = [](double value) { return formatFloat(masks::MONEY, value); };
    if (room.left < 0.005)
        return kNothingLeft.arg(room.named(), money(room.amount));
    return kLeftWithoutLines.arg(room.named(), money(room.left), money(room.amount), money(room.credited),
                                 CreditWays::of(room, room.left, 0, conn).said(kThisNote));
}

void RelatedDocumentBalance::requireRoom(int folSal, const QList<TVENTADETAILBEAN>& lines, double totalNota, int moneda,
                                         int cliente, TCON_DB& conn)
{
    creditnote::requireLinesOf(creditnote::creditedBy(folSal, conn), COMPANY, folSal, lines, conn);
    if (const std::optional<Documento> related = firstRelated(folSal, conn); related && related->folio != 0)
        roomOf(*related, conn).require(totalNota, moneda, cliente, conn);
}
