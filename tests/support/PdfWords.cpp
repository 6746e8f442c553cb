#include "support/PdfWords.h"
#include "support/TestTools.h"
#include <QXmlStreamReader>

QList<PdfWord> pdfWords(const QString& path)
{
    QXmlStreamReader xml(runTool("pdftotext", {"-bbox", path, "-"}));
    QList<PdfWord> words;
    int page = -1;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"page") {
            ++page;
        } else if (xml.name() == u"word") {
            const auto a = xml.attributes();
            const QPointF from(a.value("xMin").toDouble(), a.value("yMin").toDouble());
            const QPointF to(a.value("xMax").toDouble(), a.value("yMax").toDouble());
            words << PdfWord{page, xml.readElementText(), QRectF(from, to)};
        }
    }
    return words;
}

QStringList overlappingWords(const QList<PdfWord>& words)
{
    QStringList found;
    for (qsizetype i = 0; i < words.size(); ++i)
        for (qsizetype j = i + 1; j < words.size(); ++j) {
            const PdfWord& a = words[i];
            const PdfWord& b = words[j];
            if (a.page != b.page)
                continue;
            // Glyph boxes of neighbouring lines and words touch; a real overlap covers more.
            const QRectF common = a.box.intersected(b.box);
            if (common.width() > 1.0 && common.height() > 0.4 * std::min(a.box.height(), b.box.height()))
                found << QString("page %1: '%2' over '%3'").arg(a.page + 1).arg(a.text, b.text);
        }
    return found;
}

namespace {

// Where the words of `phrase` print one after the other on one line; -1 when they do not.
qsizetype find(const QList<PdfWord>& words, const QStringList& phrase, int page = -1)
{
    for (qsizetype i = 0; i + phrase.size() <= words.size(); ++i) {
        if (page >= 0 && words[i].page != page)
            continue;
        bool all = true;
        for (qsizetype k = 0; k < phrase.size() && all; ++k)
            all = words[i + k].text == phrase[k] && words[i + k].page == words[i].page;
        if (all)
            return i;
    }
    return -1;
}

bool sameLine(const PdfWord& a, const PdfWord& b)
{
    return a.page == b.page && std::abs(a.box.center().y() - b.box.center().y()) < 0.5 * a.box.height();
}

}  // namespace

QStringList emptyHeadingFields(const QList<PdfWord>& words, const QStringList& labels)
{
    QStringList found;
    for (const QString& label : labels) {
        const QStringList phrase = label.split(' ', Qt::SkipEmptyParts);
        const qsizetype at = find(words, phrase);
        if (at < 0) {
            found << QString("'%1' not printed").arg(label);
            continue;
        }
        const PdfWord& last = words[at + phrase.size() - 1];
        bool valued = false;
        for (const PdfWord& w : words)
            valued = valued || (sameLine(last, w) && w.box.left() >= last.box.right());
        if (!valued)
            found << QString("'%1' on page %2 has no value").arg(label).arg(last.page + 1);
    }
    return found;
}

QStringList printedAboveTitle(const QList<PdfWord>& words, const QString& title, const QStringList& below)
{
    const qsizetype at = find(words, title.split(' ', Qt::SkipEmptyParts), 0);
    if (at < 0)
        return {QString("the title '%1' is not on the first page").arg(title)};
    QStringList found;
    for (const QString& text : below) {
        const qsizetype other = find(words, text.split(' ', Qt::SkipEmptyParts), 0);
        if (other >= 0 && words[other].box.top() < words[at].box.top())
            found << QString("'%1' above the title '%2'").arg(text, title);
    }
    return found;
}
