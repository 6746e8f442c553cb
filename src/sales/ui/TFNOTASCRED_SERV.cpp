/*
 * Extends the service sale screen with a list of the customer's invoices that can be credited.
 * LOAD_DOC_REL fills the list and DOC_RELChange turns the picked entry into PAGOS, which also
 * serves to find that entry again at the next load.
 */
#include "sales/ui/TFNOTASCRED_SERV.h"
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "platform/ui/UiMessages.h"
#include <QComboBox>
#include <QPushButton>

TFNOTASCRED_SERV::TFNOTASCRED_SERV(QWidget* parent) : TFVentaServicios("TFNOTASCRED_SERV", parent)
{
    setWindowTitle("NOTA DE CREDITO DE SERVICIOS");
    // Each entry shown whole, what notes may still credit its invoice included.
    CBDOC_REL = new QComboBox;
    CBDOC_REL->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    CBDOC_REL->setMinimumContentsLength(40);
    addDocumentRow("DOC. REL.", CBDOC_REL);
    FormCreate();
    LOAD_DOC_REL();
    // The list follows the customer, and what notes may still credit each invoice after a note was
    // saved (after the save's own handler).
    const auto reload = [this] { ui::guarded(this, [this] { LOAD_DOC_REL(); }); };
    connect(CBCLI, &QComboBox::currentIndexChanged, this, reload);
    connect(BBGENERAR, &QPushButton::clicked, this, reload);
    connect(BBSAVE, &QPushButton::clicked, this, reload);
    connect(CBDOC_REL, &QComboBox::currentIndexChanged, this, [this] { DOC_RELChange(); });
}

void TFNOTASCRED_SERV::LOAD_DOC_REL()
{
    const TDMod& dm = TDMod::current();
    const int customer = chosenCustomer();
    invoices_ = inTransaction(*connection(), false,
                              [&] { return ServiceCreditNote::creditable(dm.CIA, customer, *connection()); });
    // Clearing the box would otherwise signal index -1, and DOC_RELChange would empty PAGOS before
    // the loop below compares it with the invoices.
    const QSignalBlocker quiet(CBDOC_REL);
    CBDOC_REL->clear();
    int kept = -1;
    for (const ServiceCreditNote::Invoice& invoice : invoices_) {
        if (PAGOS.VCLIENTE == customer && PAGOS.VSERIE_OR == invoice.serie && PAGOS.VFOLIO_OR == invoice.folio)
            kept = CBDOC_REL->count();
        CBDOC_REL->addItem(invoice.caption());
    }
    CBDOC_REL->setCurrentIndex(kept);
    // Called by hand because the signals are still blocked; an invoice no longer listed leaves
    // index -1 and so an empty PAGOS.
    DOC_RELChange();
}

void TFNOTASCRED_SERV::DOC_RELChange()
{
    const int picked = CBDOC_REL->currentIndex();
    // Entries are added in the order of invoices_, so the box index is also the list index.
    PAGOS = picked < 0 ? TPAGOS()
                       : ServiceCreditNote::paymentOf(TDMod::current().CIA, chosenCustomer(), invoices_.at(picked));
}
