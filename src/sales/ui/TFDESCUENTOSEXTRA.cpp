/*
 * Adds an extra percentage discount to one ticket, in the order load, preview, save. LOAD_TICKET
 * reads the ticket into VENTADATA, preview recomputes the total from those lines whenever the
 * percent changes, and SAVE hands the last previewed percent to the service. FOL_TICKET and
 * newporcentajeExtra carry the state between these steps, so SAVE does not read the two text boxes
 * for them again. BSAVE is enabled only while a loaded ticket matches the number on screen.
 */
#include "sales/ui/TFDESCUENTOSEXTRA.h"
#include "core/base/FormatFloat.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "platform/base/AppError.h"
#include "platform/ui/UiMessages.h"
#include "sales/rules/TDescuentosExtraService.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kMoney = "###,###,##0.00";
}  // namespace

TFDESCUENTOSEXTRA::TFDESCUENTOSEXTRA(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("DESCUENTO EXTRA");
    CONDB_C = TDMod::current().newConnection();
    EDFOL = new QLineEdit;
    EdSERIE = new QLineEdit("0");
    EdSERIE->setReadOnly(true);
    EdSERIE->setMaximumWidth(50);
    BLOAD = new QPushButton("...");
    BLOAD->setMaximumWidth(40);
    auto* ticket = new QHBoxLayout;
    ticket->addWidget(EDFOL);
    ticket->addWidget(BLOAD);
    ticket->addWidget(new QLabel("SERIE"));
    ticket->addWidget(EdSERIE);
    LIMPORTE = new QLabel;
    EDPORC = new QLineEdit("0.0");
    LNUEVO = new QLabel;
    for (QLabel* amount : {LIMPORTE, LNUEVO})
        amount->setStyleSheet("font-weight: bold; font-size: 14pt");
    BSAVE = new QPushButton("GUARDAR");
    BSAVE->setEnabled(false);
    auto* form = new QFormLayout;
    form->addRow("NUM VENTA", ticket);
    form->addRow("IMPORTE", LIMPORTE);
    form->addRow("% DESCUENTO EXTRA", EDPORC);
    form->addRow("NUEVO IMPORTE", LNUEVO);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(BSAVE, 0, Qt::AlignRight);
    layout->addStretch();
    resize(460, 240);

    // SAVE works on FOL_TICKET, the number last loaded, so editing the box turns saving off until
    // the ticket shown is loaded.
    connect(EDFOL, &QLineEdit::textEdited, this, [this] { BSAVE->setEnabled(false); });
    connect(BLOAD, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { LOAD_TICKET(); }); });
    connect(EDPORC, &QLineEdit::textChanged, this, [this] { preview(); });
    connect(BSAVE, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { SAVE(); }); });
}

TFDESCUENTOSEXTRA::~TFDESCUENTOSEXTRA()
{
    // The destructor body runs before the members are destroyed, so the connection still exists
    // here to roll back uncommitted work.
    if (CONDB_C)
        TCON_DB::ROLLBACK(CONDB_C.get());
}

void TFDESCUENTOSEXTRA::LOAD_TICKET()
{
    // Turned off first, so a number that cannot be read or a failed load leaves saving disabled.
    BSAVE->setEnabled(false);
    FOL_TICKET = sysfmt::toIntOrRaise(EDFOL->text().trimmed());
    try {
        VENTADATA = TDescuentosExtraService::loadTicket(FOL_TICKET, *CONDB_C, TDMod::current().CIA);
        TCON_DB::COMMIT(CONDB_C.get(), false);
    } catch (const std::exception&) {
        TCON_DB::ROLLBACK(CONDB_C.get());
        throw;
    }
    importeOr = VENTADATA.VENTAG.vtotal;
    LIMPORTE->setText(formatFloat(kMoney, importeOr));
    // A percent typed before loading is applied to the new lines at once.
    preview();
    BSAVE->setEnabled(true);
}

void TFDESCUENTOSEXTRA::preview()
{
    // Empty or unreadable text counts as 0 percent, and that 0 is also what SAVE would send.
    newporcentajeExtra = sysfmt::toFloat(EDPORC->text().trimmed()).value_or(0);
    LNUEVO->setText(formatFloat(kMoney, TDescuentosExtraService::previewTotal(VENTADATA.LIST_V, newporcentajeExtra)));
}

void TFDESCUENTOSEXTRA::SAVE()
{
    const TDMod& run = TDMod::current();
    try {
        TDescuentosExtraService::addDescuentoExtraVenta(run.PARAMS, EdSERIE->text(), *CONDB_C, newporcentajeExtra,
                                                        VENTADATA.VENTAG.vtipo_doc, FOL_TICKET, run.CIA);
    } catch (const std::exception& e) {
        throw ui::retold(e, [](const QString& shown) { return refusalText(shown); });
    }
    // Reached only on success: the same discount cannot be added twice without loading again,
    // while a refusal leaves the button enabled for another try.
    BSAVE->setEnabled(false);
    ui::info("Descuento agregado", this);
}
