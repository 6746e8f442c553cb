#pragma once
#include "core/base/RowTypes.h"
#include <QDate>
#include <QString>

class TCON_DB;
namespace db {
class Query;
}

// The query of a journal's lines over a period: its filter, its rows and total, their export
// and the filter the printouts read.
class JournalQuery {
public:
    struct Filter {
        QDate first, last;
        int subClass = -1;  // -1 every class ("AMBOS"), 0 "NO CONTABLE", 1 "FISCAL"
        QString account = "-1";
        QString subAccount = "-1";
    };

    JournalQuery(int kind, TCON_DB& conn) : kind_(kind), conn_(conn) {}

    // The filter dictionary of the statements.
    static TMapString filterOf(const Filter& filter);
    // "EGRESOS " or "INGRESOS ".
    QString titleWord() const;
    // The title word + "DEL" + the first day + " AL " + the last day.
    QString subtitle(const Filter& filter) const;

    // Opens the lines of the period by entry and line into rows and answers their total.
    double search(const Filter& filter, db::Query& rows);
    // Writes the rows as a text file in the reports folder of the settings.
    void exportRows(const TMapString& settings, const Filter& filter, db::Query& rows) const;
    // The filter with the title, subtitle and kind the printouts read.
    TMapString reportParams(const Filter& filter) const;

private:
    int kind_;
    TCON_DB& conn_;
};
