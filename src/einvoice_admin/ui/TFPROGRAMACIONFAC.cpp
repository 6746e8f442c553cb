/*
 * Offers one button that runs a fixed invoice template and shows its outcome.
 */
#include "einvoice_admin/ui/TFPROGRAMACIONFAC.h"
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "einvoice_admin/rules/TPROGSERVICES.h"
#include "platform/ui/UiMessages.h"
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kTemplate = 1;

}  // namespace

TFPROGRAMACIONFAC::TFPROGRAMACIONFAC(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("PROGRAMACION FACTURAS");
    setProperty("formClass", "TFPROGRAMACIONFAC");
    BEJECUTAR = new QPushButton("EJECUTAR PLANTILLA");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BEJECUTAR);
    layout->addStretch();
    resize(320, 120);
    connect(BEJECUTAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { EJECUTAR(); }); });
}

void TFPROGRAMACIONFAC::EJECUTAR()
{
    TDMod& dm = TDMod::current();
    // A new connection for each run keeps it apart from other work. If the template throws, commit
    // and message are skipped; otherwise the commit comes first, so nothing stays open while the
    // message waits.
    auto conn = dm.newConnection();
    const QString outcome = TPROGSERVICES::runTemplate(kTemplate, dm.PARAMS, *conn);
    TCON_DB::COMMIT(conn.get(), true);
    ui::info(outcome, this);
}
