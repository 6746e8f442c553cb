#pragma once
#include "core/base/RowTypes.h"
#include "finance/records/TPAGOS.h"
#include "platform/db/Query.h"
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

class TCON_DB;
class tcomplemento_pago;
struct TDATA_GEN;

// The receivables data access: balances, credit limits and payments of customer documents
// (CARTERA and PAGOS). Writes join the caller's transaction; nothing here commits or rolls back.
// A document counts as open while its balance, rounded to cents, is above 0.01.
class TCTAXCOB {
public:
    // VCIA_RUN is the company of the run, the one the payment lists read.
    TCTAXCOB(TCON_DB& VCONN, int VCIA_RUN);
    TCTAXCOB(const TCTAXCOB&) = delete;
    TCTAXCOB& operator=(const TCTAXCOB&) = delete;

    db::Query IBQ;
    TCON_DB& CONN;

    // Balances: sums over what the customer owes (ReceivableConditions: his open documents, an
    // invoiced ticket owed through its invoice), and one document (not cancelled, any warehouse;
    // its balance at cents). All three are 0 when nothing qualifies.
    void GET_SALDO_CLI(int VCIA, int VID_CLI, double& VCARGOS, double& VABONO, double& VSALDO);
    void GET_SALDO_VTA(int VCIA, int VTD, int VFOL, const QString& VSERIE, double& VCARGOS, double& VABONO,
                       double& VSALDO);
    // The customer's row (ALIAS is the name with " - " and the alias when there is one); empty
    // when the customer does not exist.
    TListMapString GET_DATOS_CLI(int VCIA, int VCVE);
    // The authorised credit amount; -1 when none is set. Raises
    // "Error: NO SE ENCUENTRA CLIENTE EN EL CATALOGO:" + id for an unknown customer.
    double GET_LIM_IMPORTE_CRED_AUT(int VCIA, int VID_CLI);
    // The document's receivable (CLIENTE, FECHA, FECHA_VCTO, IMPORTE, PAGADO, SALDO, STATUS,
    // ID_MONEDA, TIPO_DOC, SERIE, FOLIO), whatever its status and warehouse; none when missing.
    static std::optional<TMapString> GET_venta_cartera(int VCIA, int VDOC, int VFOL, const QString& VALM,
                                                       const QString& VSERIE, TCON_DB& VCONN);

    // Every payment here is at least one cent: raises "Error: EL IMPORTE DEBE SER MAYOR A CERO".
    static void requireAmount(double amount);

    // Adds the payment's amount to what its document has paid. Unless the payment is a credit
    // note (VTD_ORIGEN 3) it may not exceed the balance rounded to cents. No PAGOS row is
    // written: the caller records the movement.
    static void apply_pagoCartera(int VTD_ORIGEN, const TPAGOS& VPAGOS, TCON_DB& VCONN);
    // Spreads a payment of an invoice made from tickets over its tickets (TicketShares): each
    // ticket gets a payment row (kept for the next cash cut) and its receivable raised by what it
    // took; the tickets after the money ran out get rows of 0.
    static void appply_pagoFactura_to_ticketsOrigen(int VCIA, int VTD, int VFOL, const QString& VSERIE, TCON_DB& VCONNS,
                                                    double VPAGO, int VTIPOPAGO, const QVariant& VBANCO,
                                                    const QString& EDNO_CHEQUE, const QString& VREF, const QString& PV,
                                                    const QString& VALM, const QDateTime& VFECHAMOV,
                                                    const QDate& VFECHACOB);
    // What a cash invoice made from tickets settles its tickets settle: each of its tickets still
    // owing cents (as much as a cash invoice takes of them) is paid them by a row naming the
    // invoice as the document that paid it (TD_REL, FOLIO_PAGO, SERIE_FOLIO_PAGOS), out of the cash
    // cuts and no collection of its own. The invoice's cancellation gives them back.
    static void settleTicketsOfCashInvoice(int VCIA, int VFOL, const QString& VSERIE, int VTIPOPAGO, const QString& PV,
                                           const QString& VALM, const QDateTime& VFECHAMOV, TCON_DB& VCONN);
    // Whether the document is an invoice (kind 1) made from tickets (its sale's ORIGEN "T").
    static bool isInvoiceOfTickets(int VCIA, int VTD, int VFOL, const QString& VSERIE, TCON_DB& VCONN);
    // The invoice a ticket went into, whose payment reaches the ticket: none for any other document
    // and for a ticket no invoice holds.
    struct TicketInvoice {
        QString serie;
        int folio = 0;
        double total = 0;
        int cliente = 0;
        QString name() const { return serie + "-" + QString::number(folio); }
    };
    static std::optional<TicketInvoice> invoiceOfTicket(int VCIA, int VTD, int VFOL, const QString& VSERIE,
                                                        TCON_DB& VCONN);
    // A credit note (NOTA: its amount the note's total, VIDMONEDA its currency, VCLIENTE its
    // customer, VUUID the CFDI it relates) applied to the document it relates: the document's
    // receivable row held, it must take the note whole (CreditNoteRoom::require raises what it
    // refuses), so a note credits exactly its total and the notes in force on a document never
    // credit more than it carries. Raises the document's receivable by it (apply_pagoCartera),
    // reaches the tickets of an invoice made from them (apply_notaCredito_to_ticketsOrigen) and
    // records it as the note's payment row. A note of no money credits nothing.
    static void applyCreditNote(const TPAGOS& NOTA, TCON_DB& VCONN);
    // A credit note applied to an invoice made from tickets (NOTA as the note's save applies it to
    // the invoice) reaches the tickets as a payment does (TicketShares), so the invoice and its
    // tickets owe the same: each ticket that takes a share gets a credit-note row naming the note,
    // which its cancellation gives back, kept out of the cash cuts (they count the note once, on
    // the invoice). A credit beyond what the tickets owe stays on the invoice alone, the customer's
    // in favour. Any other document is left alone.
    static void apply_notaCredito_to_ticketsOrigen(const TPAGOS& NOTA, TCON_DB& VCONN);
    // After credit note VSERIE_NOTA-VFOLIO_NOTA is cancelled (its credit given back), the tickets of
    // each invoice made from them it related owe again no more than the invoice (nothing while the
    // invoice is in the customer's favour): what they owe beyond it is taken from the credit the
    // invoice's other notes gave beyond what its tickets owed then, as those notes' rows.
    static void settleTicketsAfterNoteCancelled(int VCIA, int VFOLIO_NOTA, const QString& VSERIE_NOTA, TCON_DB& VCONN);
    // Marks the receivable payments each related document of the list came from as reported by
    // payment document vtd, vserie-vfolio, the documents it pays held first (holdPaidDocuments); a
    // payment another payment document in force reports raises kPaymentStated.
    void UPDATE_PAGOS_WITH_DOCTOPAGO(int cia, int vtd, int vfolio, const QString& vserie,
                                     const QList<tcomplemento_pago>& listPagos);
    // %1: the paid document named as the messages name it ("LA FACTURA A-101").
    static inline const QString kPaidDocumentCancelled = "Error: %1 NO ADMITE PAGOS CFDI: SU VENTA ESTA CANCELADA";
    // %1: the payment's day; %2: its document as the messages name it; %3: the payment document in
    // force that states it, as series-folio.
    static inline const QString kPaymentStated = "Error: EL PAGO DEL %1 DE %2 YA ESTA ASIGNADO EN OTRO COMPLEMENTO: %3";
    // The documents the payments of a payment document pay: each one's receivable row held until the
    // transaction ends (in one order), as a credit note's save holds the document it credits, so
    // that the document's cancellation in the books, which asks for the CFDI in force relating it
    // (RelatingCfdi), waits for this save's commit and then finds it; one already cancelled in the
    // books raises kPaidDocumentCancelled.
    static void holdPaidDocuments(int cia, const QList<tcomplemento_pago>& listPagos, TCON_DB& VCONN);
    // The paid document as a payment complement reports it: the instalment number and the
    // balances before and after this payment.
    TPAGO_DOCTOREL GET_DATOS_PAGO_DOC_REL(const TPAGOS& PAGO);

    // Movements of one document, by date: every PAGOS column with the bank's DESCRIPCION, the
    // payment form's name as PAGO, and CARGO or ABONO. The query belongs to this object.
    db::Query& GET_PAGOS(int VDOC, int VFOL, const QString& VALM, const QString& VSERIE);
    void GET_PAGOS_ON_QUERY(int VDOC, int VFOL, const QString& VALM, const QString& VSERIE, db::Query& VIBQ);
    // The first movement of kind TM; none when there is none.
    std::optional<TMapString> GET_1_PAGO(int VDOC, int VFOL, int TM, const QString& VALM, const QString& VSERIE);
    // Payments only: IMPORTE, DESCRIPCION (bank) and PAGO (form), by date; or those recorded at VFECHA.
    TListMapString GET_ONLY_PAGOS(int VDOC, int VFOL, const QString& VALM, const QString& VSERIE);
    TListMapString GET_ONLY_PAGOSXFECHA(int VDOC, int VFOL, const QString& VALM, const QString& VSERIE,
                                        const QDateTime& VFECHA);
    // Every movement of the document, its charge included.
    int GET_NUM_ONLY_PAGOS(int VDOC, int VFOL, const QString& VALM, const QString& VSERIE);
    // Payments of invoice VPAGOS already reported by a payment document.
    static int NUM_PAGOS_CON_FOLIO(const TPAGOS& VPAGOS, TCON_DB& VCONN);

    // The documents of kind DATOS.TIPO_DOC dated from DATOS.FEC_INI to DATOS.FEC_FIN (whole
    // days), of status DATOS.STATUS unless it is -1: UUID, CLIENTE, NOM_CLI, FECHA, FAC, IMPORTE,
    // PAGADO, SALDO, STATUS_FAC ("A" active, "C" cancelled). Binds VIBQ to DATOS.CONN.
    static void GET_ALL_FAC(db::Query& VIBQ, const TDATA_GEN& DATOS);
    // Purchase lines received from the start of DATOS.FEC_INI up to the end of
    // DATOS.FEC_FIN, newest first (only the product "CVE_MAT" of DATOS.PARAMS_R when given): id_prov,
    // fecha, factura, cantidad, PRECIO, cli_nombre (supplier), prod_nombre, uni_desc. VIBQ is
    // bound by the caller.
    static void get_entrada_mat(db::Query& vibq, const TDATA_GEN& DATOS);

private:
    // Sets the statement and binds the document of a movements statement (company of the run).
    void prepareMovements(db::Query& q, const QString& sql, int VDOC, int VFOL, const QString& VALM,
                          const QString& VSERIE);

    int VCIA_RUN_;
};
