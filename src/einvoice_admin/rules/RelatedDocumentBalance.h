#pragma once
#include "sales/records/TVENTADETAILBEAN.h"
#include <QList>
#include <QString>
#include <optional>

class TCON_DB;

// The first document a credit note relates to through its CFDI, its lines as the note's
// starting lines, its balance once the note applies and what notes may still credit it.
class RelatedDocumentBalance {
public:
    struct Documento {
        int tipoDoc = 0;
        int folio = 0;
        QString serie;
        QString uuid;  // its CFDI the note relates
    };
    struct Saldo {
        double cargo = 0;         // the document's amount
        double abono = 0;         // paid, this note included
        double saldo = 0;         // owed after this note
        double porAcreditar = 0;  // what notes may still credit it, this one aside (CreditNoteRoom)
    };
    static inline const QString kSIN_DATOS = "SIN DATOS ORIGINALES...";
    // %1 the document ("LA FACTURA A-101"), %2 its amount.
    static inline const QString kNothingLeft =
        "%1 YA NO TIENE NADA POR ACREDITAR: SUS NOTAS DE CREDITO VIGENTES LA ACREDITAN POR TODO SU IMPORTE DE %2";
    // %1 the document, %2 what notes may still credit it, %3 its amount, %4 what its notes in force
    // credited, %5 where that can be credited (CreditWays::said, a typed line going in this note).
    static inline const QString kLeftWithoutLines =
        "%1 NO TIENE PARTIDAS QUE COPIAR A LA NOTA Y LE QUEDAN %2 POR ACREDITAR (SU IMPORTE %3 MENOS %4 DE SUS "
        "NOTAS DE CREDITO VIGENTES): ACREDITELOS %5";
    static inline const QString kThisNote = "ESTA NOTA";

    // The sale of the first CFDI related to the exit folio; none without a relation.
    static std::optional<Documento> firstRelated(int folSal, TCON_DB& conn);
    // The related document's lines (and their texts) copied into the note's exit folio as it
    // stored them, each keeping its prices and discount whatever the price mode, at the quantity
    // the credit notes in force left of it (none left: no line), but for the line of an invoice of
    // tickets that lists them; a document stored without product lines gives the lines of its exit
    // folio, and a service document (whose FOLIO_SAL is its order's) none. Nothing is committed.
    static void copyLines(const Documento& related, int folSalNota, TCON_DB& conn);
    // What a note of the document can still credit when it copies none of its lines, and where:
    // why the document takes no note, that nothing is left of it (kNothingLeft), or what is left
    // (kLeftWithoutLines) and the ways that take it (CreditWays).
    static QString nothingToCopy(const Documento& related, TCON_DB& conn);
    // Whether the document shows its IEPS apart ("DESGLOSAR IEPS"), as a note that carries its
    // taxes must.
    static bool iepsApart(const Documento& related, TCON_DB& conn);
    // Its receivable with the note's total (the sale total of the note's screen) applied, and what
    // notes may still credit it: nothing when it takes none.
    static Saldo balance(const Documento& related, double totalNota, TCON_DB& conn);
    // Raises, as the save does and in its order, a line of the note copied from another document
    // than the one it credits (creditnote::requireLinesOf), then what the first document the exit
    // folio relates refuses of a note of that total, in that currency, of that customer
    // (CreditNoteRoom::require; nothing when it relates none).
    static void requireRoom(int folSal, const QList<TVENTADETAILBEAN>& lines, double totalNota, int moneda, int cliente,
                            TCON_DB& conn);

private:
    // Leaves each copied line at what the credit notes in force left of its document line.
    static void leaveWhatIsLeft(const Documento& related, int folSalNota, TCON_DB& conn);
};
