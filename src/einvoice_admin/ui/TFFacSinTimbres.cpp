/*
 * Takes a series and folio, lets UnstampedInvoicePrint prepare layout, mode and data, and hands
 * them to the report chooser.
 */
#include "einvoice_admin/ui/TFFacSinTimbres.h"
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "einvoice_admin/rules/UnstampedInvoicePrint.h"
#include "platform/ui/UiMessages.h"
#include "reports/print/TLOAD_REPORT.h"
#include <QFormLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>

TFFacSinTimbres::TFFacSinTimbres(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("Impresion Facturas sin Timbres");
    VCONN = TDMod::current().newConnection();
    auto* form = new QFormLayout(this);
    EDSERIE = new QLineEdit;
    EDFOLIO = new QLineEdit;
    // Limits typing to digits up to 999999999, which fits an int; an empty box still reaches
    // BBPRINTClick as folio 0.
    EDFOLIO->setValidator(new QIntValidator(0, 999999999, EDFOLIO));
    BBPRINT = new QPushButton("IMPRIMIR");
    form->addRow("SERIE", EDSERIE);
    form->addRow("FOLIO", EDFOLIO);
    form->addRow(BBPRINT);
    connect(BBPRINT, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { BBPRINTClick(); }); });
    resize(360, 140);
}

// An exception leaving a destructor would end the program, so a failed close is swallowed.
TFFacSinTimbres::~TFFacSinTimbres()
{
    try {
        TCON_DB::CLOSE_CONN(VCONN.get());
    } catch (...) {
        // It only read.
    }
}

void TFFacSinTimbres::BBPRINTClick()
{
    TDMod& run = TDMod::current();
    // A copy, so preparing the print cannot alter the parameters shared by the session.
    TMapString params = run.PARAMS;
    UnstampedInvoicePrint::Impresion p = UnstampedInvoicePrint::prepare(EDSERIE->text(), EDFOLIO->text().toInt(),
                                                                        run.CIA, run.ALMACEN.GET_ALM(), params, *VCONN);
    const QString answer = TLOAD_REPORT().CHOOSE_REPORT(p.layout, p.mode, p.datos);
    // Ends the transaction the print read in, while the connection stays open for the next print.
    // It comes before the message, so no transaction waits for the user.
    TCON_DB::COMMIT(VCONN.get(), false);
    if (answer != "OK")
        ui::info(answer, this);
}
