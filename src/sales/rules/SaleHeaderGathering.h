#pragma once
#include "cfdi/records/TEXTRADATABEAN.h"
#include "platform/base/AppError.h"
#include "sales/records/TVENTAGRAL.h"
#include <QDateTime>
#include <QString>
#include <optional>

class TCON_DB;

// What the sale-entry screen shows when it is saved: the values its header controls hold.
struct SaleHeaderInput {
    int cia = 0;
    QString className;
    int printIndex = 1;  // RGTIPO_IMP: 0 "FACTURA", 1 "TICKET"
    int seriesId = 1;
    QString seriesText;
    int customer = 1;
    int specialCustomer = 0;
    int saleKind = 0;  // RGventa: 0 cash, 1 credit
    int folSal = 0;
    QString login;
    QString computerName;
    QString commission;       // setting "COMISION"
    bool pepsOnSale = false;  // setting "EJEC_INV_PEPS_EN_VENTAS"
    QString version;          // setting "VERSION"
    double discount = 0;      // ED_DESCUENTO
    double totIsr = 0, totIvaRet = 0, isrBase = 0, ivaRetBase = 0;
    QString isrRate, ivaRetRate;
    QString creditDays;  // LCOND_CRED
    QString remarks;
    QString warehouse;
    QString satPaymentForm;   // EDTP
    QString paymentTypeText;  // CBTIPO_PAGO
    QString conditions;       // edDesc_cond_pag
    int paymentType = 0;
    bool deferredPayment = false;  // the second payment method ("PPD")
    int bank = 0;
    bool invoiceWithDiscounts = false;
    bool ivaOnTickets = false;  // "DESGLOSAR IVA EN TICKETS"
    bool ieps = false;          // "DESGLOSAR IEPS"
    QString contact, purchaseOrder;
    QString received, change;  // texts of the run's collection record
    int currency = 0;
    QString exchangeRate;  // EDTCAMBIO
    QString relation, usoCfdi, exportKey;
    bool unitPriceWithoutTaxes = false;  // USAR_PU_SI
    int deliveryKind = 0;                // CBTIPOENTREGA index, -1 none
    bool globalReceiver = false;         // the CFDI needs its global information
    QString periodicity, months, year;   // the run's global-invoice data, kept only then
};

// The document header gathered from the screen and, for CFDI kinds, the extra data it points at.
struct GatheredSale {
    TVENTAGRAL venta;
    std::optional<TEXTRADATABEAN> extra;
    double exchangeRate = 1;  // of the sale's payments
    // The header, pointing at this record's extra data.
    TVENTAGRAL& linked()
    {
        venta.EXTRADATABEAN = extra ? &*extra : nullptr;
        return venta;
    }
};

// A save refused while its header is gathered: reason() is the refusal itself.
class HeaderRefused : public AppError {
public:
    explicit HeaderRefused(const QString& reason) : AppError(reason), reason_(reason)
    {
        within("Error: C_TFVENTAS_GRAL.SAVE ");
    }
    QString reason() const { return reason_; }

private:
    QString reason_;
};

// The header gathering of a sale's save: the checks of the customer's credit and the delivery
// kind, and the document header built from what the screen holds.
class SaleHeaderGathering {
public:
    static inline const QString kVoucherCommission = "COMISION_VALES";
    static inline const QString kCardCommission = "COMISION_TDCTDB";

    // Drops the exit folio's voucher- and card-commission lines (a save adds them again from its
    // own collection, so one that did not store never leaves its commission to be charged twice)
    // and returns the server's date and time; commits.
    static QDateTime prepare(int cia, int folSal, TCON_DB& conn);

    // The header of a sale of that total, taken at saleTime. A refusal commits the connection,
    // writes a LOGS_ERRORS row (module "VENTASD", the reason + "|FOL SAL:" + exit folio + "|")
    // and raises HeaderRefused.
    static GatheredSale gather(const SaleHeaderInput& in, double total, const QDateTime& saleTime, TCON_DB& conn);

    // The exchange rate of the sale's payments: 1 for the national currency (0) and 99, 0 for a
    // payment document, else EDTCAMBIO ("Error al tratar de obtener el tipo de cambio" when it is
    // not a number above 0).
    static double rate(const SaleHeaderInput& in);

    // The SAT payment form the document carries: EDTP, or the payment type's text when empty.
    static QString paymentForm(const QString& satPaymentForm, const QString& paymentTypeText);

    // A refusal of the header: commits the connection, writes the LOGS_ERRORS row of the exit
    // folio (the failure's whole words, logged, when the reason leaves some out) and gives the
    // exception to raise.
    static HeaderRefused refuse(const QString& reason, int folSal, const QString& pointOfSale,
                                const QDateTime& saleTime, TCON_DB& conn, const QString& logged = QString());

private:
    static GatheredSale build(const SaleHeaderInput& in, const QDateTime& saleTime);
};
