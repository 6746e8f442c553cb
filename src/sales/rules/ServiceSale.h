#pragma once
#include "cfdi/records/TEXTRADATABEAN.h"
#include "core/base/RowTypes.h"
#include "core/records/TTAXES.h"
#include "finance/records/TPAGOS.h"
#include "sales/data/SaleLineFigures.h"
#include "sales/rules/DirectSaleSave.h"
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

class TCON_DB;
class TVENTAGRAL;

// A sale of services: free-form lines typed under a service-order folio (PREVENTA_DET) and saved
// as a ticket (2), an invoice (1) or a credit note on services (3) with its lines in
// FAC_DET_SERVICIOS, its charge, payment and receivable rows. No stock moves and no pre-sale is made.
namespace ServiceSale {

inline const QString kConfirm = "¿ESTAS SEGURO DE GUARDAR LA INFORMACION?";
inline const QString kFailure = "Error inesperado: No se guardaron los datos: ";
inline const QString kNewProduct = "SERV01";

// The screen's document: by class name and print kind (0 "FACTURA", 1 "TICKET").
struct Document {
    int tipoDoc = 2;
    QString counter;  // "T", "Z", or empty for the invoice series' own counter
    bool showSeries = true;
};
Document documentOf(const QString& className, int printIndex);
// The folio shown before the save: the counter's current value plus 1, nothing taken.
int previewFolio(const Document& document, int seriesId, TCON_DB& conn);

// The payment types with id 0 or above (ID_TIPO_PAGO, DESC_TIPO_PAGO, ID_TP_SAT, DESC_METODOPAGO_SAT).
TListMapString paymentTypes(TCON_DB& conn);

// A line as the save stores it and its CFDI carries it: its unit price with VAT (6 decimals) split
// at the VAT percentage into the unit price without VAT and the unit VAT (6 decimals), its
// quantity at the 6 decimals the CFDI reads, and what that quantity amounts to at cents
// (SaleLineFigures), so the lines' figures add up to the document's subtotal, VAT and total.
struct LineFigures {
    double cantidad = 0;
    double totalMiva = 0;
    TTAXES unit;
    SaleLineFigures amounts;
};
LineFigures lineFigures(double totalMiva, double cantidad, double vatPercent);

// A line's amounts from its unit price without VAT and quantity, at the VAT setting ("16" or
// "0.16"): unit with VAT and unit VAT (6 decimals, halves to even), and the quantity's total and
// amount without VAT at cents, as lineFigures stores them.
struct LineAmounts {
    double totalMiva = 0, iva = 0, total = 0, totalSinIva = 0;
};
LineAmounts amounts(double precio, double cantidad, const QString& ivaSetting);
// The VAT setting as a percentage (16 for "16" and for "0.16").
double vatPercent(const QString& ivaSetting);

// A document's subtotal, VAT and total: the sums of its lines' figures.
struct DocumentFigures {
    double subtotal = 0, iva = 0, total = 0;
    void add(const SaleLineFigures& line);
};

// A new service order: its folio, taken from counter "O".
int newOrder(TCON_DB& conn);
// A new line of the order, numbered after its last one, product "SERV01", quantity 1; the
// product's key, name and unit when given. Returns its number.
struct Product {
    QString key, name;
    int unit = 0;
};
int addLine(int order, const std::optional<Product>& product, TCON_DB& conn);
// Writes a line as typed with its amounts recomputed.
struct Line {
    int ctrl = 0;
    QString product, description;
    int unit = 0;
    double cantidad = 0, precio = 0;
};
void postLine(int order, const Line& line, const QString& ivaSetting, TCON_DB& conn);
// The order's lines by CTRL, each with its amount without VAT (TOTALSINIVA) as the save stores it
// (lineFigures at the VAT setting).
TListMapString orderLines(int order, const QString& ivaSetting, TCON_DB& conn);
int lineCount(int order, TCON_DB& conn);

struct Request {
    int cia = 1;
    QString className = "TFVentaServicios";
    Document document;
    int seriesId = 1;
    QString serie;  // "0" for a ticket
    int order = 0;
    int customer = 1;
    int creditDays = 0;
    int saleKind = 0;  // 0 cash, 1 credit
    QString reference;
    int bank = 0;
    QString paymentDescription;
    QString pointOfSale;
    int currency = 0;
    QString satPaymentForm;  // the SAT payment method: "PUE" or "PPD"
    QString usoCfdi;         // empty: the layout's default
    QString warehouse;
    QString login;
    double commission = 0;  // percent
    QString contact, customerContact, purchaseOrder, conditions, remarks;
    QString ivaSetting = "16";
    int maxLines = 500;  // "NUM_PROD"
    TPAGOS payment;      // a credit note's: the invoice it credits (ServiceCreditNote)
    QString version;     // of the CFDI an invoice or credit note gets ("4.0" or "3.3")
    // The global information of a CFDI to the general public, stored with the document; none
    // for any other receiver.
    std::optional<TEXTRADATABEAN> globalInformation;
};
struct Stored {
    int folio = 0;
    double subtotal = 0, iva = 0, total = 0;
    QDateTime when;
};
// The SAT payment method of the choice (0 "Pago en una sola exhibición" PUE, 1 "Pago en
// parcialidades" PPD); with none chosen (-1), the sale kind's: PPD on credit (1), PUE in cash.
QString paymentMethod(int choice, int saleKind);

// "Son mas de " + the limit + " PRODUCTOS" when the order has more lines than allowed.
QString tooManyLines(int order, int maxLines, TCON_DB& conn);
// Raises, for a credit note, that it names no active, stamped invoice to credit
// (ServiceCreditNote::named), or one that does not take the note: its total as the save stores it,
// in its currency, of its customer (CreditNoteRoom::require). Returns the payment record of the invoice it credits
// (the request's own for any other document). Reads on conn in the caller's transaction.
TPAGOS requireCreditedInvoice(const Request& request, TCON_DB& conn);
// Raises what may not be saved of the document's header (its totals and folio still 0), read on
// the save's connection.
using HeaderCheck = std::function<void(const TVENTAGRAL&, TCON_DB&)>;
// Takes the folio and stores the document on a connection of its own, in one transaction; what
// requireCreditedInvoice or beforeFolio raises stops it before the folio is taken. A failure after
// rolls back and raises kFailure + the cause. A credit note relates the invoice it credits
// (TipoRelacion 01) and credits its receivable by exactly its total (creditnote::credit); it writes
// no charge, payment or receivable of its own.
Stored save(const Request& request, const DirectSaleSave::Database& database, const HeaderCheck& beforeFolio = {});

}  // namespace ServiceSale
