#pragma once
#include "cfdi/records/TFCDI_BEAN.h"
#include "cfdi/records/TWS_BEAN.h"
#include "cfdi/rules/StampedReply.h"
#include "cfdi/rules/TRESULT_WS.h"
#include "core/base/RowTypes.h"

class TCON_DB;
class TXMLDocument;

// Runs one stamping, cancellation or status query through the endpoint row: the row's ID_WS
// chooses the provider, stamping and cancellation are bracketed by an attempt row, and the
// outcome is left in RESULTADO.
class TWS {
public:
    // Selector 1 takes the active row, any other value the row with that ID_WS.
    TWS(const TCON_DB& conn, int selector);

    // Stamps the built document; settings must hold "PATH_APP" for row 2. A reply counts as
    // stamped only when StampedReply accepts it; a failure always carries a reason.
    void EXEC_WS_TIMBRADO(const TXMLDocument& doc, const TMapString& settings, TCON_DB& conn, TFCDI_BEAN& attempt);
    // Cancels the stamped CFDI; returns the cancellation attempt.
    TFCDI_BEAN CANCELAR_CFDI(const TFCDI_BEAN& stamped, const QString& rfcEmisor, TCON_DB& conn);
    // The status of the stamped CFDI: the SOAP provider's status code, or 0 once the SAT's own
    // service (row 6) answered the expression made of keys "RE", "RR", "TO" and "SE"; -1 when no
    // call was made or it failed.
    int GET_STATUS_CFDI(const TFCDI_BEAN& stamped, const TMapString* keys, TCON_DB& conn);

    TWS_BEAN WS_BEAN;
    TRESULT_WS RESULTADO;
    // The checked stamped CFDI of a stamping RESULTADO counts as stamped.
    StampedCfdi STAMPED;
};
