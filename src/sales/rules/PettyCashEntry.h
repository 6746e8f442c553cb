#pragma once
#include "core/base/RowTypes.h"
#include <QString>

class TCON_DB;

// Writes down money taken out of the till ("GUARDAR" of the petty cash): one movement "E" of
// the workstation's point of sale ("CN", which must exist) at the server's time, committed on
// a connection of its own. An amount that is not a number stops it before anything is written.
class PettyCashEntry {
public:
    static void save(TCON_DB& conn, const TMapString& settings, int userId, const QString& description,
                     const QString& amount);
};
