#pragma once
#include <QList>
#include <QString>

class TCON_DB;
namespace db {
class Query;
}

// What credit notes may still credit a document, and whether it takes one at all: the one answer
// every note screen, every note's save and every list of documents a note may credit go by.
// A document takes notes while its sale and receivable are in force and its CFDI (the one the note
// relates, or all it has) is in force (cfdiInForceSql); the notes in force on it (its credit-note
// payment rows, which a cancelled note leaves at 0) credit together no more than it carries (its
// receivable's IMPORTE), whatever was paid of it: a paid invoice is credited as a refund. A note
// goes to its document's customer, in its document's currency, so its total is credited as it
// stands.
class CreditNoteRoom {
public:
    struct Document {
        int cia = 1;
        int tipoDoc = 1;
        QString serie;
        int folio = 0;
        QString uuid;  // the CFDI of it the note relates; empty: whatever CFDI it has
        QString name() const { return serie + "-" + QString::number(folio); }
    };

    // %1: the document as series-folio.
    static inline const QString kNotFound = "Error: VENTA NO ENCONTRADA %1";
    // %1: the document named as the messages name it ("LA FACTURA A-101").
    static inline const QString kCancelled = "Error: %1 NO ADMITE NOTAS DE CREDITO: SU VENTA ESTA CANCELADA";
    static inline const QString kCfdiCancelled = "Error: %1 NO ADMITE NOTAS DE CREDITO: SU CFDI ESTA CANCELADO";
    // %1 the note's total, %2 the document, %3 what it still takes, %4 what it carries, %5 what its
    // notes in force credited.
    static inline const QString kPastLeft = "Error: LA NOTA DE CREDITO DE %1 PASA LO QUE %2 ADMITE TODAVIA EN NOTAS: "
                                            "%3 (SU IMPORTE %4 MENOS %5 DE SUS NOTAS DE CREDITO VIGENTES)";
    // %1 the note's currency, %2 the document, %3 its currency.
    static inline const QString kOtherCurrency =
        "Error: LA NOTA DE CREDITO ESTA EN %1 Y %2 EN %3: EMITA LA NOTA EN LA MONEDA DE SU DOCUMENTO";
    // %1 the note's customer, %2 the document, %3 its customer (each as key and name).
    static inline const QString kOtherCustomer =
        "Error: LA NOTA DE CREDITO ES DEL CLIENTE %1 Y %2 ES DEL CLIENTE %3: UNA NOTA SOLO ACREDITA DOCUMENTOS DE "
        "SU CLIENTE";

    // The room of the document as stored. With lock its receivable row is held until the
    // transaction ends: two notes of one document saved at once are measured one after the other.
    static CreditNoteRoom of(const Document& document, TCON_DB& conn, bool lock = false);
    // Holds the document's receivable row until the transaction ends, as of does with lock.
    static void hold(const Document& document, TCON_DB& conn);

    // A credit note in force on a document and what it still credits the document.
    struct NoteInForce {
        QString serie;
        int folio = 0;
        double credited = 0;
    };
    // The credit notes in force that credit the document (those its credit-note payment rows
    // name, not cancelled), by series and folio; typed office notes name no document and are not
    // among them.
    static QList<NoteInForce> notesInForce(const Document& document, TCON_DB& conn);
    // The credit notes in force that credit any of the documents, each with what it credits them
    // together, by series and folio, and those of the documents they credit. Tickets carry a
    // note's share when their invoice was cancelled in the books before the note was.
    struct NotesOnDocuments {
        QList<Document> documents;
        QList<NoteInForce> notes;
    };
    static NotesOnDocuments notesInForce(const QList<Document>& documents, TCON_DB& conn);
    // "Z-1 (100.00), Z-2 (5.00)".
    static QString listed(const QList<NoteInForce>& notes);

    // What the notes in force credited the receivable row aliased C, as a SQL expression; its
    // parameters are bound by bindCredited. Lists of documents a note may credit read it.
    static QString creditedSql();
    static void bindCredited(db::Query& q);
    // Whether the CFDI row aliased D (FAC_ELEC_DATOS) is in force at the SAT: not cancelled. One
    // whose cancellation is only requested (status 1) still is. Its parameter is bound by
    // bindCfdiInForce.
    static QString cfdiInForceSql();
    static void bindCfdiInForce(db::Query& q);

    // A document as the messages name it: "LA FACTURA A-101", "EL DOCUMENTO 4-7".
    static QString nameOf(int tipoDoc, const QString& serie, int folio);

    // Why the document takes no note at all: not found, cancelled, its CFDI cancelled; empty when
    // it takes one.
    QString refusal() const;
    // Raises the refusal, a note of another customer than the document's, a note in another
    // currency than the document's (MONEDA.ID_MONEDA; two are one when their CFDI state the same
    // SAT code), or a total past what is left; customers and currencies are named as their
    // catalogs name them.
    void require(double noteTotal, int noteCurrency, int noteCustomer, TCON_DB& conn) const;
    // Whether it takes a note of that total of its own customer in its own currency.
    bool takes(double noteTotal) const;

    Document document;
    bool found = false;
    bool cancelled = false;      // its sale or its receivable
    bool cfdiCancelled = false;  // the CFDI the note relates, or every CFDI it has
    double amount = 0;           // what it carries
    double credited = 0;         // what its notes in force credited
    double left = 0;             // amount less credited, at cents
    int currency = 0;
    int customer = 0;  // its sale's (its receivable's when it has no sale)

    // "LA FACTURA A-101", "EL DOCUMENTO 4-7".
    QString named() const;
};
