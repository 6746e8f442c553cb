/*
 * Kind 1 gets an empty file name and mode 0; otherwise series "A 1" with folio 25 gives
 * "NR_A1_25.PDF" after the folder.
 */
#include "sales/rules/SalesQueryPrinting.h"

namespace salesprint {

QString rollTicketFile(const QString& folder, int kind, const QString& serie, int folio)
{
    if (kind == 1)
        return {};
    return folder + "NR_" + QString(serie).remove(' ') + "_" + QString::number(folio) + ".PDF";
}

int printMode(int kind, const TMapString& settings) { return kind != 1 && settings.value("IMP_TICKET") == "S" ? 1 : 0; }

}  // namespace salesprint
