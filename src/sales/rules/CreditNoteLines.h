#pragma once
#include "sales/records/TVENTADETAILBEAN.h"
#include "sales/rules/CreditNoteApplication.h"
#include <QList>
#include <QString>
#include <optional>

class TCON_DB;

// A credit note credits one document, the first CFDI its exit folio relates, and its lines copied
// from a document are lines of that one: what the note's lines take of their document lines
// (LinesLeftToCredit) and what the note takes of its document (CreditNoteRoom) are then one figure.
namespace creditnote {

// %1 the row, %2 its name, %3 the document it was copied from, %4 the document the note credits
// (as CreditNoteRoom::nameOf names them).
inline const QString kLineOfAnotherDocument =
    "Error: EL CONCEPTO %1 (%2) ES UNA PARTIDA DE %3 Y LA NOTA DE CREDITO ACREDITA %4 (EL PRIMER CFDI QUE "
    "RELACIONA): QUITE LA PARTIDA O CAMBIE \"DOC. REL.\"";
// %1 the row, %2 its name, %3 the document it was copied from.
inline const QString kLineOfNoDocument = "Error: EL CONCEPTO %1 (%2) ES UNA PARTIDA DE %3 Y LA NOTA DE CREDITO NO "
                                         "RELACIONA NINGUN CFDI: RELACIONELO EN \"DOC. REL.\" O QUITE LA PARTIDA";

// The document the exit folio's note credits: the first CFDI it relates; none when it relates none.
// Its folio is 0 when the relation names no stored CFDI.
std::optional<Credited> creditedBy(int folSal, TCON_DB& conn);

// Raises, naming the row as the screen shows it and both documents, a line of the note copied from
// another document than the one it credits (or copied while it credits none): one the lines name
// (TVENTADETAILBEAN::VCOPIA_DE), or one the exit folio still names though the note no longer
// relates its document, so its lines read it as typed. A relation that names no stored CFDI is left
// to the note's credit, which refuses it.
void requireLinesOf(const std::optional<Credited>& credited, int cia, int folSal,
                    const QList<TVENTADETAILBEAN>& lines, TCON_DB& conn);

}  // namespace creditnote
