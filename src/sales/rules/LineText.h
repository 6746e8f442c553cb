#pragma once
#include "sales/records/TITEM_DET_BEAN.h"
#include <QString>
#include <optional>

class TCON_DB;

// The free text of one exit-folio line (company, exit folio and line number of the record).
// On the caller's connection; nothing is committed.
class LineText {
public:
    // The stored text; none unless exactly one row is stored.
    static std::optional<QString> load(const TITEM_DET_BEAN& line, TCON_DB& conn);
    // Stores the text without its trailing blanks: an update of the stored row when one was
    // loaded, else an insert; an empty text deletes the line's text.
    static void save(TITEM_DET_BEAN& line, const QString& text, bool stored, TCON_DB& conn);
};
