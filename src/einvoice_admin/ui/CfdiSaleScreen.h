#pragma once
#include <QString>

class TFVENTASGRAL;

// What the CFDI document screens hide of the sale screen: sale kind, print kind and price list;
// the series is shown and the print kind is the invoice's, for every document of the window.
void hideSaleChoices(TFVENTASGRAL& screen);

class QWidget;
// A page of the sale screen's line tabs; it scrolls, so it never makes the screen taller.
void addLinesPage(TFVENTASGRAL& screen, QWidget* page, const QString& caption);
