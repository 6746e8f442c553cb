#pragma once
#include "platform/report/ReportOutput.h"
#include "support/TestTools.h"
#include <QStringList>

// Takes the print outlet while it lives and keeps each previewed printout as the text of its
// PDF, written in folder; a print is kept as "impreso".
class PdfPreview : public rpt::PrintOutlet {
public:
    explicit PdfPreview(QString folder) : folder_(std::move(folder)) { rpt::setPrintOutlet(this); }
    ~PdfPreview() override { rpt::setPrintOutlet(nullptr); }
    void preview(rpt::Report& report) override
    {
        const QString path = folder_ + QString("/vista%1.pdf").arg(texts.size());
        rpt::exportPdf(report, path);
        texts << pdfPages(path).join('\n');
    }
    void print(rpt::Report&) override { texts << "impreso"; }
    QStringList texts;

private:
    QString folder_;
};
