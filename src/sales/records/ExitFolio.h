#pragma once
#include <QString>

// A document's FOLIO_SAL is the exit folio by which its lines (SAL_PROD), pre-sale, extra data,
// related CFDI, complements and stock exits are kept, but for a service document (TIPO_FAC other
// than 0 or 2; none is 0), whose FOLIO_SAL is its service order's folio, which an exit folio may
// share: no row of that exit folio is its own.
namespace exitfolio {

constexpr int kNone = -1;

// The exit folio of a document of that FOLIO_SAL and TIPO_FAC; kNone for a service document.
inline int of(int folSal, int tipoFac) { return tipoFac == 0 || tipoFac == 2 ? folSal : kNone; }
// The SQL condition that the FOLIO_SAL of the VENTA row of the alias is an exit folio.
inline QString isExitFolio(const QString& sale) { return "COALESCE(" + sale + ".TIPO_FAC,0) IN (0,2)"; }

}  // namespace exitfolio
