#pragma once
#include "core/base/RowTypes.h"
#include "platform/db/Query.h"
#include "platform/report/DataSource.h"
#include "reports/print/ReportForm.h"
#include <QSet>

class TCON_DB;

// The packing-list detail: per product its boxes and weight, then every weighed box, a fixed
// number of boxes a line. Totals and box numbers start again on every rendering.
class PackingListDetail : public ReportForm {
public:
    void PRINT_RPT(TDATA_GEN& DATOS) override;
    rpt::Report& report() const { return *component(); }

protected:
    // boxesPerLine columns of box number and weight; the title resets the totals before it
    // prints or, with resetAfterTitle, after.
    PackingListDetail(const rpt::PageSetup& page, int boxesPerLine, bool resetAfterTitle);

private:
    void setText(const QString& name, const QString& text) const;
    void printProduct(int index);
    void printBoxes();

    const int boxesPerLine_;
    int TRX = 0;
    TCON_DB* CONDB = nullptr;
    db::Query IBQCAJAS;
    TListMapString DATOSGRAL;
    QString CB_PROD;
    int CTRLCAJA = 0;
    double TOTCAJAS = 0;
    double TOTPESO = 0;
};

// On a 74.6 mm roll, 4 boxes a line.
class TFQRROMANEODET : public PackingListDetail {
public:
    TFQRROMANEODET();
};

// On letter paper, 10 boxes a line.
class TFQRROMDETBIG : public PackingListDetail {
public:
    TFQRROMDETBIG();
};

// The columns of a query under the names a design binds: renamed columns, fixed values, and
// nothing for a column the query lacks.
class ColumnSource : public rpt::DataSource {
public:
    explicit ColumnSource(db::Query& query) : query_(query) {}
    // Takes the query's columns after it was opened, with the names and values that stand in.
    void setColumns(const QMap<QString, QString>& renamed, const QMap<QString, QVariant>& fixed);

    void first() override;
    void next() override;
    bool eof() const override;
    QVariant value(const QString& field) const override;

private:
    db::Query& query_;
    QSet<QString> columns_;
    QMap<QString, QString> renamed_;
    QMap<QString, QVariant> fixed_;
};

// A roll ticket to count stock: the pre-inventory of a packing list (products whose weight
// differs from stock) or the stock of the chosen warehouses, with blanks for the count.
class TFQRINVENTICKET : public ReportForm {
public:
    TFQRINVENTICKET();
    void PRINT_RPT(TDATA_GEN& DATOS) override;
    rpt::Report& report() const { return *component(); }

private:
    void setText(const QString& name, const QString& text) const;

    db::Query query_;
    ColumnSource source_{query_};
};

// The delivery route sheet: the route's head and each document with what it still owes.
class TFQRRUTA : public ReportForm {
public:
    TFQRRUTA();
    void PRINT_RPT(TDATA_GEN& DATOS) override;
    rpt::Report& report() const { return *component(); }

private:
    void setText(const QString& name, const QString& text) const;
    void printDocument(int index);

    int NUM_DET = 0;
    double TOTALXCOB = 0;
    TCON_DB* condb = nullptr;
    QString ALMACEN;
    TListMapString LIST_DET;
};
