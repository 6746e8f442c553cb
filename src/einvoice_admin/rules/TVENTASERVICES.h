#pragma once
#include "core/base/RowTypes.h"
#include <QString>

class TCON_DB;

// Sales that come from outside the program's own sale screens.
class TVENTASERVICES {
public:
    // Registers the sale of a CFDI stamped elsewhere (kind by the stamped-file screen's INDX:
    // invoice, credit note or payment document): its header, charge and receivable (none for a
    // payment document), no lines, committed on condb; and an open stamping attempt of the
    // document, with the CFDI's series, on a connection of its own. A failure rolls condb back
    // and raises its message; an attempt already written stays.
    static void ADD_VENTA_FROM_XML(const TMapString& PS, TCON_DB& condb, const QString& xml, int INDX);
};
