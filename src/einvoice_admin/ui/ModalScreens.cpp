/*
 * Runs a screen as a modal dialog in a nested event loop, and picks a currency that way.
 */
#include "einvoice_admin/ui/ModalScreens.h"
#include "core/rules/TDMod.h"
#include "core/ui/SmallCatalogs.h"
#include <QEventLoop>

void showModal(QWidget* screen, QWidget* owner)
{
    screen->setParent(owner, Qt::Dialog);
    screen->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    // The loop ends on destruction, so a screen merely hidden would keep the caller waiting.
    QObject::connect(screen, &QObject::destroyed, &loop, &QEventLoop::quit);
    screen->show();
    loop.exec();
}

std::optional<PickedCurrency> pickCurrency(QWidget* owner)
{
    auto* catalog = new TFMONEDA;
    catalog->setPicker();
    showModal(catalog, owner);
    // The catalog is gone by now; its choice remains in TDMod.
    const TDMod& run = TDMod::current();
    if (run.SEL_ID_SAT.isEmpty())
        return std::nullopt;
    return PickedCurrency{run.SEL_ID_SAT, run.SEL_DESC_SAT, run.SEL_ID_MONEDA.toInt()};
}
