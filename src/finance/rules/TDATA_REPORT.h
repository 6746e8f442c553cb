#pragma once
#include "core/base/RowTypes.h"
#include "finance/records/JournalRecords.h"

class TCON_DB;

// The charges of a journal per major account and month of a period, as the yearly report
// prints them.
class TDATA_REPORT {
public:
    // The accounts in key order, each with its months in date order; an entry of the period
    // without lines has no account and adds nothing.
    static QList<TDATA_cTA> LOAD_DATA(int VTIPO_GASTOS, const TMapString& VDATOS, TCON_DB& VCON);
    // The same from the rows of the statement (VYEAR, VMONTH, TOTAL, ID_CTA_MAYOR, DESC_CTA_MAYOR).
    static QList<TDATA_cTA> fold(const TListMapString& rows);
};
