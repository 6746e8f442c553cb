#pragma once

class TFVENTASGRAL;

// What the CFDI document screens hide of the sale screen: sale kind, print kind and price list;
// the series is shown and the print kind is the invoice's.
void hideSaleChoices(TFVENTASGRAL& screen);
