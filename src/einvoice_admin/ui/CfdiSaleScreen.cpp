/*
 * Fits a sale screen to CFDI documents by hiding choice groups and adding line tabs.
 */
#include "einvoice_admin/ui/CfdiSaleScreen.h"
#include "sales/ui/TFVENTASGRAL.h"
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>

void hideSaleChoices(TFVENTASGRAL& screen)
{
    for (QWidget* w : {static_cast<QWidget*>(screen.RGventa), static_cast<QWidget*>(screen.RGTIPO_IMP),
                       static_cast<QWidget*>(screen.RGPRECIOS)})
        w->hide();
    screen.LSERIE->show();
    screen.keepInvoicePrintKind();
}

void addLinesPage(TFVENTASGRAL& screen, QWidget* page, const QString& caption)
{
    // The scroll area takes ownership of page, and the tab widget takes ownership of the scroll
    // area.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setWidget(page);
    screen.PCDETALLEVENTA->addTab(scroll, caption);
}
