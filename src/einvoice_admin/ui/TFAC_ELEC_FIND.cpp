/*
 * Lets the user pick a stamped CFDI from the list and passes its UUID back through the shared
 * TDMod::current().CFDI_REL.UUID_REL.
 */
#include "einvoice_admin/ui/TFAC_ELEC_FIND.h"
#include "core/rules/TDMod.h"
#include "inventory/ui/RouteUi.h"
#include "platform/ui/UiMessages.h"
#include <QPushButton>
#include <QVBoxLayout>

TFAC_ELEC_FIND::TFAC_ELEC_FIND(QWidget* parent) : TFAC_ELEC_ADM(parent)
{
    setWindowTitle("FAC_ELEC_FIND");
    resultPanel->hide();
    // Cleared so that closing without a choice makes pick() return an empty string and not the
    // previous UUID.
    TDMod::current().CFDI_REL.UUID_REL.clear();
    BBFIND_CLI->setEnabled(true);
    BitBtn1 = new QPushButton("SELECCIONAR CFDI");
    actionsLayout->addWidget(BitBtn1, 0, Qt::AlignLeft);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { BitBtn1Click(); }); });
}

QString TFAC_ELEC_FIND::pick(QWidget* owner, std::optional<int> customer)
{
    auto* finder = new TFAC_ELEC_FIND;
    if (customer)
        finder->keepToCustomer(*customer);
    RouteUi::showModal(finder, owner);
    return TDMod::current().CFDI_REL.UUID_REL;
}

void TFAC_ELEC_FIND::BitBtn1Click()
{
    const std::optional<TMapString> row = currentRow();
    const QString uuid = row ? row->value("UUID").trimmed() : QString();
    // The throw skips close(), so the window stays open for another choice.
    if (uuid.isEmpty())
        throw AppError(kSIN_TIMBRE);
    TDMod::current().CFDI_REL.UUID_REL = uuid;
    close();
}
