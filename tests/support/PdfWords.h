#pragma once
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

// The words of a PDF with their boxes, as `pdftotext -bbox` reads them back, and the checks a
// printout must pass as a reader sees it.
struct PdfWord {
    int page = 0;  // from 0
    QString text;
    QRectF box;  // points from the page's top-left corner
};
QList<PdfWord> pdfWords(const QString& path);

// Each pair of words of one page whose boxes overlap by more than a sliver, told as
// "page N: 'A' over 'B'".
QStringList overlappingWords(const QList<PdfWord>& words);

// Each label of `labels` (a caption such as "PUNTO VENTA:") printed with nothing after it on
// its line, told as "'PUNTO VENTA:' on page N has no value"; a label not printed at all is told
// as "'X' not printed".
QStringList emptyHeadingFields(const QList<PdfWord>& words, const QStringList& labels);

// On the first page, the first word of `title` must lie above the first word of every phrase
// of `below` (a column title, a detail value); each phrase printed higher is told.
QStringList printedAboveTitle(const QList<PdfWord>& words, const QString& title, const QStringList& below);
