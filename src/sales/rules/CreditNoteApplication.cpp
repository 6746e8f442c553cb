/*
 * Books a credit note as a payment on the document it credits, filling one TPAGOS from both and
 * handing it to TCTAXCOB on the caller's connection.
 */
#include "sales/rules/CreditNoteApplication.h"
#include "finance/rules/TCTAXCOB.h"
#include "sales/records/TVENTAGRAL.h"

namespace creditnote {

namespace {
// Serves both as the payment type and as the kind of the paying document.
constexpr int CREDIT_NOTE = 3;
constexpr int PAYMENT = 2;
}  // namespace

void credit(const TVENTAGRAL& note, const Credited& document, TCON_DB& conn)
{
    TPAGOS pago;
    pago.VCIA = note.vcia;
    pago.VALMACEN = note.VALM_MOV;
    // The _OR fields name the credited document; the PAGO fields further down name the note.
    pago.VTD_OR = document.tipoDoc;
    pago.VFOLIO_OR = document.folio;
    pago.VSERIE_OR = document.serie;
    pago.VFECHA_MOV = note.VFEHAMOV;
    pago.VFECHA_PAGO = note.VFEHAMOV;
    pago.VTIPO_PAGO = CREDIT_NOTE;
    pago.VREF = "NOTA DE CREDITO";
    pago.VCLIENTE = note.VCLIENTE;
    pago.VTIPO_MOV = PAYMENT;
    pago.VMONTO_ABONO = note.vtotal;
    pago.VPV = note.VPUNTO_VENTA;
    pago.vTD_PAGO = CREDIT_NOTE;
    pago.VFOLIO_PAGO = note.vfolio;
    pago.VSERIE_FOLIO_PAGO = note.VSERIE;
    pago.VIDMONEDA = note.VMONEDA;
    pago.VUUID = document.uuid;
    TCTAXCOB::applyCreditNote(pago, conn);
}

}  // namespace creditnote
