#pragma once
#include <QString>
#include <QStringList>

struct TDATA_GEN;

// The plain (non-CFDI) invoice layout is filled by folio and warehouse instead of PRINT_RPT.
class IPRINT_FAC {
public:
    virtual ~IPRINT_FAC() = default;
    virtual void PRINT_FAC(int VFOL, const QString& VPALM) = 0;
};

// The report registry every screen prints through: finds the printout by form class name
// or by layout key and document type, fills it from the record and previews (0), prints (1)
// or exports it as PDF (2) or spreadsheet (3). Callers create one per print action.
class TLOAD_REPORT {
public:
    TLOAD_REPORT();

    QString CHOOSE_SIMPLE_REPORT(const QString& NAME_REPORT, qint16 PRINT_, TDATA_GEN& DATOS);
    QString CHOOSE_REPORT(const QString& NAME_REPORT, qint16 PRINT_, TDATA_GEN& DATOS);

    QStringList REPORT_LIST;
};
