#pragma once
#include "core/base/RowTypes.h"
#include <QString>

// How the sales query prints or files a listed document.
namespace salesprint {

// The roll ticket a document is filed under in the CFDI folder: "NR_" + series without blanks +
// "_" + folio + ".PDF". Invoices get none: their file name belongs to the printed CFDI.
QString rollTicketFile(const QString& folder, int kind, const QString& serie, int folio);
// Invoices are previewed (0); other documents are printed (1) when "IMP_TICKET" is "S".
int printMode(int kind, const TMapString& settings);

}  // namespace salesprint
