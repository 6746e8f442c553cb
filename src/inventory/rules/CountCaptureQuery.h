#pragma once
#include "inventory/records/TTOT_MOV.h"

class TCON_DB;

// Value of the posted lines of a range of count captures.
class CountCaptureQuery {
public:
    // Sums entries, exits and balances of the posted lines of the captures INI to FIN
    // (inclusive), each in its own warehouse; a number without lines is skipped, an end
    // below the start sums nothing.
    static TTOT_MOV balance(int INI, int FIN, TCON_DB& conn);
    // "###,###,00" as the screen shows it: digits grouped, no decimals.
    static QString importe(double value) { return formatFloat("###,###,##0", value); }
};
