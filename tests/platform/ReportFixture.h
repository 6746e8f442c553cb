#pragma once
#include "platform/report/Report.h"
#include "platform/report/ReportOutput.h"
#include "support/TestTools.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Reports written to PDF in a folder of the test's own, amounts printed with two decimals.
namespace report_test {

using namespace rpt;

class ReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setMaskFormatter([](double v, const QString&) { return QString::number(v, 'f', 2); });
    }
    QString file(const QString& name) const { return dir.filePath(name); }
    QStringList pdf(Report& report)
    {
        const QString path = file(report.name + ".pdf");
        exportPdf(report, path);
        return pdfPages(path);
    }
    QTemporaryDir dir;
};

// count rows of a code "P0001"... and an amount 1, 2...
inline QList<QMap<QString, QVariant>> rows(int count)
{
    QList<QMap<QString, QVariant>> out;
    for (int i = 1; i <= count; ++i)
        out.append({{"CODIGO", QString("P%1").arg(i, 4, 10, QChar('0'))}, {"IMPORTE", i}});
    return out;
}

}  // namespace report_test
