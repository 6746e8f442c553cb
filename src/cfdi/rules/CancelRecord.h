#pragma once
#include "cfdi/records/TFCDI_BEAN.h"

class TCON_DB;

// The record of one cancellation of the stamped CFDI: kind 50, ID_TRAN from folio counter "Y"
// and FOLIO_CFDI from counter "U" (both taken at once, outside the caller's transaction),
// applied to the CFDI's folio and its note's series, started at the server's time, with the
// reason and substitute of stamped, and as XML the description of the cancellation until a
// receipt replaces it.
TFCDI_BEAN newCancelRecord(const TFCDI_BEAN& stamped, TCON_DB& conn);
