#include "einvoice_admin/rules/RelatedDocumentBalance.h"
#include "cfdi/data/TCFDI_RELDAO.h"
#include "cfdi/rules/CfdiConcepts.h"
#include "core/base/TCON_DB.h"
#include "finance/rules/CreditNoteRoom.h"
#include "finance/rules/TCTAXCOB.h"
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
        == 0) {
        TVENTAD::DO_COPY_SAL_VENTA(COMPANY, sale.VFOL_SAL, folSalNota, conn);
        TVENTAD::DO_COPY_SAL_VENTA_DETALLE(COMPANY, sale.VFOL_SAL, folSalNota, conn);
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

void RelatedDocumentBalance::requireRoom(int folSal, double totalNota, int moneda, TCON_DB& conn)
{
    if (const std::optional<Documento> related = firstRelated(folSal, conn); related && related->folio != 0)
        roomOf(*related, conn).require(totalNota, moneda, conn);
}
