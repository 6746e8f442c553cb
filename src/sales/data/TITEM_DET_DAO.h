#pragma once
#include "core/base/RowTypes.h"
#include "sales/records/TITEM_DET_BEAN.h"

class TCON_DB;

// Descriptions of exit-folio lines (FAC_DET_SAL_ALM), by company, exit folio and line
// number; nothing is committed.
class TITEM_DET_DAO {
public:
    static void INSERT(const TITEM_DET_BEAN& ITEM_DET, TCON_DB& CONN);
    static void UPDATE_SAL_ALM(const TITEM_DET_BEAN& ITEM_DET, TCON_DB& CONN);
    static void DELETE_SAL_ALM(const TITEM_DET_BEAN& ITEM_DET, TCON_DB& CONN);
    static TListMapString SELECT_ITEM_DET_FROM_SAL_ALM(const TITEM_DET_BEAN& ITEM_DET, TCON_DB& CONN);
};

// Descriptions of document lines (FAC_DET_DESC), by company, kind, series, folio and line;
// nothing is committed.
class TITEM_DET_FAC_DAO {
public:
    // Stores the trimmed description with the exit folio it came from.
    static void INSERT(const TITEM_DET_BEAN& ITEM_DET, TCON_DB& CONN);
    // The same, only for a line that has a description (tickets copied into an invoice).
    static void INSERT_DET_FROM_COPY_TICKET(const TITEM_DET_BEAN& ITEM_DET, TCON_DB& CONN);
    static TListMapString SELECT_ITEM_DET_(const TITEM_DET_BEAN& ITEM_DET, TCON_DB& CONN);
};
