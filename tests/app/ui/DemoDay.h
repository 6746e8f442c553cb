#pragma once
// The documents of a shop day on the demo company, made through the rules classes the screens
// call, as the screens call them: tickets paid by card or in two ways (with a promotion's
// discounted line and the IEPS product), a quotation, a cancelled ticket, a return, money out
// of the till and a transfer between the demo's two warehouses. Each step commits as its screen
// does; the test reads what they left.
#include "DemoSession.h"
#include "core/base/TCON_DB.h"
#include "core/base/TUTILS_DB.h"
#include "core/records/TCAMBIO.h"
#include "inventory/rules/DirectTransfer.h"
#include "platform/base/AppError.h"
#include "sales/data/ExitFolioPricing.h"
#include "sales/data/TITEM_DET_DAO.h"
#include "sales/rules/DirectSaleSave.h"
#include "sales/rules/PettyCashEntry.h"
#include "sales/rules/SaleExitFolio.h"
#include "sales/rules/SaleLineEntry.h"
#include "sales/rules/SaleLineFlags.h"
#include "sales/rules/SalePayments.h"
#include "sales/rules/TDEVDAO.h"
#include "sales/rules/TicketCancellation.h"
#include "sales/ui/SalePrint.h"
#include <memory>

namespace demo_day {

// One payment line of the collection dialog: its payment type and the part it covers (the
// last line takes what is left).
struct Paid {
    qint16 type;
    QString description;
    double amount = 0;
};

class Day {
public:
    explicit Day(DemoSession& demo) : dm_(*demo.dmod), screen_(dm_.newConnection()) {}

    // A new exit folio of the counter customer with one line per barcode, the product's
    // promotion taken when promo ("APLICAR PROMO"), as the cashier scans them; a note is the
    // first line's free text ("DETALLE").
    int enter(const QStringList& barcodes, bool promo = false, const QString& note = {})
    {
        TCON_DB& conn = *screen_;
        const int folSal = SaleExitFolio::takeNew(conn);
        const QDateTime now = TUTILS_DB::SERVER_DATETIME(conn);
        SaleExitFolio::PreSale pre;
        pre.folio = folSal;
        pre.customer = 1;
        pre.login = dm_.LOGIN;
        pre.promo = promo;
        SaleExitFolio::savePreventa(pre, now, conn);
        SaleLineFlags flags;
        flags.openSale();
        SaleLineEntry::Lookup lookup;
        lookup.cia = dm_.CIA;
        lookup.vatRate = "16";
        lookup.warehouse = dm_.ALMACEN.GET_ALM();
        lookup.validatePromo = promo;
        lookup.promoDate = now.date();
        for (const QString& cb : barcodes) {
            TMATERIA m = SaleLineEntry::findByBarcode(cb, lookup, conn);
            if (m.CVE_ALM.trimmed().isEmpty())
                throw AppError("no product " + cb);
            SaleLineEntry::pricesWithoutTaxes(m, conn);
            SaleLineEntry::insert(flags, dm_.CIA, folSal, 1, 0, now, m, conn);
        }
        if (!note.isEmpty()) {
            TITEM_DET_BEAN text;
            text.VCIA = dm_.CIA;
            text.VFOL_SAL_ALM = folSal;
            text.VID_CAJA = 1;
            text.VDESC_ITEM = note;
            TITEM_DET_DAO::INSERT(text, conn);
        }
        TCON_DB::COMMIT(&conn, false);
        return folSal;
    }

    // Saves the exit folio as a cash-sale ticket of the counter customer collected in the lines
    // paid; returns the ticket's folio.
    int ticket(int folSal, const QList<Paid>& paid)
    {
        TCON_DB& conn = *screen_;
        SaleHeaderInput in;
        in.cia = dm_.CIA;
        in.className = "TFVENTADIRECTA";
        in.customer = 1;
        in.folSal = folSal;
        in.login = dm_.LOGIN;
        in.computerName = dm_.PARAMS.value("CN");
        in.commission = "0";
        in.pepsOnSale = true;
        in.warehouse = dm_.ALMACEN.GET_ALM();
        in.paymentType = paid.first().type;
        in.paymentTypeText = paid.first().description;
        const QDateTime now = SaleHeaderGathering::prepare(dm_.CIA, folSal, conn);
        SaleLinesView::Sale lines;
        lines.cia = dm_.CIA;
        lines.folio = folSal;
        lines.customer = 1;
        lines.priceMode = 1;
        const TListMapString grouped = SaleLinesView::grouped(lines, ExitFolioPricing::ANY_STATUS, conn);
        const double total = SalePayments::amountToCollect(SaleLinesView::totals(lines, grouped, conn).total);
        TCON_DB::COMMIT(&conn, false);
        GatheredSale sale = SaleHeaderGathering::gather(in, total, now, conn);
        QList<TDATA_PAGO> collected;
        double left = total;
        for (int i = 0; i < paid.size(); ++i) {
            TDATA_PAGO p;
            p.CTRL = i + 1;
            p.ID_PAGO = paid[i].type;
            p.DESC_PAGO = paid[i].description;
            p.importe = p.IMPORTE_REAL = i + 1 == paid.size() ? left : paid[i].amount;
            left -= p.IMPORTE_REAL;
            collected << p;
        }
        SalePayments::fromPaymentLines(collected, sale.exchangeRate, sale.venta);
        sale.venta.VRECIBO = total;
        DirectSaleSave::Request request;
        request.lines = lines;
        request.options.warehouse = in.warehouse;
        request.counter = "T";
        const QString warning = DirectSaleSave::store(sale, request, {dm_.DBZUVA.databaseName, dm_.DBZUVA.params});
        if (!warning.isEmpty())
            throw AppError(warning);
        return sale.venta.vfolio;
    }

    // The exit folio kept as a quotation of the credit customer and previewed ("COTIZACION"),
    // its VAT apart ("DESGLOSAR IVA").
    void quotation(int folSal)
    {
        SalePrint::Quotation q;
        q.cia = dm_.CIA;
        q.folSal = folSal;
        q.customer = 2;
        q.dateTime = TUTILS_DB::SERVER_DATETIME(*screen_).toString("dd/MM/yyyy hh:mm:ss");
        q.paymentType = "EFECTIVO";
        q.remarks = "PRECIOS SUJETOS A CAMBIO";
        q.warehouse = dm_.ALMACEN.GET_ALM();
        q.vatApart = true;
        SalePrint::printQuotation(q, dm_.PARAMS, *screen_);
    }

    // "CANCELAR TICKET" of a whole ticket.
    void cancel(int folio)
    {
        TicketCancellation::Request r;
        r.cia = dm_.CIA;
        r.folio = folio;
        r.reason = "EL CLIENTE NO LLEVO LA MERCANCIA";
        r.code = "0";
        r.login = dm_.LOGIN;
        r.userId = dm_.ID_USER;
        r.warehouse = dm_.ALMACEN.GET_ALM();
        r.nomSys = dm_.PARAMS.value("NOM_SYS");
        TicketCancellation({dm_.DBZUVA.databaseName, dm_.DBZUVA.params}).cancel(r, [](const QString&) {
            return true;
        });
    }

    // "DEVOLUCION" of `quantity` of a ticket's first line; returns the return document.
    TVENTAGRAL giveBack(int folio, double quantity)
    {
        const int trx = TDEVDAO::START_DEV(folio, "0", dm_.CIA, *screen_);
        TDEVDAO::UPDATE_X_DEV(trx, 1, quantity, *screen_);
        TCON_DB::COMMIT(screen_.get(), false);
        return TDEVDAO::DO_DEVOLUCION(dm_.PARAMS, trx, {dm_.DBZUVA.databaseName, dm_.DBZUVA.params}, dm_.CIA, "0",
                                      folio, 2)
            .document;
    }

    // "CAJA CHICA": money taken out of the till.
    void pettyCash(const QString& description, const QString& amount)
    {
        std::unique_ptr<TCON_DB> conn = dm_.newConnection();
        PettyCashEntry::save(*conn, dm_.PARAMS, dm_.ID_USER, description, amount);
    }

    // "TRASPASO DIRECTO" from origin to destination of (barcode, quantity) lines; returns its folio.
    int transfer(const QString& origin, const QString& destination, const QList<std::pair<QString, QString>>& lines)
    {
        DirectTransfer t(dm_);
        t.setOrigin(origin);
        const QString refused = t.accept(t.TRX_INICIAL(), origin, destination);
        if (!refused.isEmpty())
            throw AppError(refused);
        for (const auto& [cb, quantity] : lines) {
            if (!t.selectProduct(cb))
                throw AppError("no product " + cb);
            t.add(quantity, "1");
        }
        const QString warning = t.save("SURTIDO A BODEGA");
        if (!warning.isEmpty())
            throw AppError(warning);
        return t.folio();
    }

private:
    TDMod& dm_;
    std::unique_ptr<TCON_DB> screen_;
};

}  // namespace demo_day
