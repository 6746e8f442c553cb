#pragma once
#include <QList>
#include <QString>

class TCON_DB;

// A filter list of the report screens: the "all" entry (key 0) first, then the catalog's rows.
struct FilterChoice {
    int key = 0;
    QString description;
};
using FilterList = QList<FilterChoice>;

// The brand, grade and classification lists of the stock report screens.
struct ReportFilterCatalogs {
    FilterList brands, grades, classifications;
    static ReportFilterCatalogs load(TCON_DB& conn);
    // Entry n of a list; entry 0, or one outside it, is the "all" entry.
    static FilterChoice choice(const FilterList& list, int index);
};
