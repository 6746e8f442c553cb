#pragma once
#include "cfdi/rules/ICFDI.h"

class TCON_DB;

// Chooses the builder by the CFDI version text: exactly "4.0" gives the 4.0 builder, any other
// text (empty included) the 3.3 builder; typeCFDI tells which.
class tCFDIFactory {
public:
    // The version of one stored document (its extra data).
    static ICFDIPtr getVersionCFD(const QString& versionCFDI, TCON_DB& CONN, TTypeCFDI& typeCFDI);
    // The settings' "VERSION_CFDI", empty when absent: new documents.
    static ICFDIPtr getVersionCFD(const TMapString& PS, TCON_DB& CONN, TTypeCFDI& typeCFDI);
};
