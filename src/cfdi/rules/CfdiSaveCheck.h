#pragma once
#include "cfdi/rules/CfdiHeaderRefusals.h"
#include "cfdi/rules/CfdiSatRefusals.h"
#include <QList>
#include <QString>

class TCON_DB;
class TVENTAGRAL;

// The save of a document that gets a CFDI refuses, before its folio is taken, what stamping would
// refuse of the header it saves.
namespace cfdisave {

// The header the builders will write for the gathered document: its TipoDeComprobante, payment
// method and form (none on payment documents and transfers), the SAT key of its currency and the
// rate its day has in the catalog (whatever the screen showed), its use, relation type and the
// related CFDI of its exit folio. A payment document goes in no currency (XXX) and without rate.
cfdiheader::Header header(const TVENTAGRAL& venta, TCON_DB& conn);

// The use of a document whose screen has no use field: S01 for the general public under CFDI 4.0,
// else the customer's own (ownUse) when the version's catalog has it; empty, which goes out as the
// layout's default, otherwise.
QString customerUse(const QString& version, const QString& rfc, const QString& ownUse);
// The same use of the customer as it is stored now, so a use mended on "CLIENTES" goes with the
// next save of a screen opened before. Reads on conn in the caller's transaction.
QString customerUse(const QString& version, int cia, int customer, TCON_DB& conn);

// Raises the refusal cfdiheader::refuse gives that header; nothing for a document that gets no
// CFDI (a ticket, a return, a consignment). Reads on conn and commits it.
void refuseUnstampable(const TVENTAGRAL& venta, TCON_DB& conn);

// Raises, naming the first, a line of the document's exit folio that its save reads (of its
// company, not yet sold: refuseLines) or of its service
// order (refuseOrderLines, the order in its VFOL_SAL) whose quantity is not above 0: the SAT takes
// no concept of such a quantity, and the builders would leave it out of a CFDI whose total still
// counts it. Nothing for a document that gets no CFDI. Read on conn in the caller's transaction.
void refuseLines(const TVENTAGRAL& venta, TCON_DB& conn);
// The same of a service order, and then what refuseWorthless refuses of it.
void refuseOrderLines(const TVENTAGRAL& venta, TCON_DB& conn);

// A line of a document as its screen shows it before the save: number is its row there.
struct ShownLine {
    QString number, name;
    double quantity = 0;
    double amount = 0;        // with taxes, after its discount
    double amountBefore = 0;  // with taxes, before its discount
};

// Raises, for a document of kind tipoDoc whose CFDI is an income or expense (I, E): a credit or
// charge note whose total is 0.00, which credits or charges nothing; then, naming the first, a line
// whose concept would go with ValorUnitario 0: its amount after the discount per unit worth nothing
// at six decimals, unless discountsShown, when the concept shows its price before the discount
// and the discount apart and is refused worth nothing at cents: the SAT takes no such concept on
// those kinds.
void refuseWorthless(int tipoDoc, bool discountsShown, double total, const QList<ShownLine>& lines);
// refuseLines of the lines as the screen shows them.
void refuseLines(int tipoDoc, const QList<ShownLine>& lines);

// The receiver the builders will write for the document: its customer's RFC, name and tax regime
// and its own use, each the layout's default where it has none, with the global information it
// stores.
cfdirefusal::Receiver receiver(const TVENTAGRAL& venta, TCON_DB& conn);

// Where a document's use comes from: the screen's use field, or the customer's own on a screen
// that has none, where a use the SAT refuses is mended on the customer.
enum class UseOf { Screen, Customer };

// Raises what the build refuses of that receiver (cfdirefusal::refuseReceiver) for a document that
// gets a CFDI 4.0; a use of the customer its regime does not take is said so. Reads on conn in
// the caller's transaction.
void refuseReceiver(const TVENTAGRAL& venta, TCON_DB& conn, UseOf use = UseOf::Screen);

// Raises cfdirefusal::kExportSinComercioExterior for a document that gets a CFDI 4.0 with
// Exportacion 02 unless it is an invoice or a transfer whose exit folio has its Comercio Exterior
// stored, which the build carries; a credit or charge note, which never carries one, is asked for
// another export key. Reads on conn in the caller's transaction.
void refuseExportWithoutComplement(const TVENTAGRAL& venta, TCON_DB& conn);

// Whether the CFDI the document of kind tipoDoc gets needs its global information
// (cfdirefusal::needsGlobalInformation of the version and the customer's RFC and name). Reads on
// conn and commits it.
bool needsGlobalInformation(int tipoDoc, const QString& version, int cia, int customer, TCON_DB& conn);

// The same payment-form rule as the header's (cfdiheader::formFault), worded for the screen that
// saves a CFDI 4.0 invoice or charge note (document kinds 1 and 7) while its payment type can
// still be changed. Deferred ("PPD") with another form than 99: raises naming payment type 99
// when the screen lists it (creditTypeListed), else asking to add it.
void checkDeferredPaymentForm(int tipoDoc, const QString& version, bool deferred, const QString& formaPago,
                              bool creditTypeListed);
// Immediate ("PUE") with form 99: raises asking for the payment type, or for the sale on credit.
void checkImmediatePaymentForm(int tipoDoc, const QString& version, bool immediate, const QString& formaPago);

}  // namespace cfdisave
