#pragma once
#include <QLineF>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

// The words of a PDF with their boxes, as `pdftotext -bbox` reads them back, and the checks a
// printout must pass as a reader sees it.
struct PdfWord {
    int page = 0;  // from 0
    QString text;
    QRectF box;  // points from the page's top-left corner
    QSizeF pageSize;  // the paper of its page, in points
};
QList<PdfWord> pdfWords(const QString& path);
int pageCount(const QList<PdfWord>& words);

// Where the words of `phrase` (split at blanks) print one after the other on one page; -1 when
// they do not. With a page from 0, only on that page.
qsizetype findPhrase(const QList<PdfWord>& words, const QString& phrase, int page = -1);

// Where each text drawn on a page starts (its first glyph's left end on its base line), read from
// the PDF's own page contents as the program's PDF writer lays them out: one text object per
// text drawn. pdftotext joins texts printed against each other into one word; these tell them
// apart.
struct TextStart {
    int page = 0;
    QPointF at;  // points from the page's top-left corner
    double size = 0;  // the size of its font, in points
};
QList<TextStart> textStarts(const QString& path);

// The straight rules drawn on each page (the sides of boxes and lines, across or down the page),
// read from the page contents as the text starts are: every side of a path the page strokes or
// fills that runs across or down the page, longer than 2 pt. A stroked or filled rule gives its
// outline's sides.
struct DrawnRule {
    int page = 0;
    QLineF line;  // points from the page's top-left corner
};
QList<DrawnRule> drawnRules(const QString& path);

// Each word that holds the start of a second text: two texts printed against each other
// ("CONDICIONES PAGO30" where "PAGO" and "30" are two texts), told as
// "page N: 'PAGO30' is two texts printed against each other".
QStringList touchingTexts(const QList<PdfWord>& words, const QList<TextStart>& starts);

// Each word that starts a text printed closer than a blank of its font to the word before it on
// its line: two texts that read as one run ("%10-ISR$100.00"), told as
// "page N: 'A' and 'B' closer than a blank".
QStringList textsCloserThanABlank(const QList<PdfWord>& words, const QList<TextStart>& starts);

// Each word a rule crosses or touches: a rule down the page along the word's height that runs
// through it or within 1.5 pt of its sides, or a rule across the page through the middle of its
// letters; told as "page N: 'IMPORTE' on a rule".
QStringList wordsOnRules(const QList<PdfWord>& words, const QList<DrawnRule>& rules);

// Each pair of words of one page whose boxes overlap by more than a sliver, told as
// "page N: 'A' over 'B'".
QStringList overlappingWords(const QList<PdfWord>& words);

// Each word printed past the paper's side edges: its box ends beyond its page's width or starts
// before 0, told as "page N: 'WORD' ends at 216 pt on a 214 pt page".
QStringList wordsPastThePaper(const QList<PdfWord>& words);

// What every printout is read for, whatever it prints: words printed over words, texts printed
// against each other or closer than a blank, words on the rules of their boxes and words past
// the paper.
QStringList readingFaults(const QList<PdfWord>& words, const QString& pdfPath);

// Each label of `labels` (a caption such as "PUNTO VENTA:") printed with no value after it on
// its line, told as "'PUNTO VENTA:' on page N has no value"; another label of the list or a
// caption ending in ':' is no value. Every place the label prints is read. A label printed
// against its neighbour, so that it is no word of its own ("CLIENTEDOC", "PAGO30"), is told as
// touching; a label not printed at all as "'X' not printed".
QStringList emptyHeadingFields(const QList<PdfWord>& words, const QStringList& labels);

// On the first page, and on every later page that prints `title`, each place a phrase of
// `below` (a column title, a detail value) prints above the title is told.
QStringList printedAboveTitle(const QList<PdfWord>& words, const QString& title, const QStringList& below);

// A report that prints its title once: every page after the first carries `heads` (its column
// titles) and not the title again.
QStringList laterPagesHeaded(const QList<PdfWord>& words, const QString& title, const QString& heads);

// Where a test keeps a printout's PDF for a person to look at: build/tests/printout-pages/.
QString keptPdfPath(const QString& name);
