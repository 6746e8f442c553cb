#pragma once
#include "sales/records/TVENTADETAILBEAN.h"
#include "sales/records/TVENTAGRAL.h"
#include <QList>
#include <QString>
#include <functional>

class TCON_DB;

// Stores one finished document from its pre-sale: lines, stock exits, header, money rows,
// receivable, retained taxes, the sold mark of the pre-sale, the links of its related CFDI
// (paying the first one for a credit note, marking the covered payments for a payment
// document) and the record of its cost-layer work, all in one transaction of the connection
// it is handed, which it commits. A conflict with another workstation rolls back and runs the
// whole transaction again, with the same folio. After the commit the cost layers are posted on a
// connection of their own.
class SaleSave {
public:
    // How many times a transaction that met a conflict is run.
    static constexpr int ATTEMPTS = 5;
    // Seconds the save's transaction waits for a row another workstation holds.
    static constexpr int LOCK_TIMEOUT = 1;
    // A credit note whose related CFDI is empty, or names (%1) no stored CFDI, credits nothing.
    static inline const QString kNoRelatedCfdi =
        "Error: LA NOTA DE CREDITO NO TIENE CFDI RELACIONADO: RELACIONE EL UUID DE LA FACTURA TIMBRADA QUE ACREDITA";
    static inline const QString kUnknownRelatedCfdi =
        "Error: EL CFDI RELACIONADO %1 NO SE CONOCE: RELACIONE EL UUID DE UNA FACTURA TIMBRADA DE ESTA EMPRESA";

    // VMOV_ALM 1 posts stock exits (and cost layers with VBAN_EXE_PEPS), 2 entries by return,
    // any other value no stock. A line copied from a stored document line carries that line's
    // rates, its amounts what it credits (SaleLineWriter::INSERT_DET_COPIADA, figured as the
    // screen's totals figure it); the others are taxed from their product, and
    // get tax rows of their own when copied lines carry some. On success the header carries the
    // stored totals and the lines their prices before the discount. Returns empty text, or, when
    // the document committed but its layers could not be posted, TINV_PEPS::storedWarning: the
    // reason, and that the document is stored under its series and folio and its costs are posted
    // later (the failure is in LOGS_ERRORS and the layers stay recorded for a later pass). Any
    // failure before the commit rolls back and raises the reason, " TVENTAD.SAVE_VENTA: " put in
    // its trail; a conflict still met on the last attempt (some ATTEMPTS × LOCK_TIMEOUT seconds
    // after the save began waiting) gives its reason in Spanish (db::conflictText).
    static QString SAVE_VENTA(int VMOV_ALM, TVENTAGRAL& VENTA, QList<TVENTADETAILBEAN>& LIST_V, TCON_DB& CON_DB);

    // Rows that belong to the document but not to this class (its extra data, consignment rows):
    // written by the caller inside the save's transaction, after the document's rows and before
    // the commit, so they commit or roll back with it. Run again on every retry.
    using BeforeCommit = std::function<void(const TVENTAGRAL&, const QList<TVENTADETAILBEAN>&, TCON_DB&)>;
    static QString SAVE_VENTA(int VMOV_ALM, TVENTAGRAL& VENTA, QList<TVENTADETAILBEAN>& LIST_V, TCON_DB& CON_DB,
                              const BeforeCommit& beforeCommit);

    // Before a document that gets a CFDI takes its folio: its save as SAVE_VENTA would run it,
    // under a trial folio (the exit folio, negated: no document has it, and its pre-sale is locked
    // by the save), with beforeCommit, judged by the CFDI gate and rolled back
    // (salecfdigate::trial): raises what the save or the gate refuses, nothing stored, paid or
    // credited. A refusal of one concept names the line as the sale screen shows it (the row of
    // its VFILA and its name), for lines that have one. A credit note's line copied from another
    // document than the one it credits is refused with or without a gate (creditnote::requireLinesOf).
    static void TRY_VENTA(int VMOV_ALM, const TVENTAGRAL& VENTA, const QList<TVENTADETAILBEAN>& LIST_V,
                          TCON_DB& CON_DB, const BeforeCommit& beforeCommit);

    // Runs unit, work that starts a transaction of conn, with LOCK_TIMEOUT: a conflict rolls
    // the transaction back and runs the unit again, up to ATTEMPTS times. Any other failure, or
    // the conflict of the last attempt, is raised as it came, the transaction left to the caller.
    static void inAttempts(TCON_DB& conn, const std::function<void()>& unit);
};
