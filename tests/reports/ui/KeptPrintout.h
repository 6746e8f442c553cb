#pragma once
// The printed CFDI the demo company cannot feed (it holds no stamped document) are checked on
// the stamped documents of these fixtures: each PDF is kept beside the demo day's printouts
// (build/printouts/cfdi/<registry name>.pdf) and read back for words printed over others, texts
// printed against each other and words past the paper.
#include "support/PdfWords.h"
#include "support/PrintTo.h"
#include <QDir>
#include <QFile>

inline QStringList keptAndRead(const QString& name, const QString& pdf)
{
    const QString folder = QStringLiteral(TRESOLAN_PRINTOUTS_DIR) + "/cfdi";
    QDir().mkpath(folder);
    const QString kept = folder + "/" + name + ".pdf";
    QFile::remove(kept);
    QFile::copy(pdf, kept);
    const QList<PdfWord> words = pdfWords(pdf);
    return readingFaults(words, pdf);
}
