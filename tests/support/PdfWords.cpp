#include "support/PdfWords.h"
#include "support/TestTools.h"
#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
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

int pageCount(const QList<PdfWord>& words) { return words.isEmpty() ? 0 : words.last().page + 1; }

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

// How a word of the page is matched with a word of a phrase: exactly, or (to find a phrase
// printed against its neighbours) the first word at a word's end and the last at its start.
enum class Match { Exact, Touching };

bool matches(const QString& word, const QString& wanted, bool first, bool last, Match how)
{
    if (word == wanted)
        return true;
    if (how == Match::Exact)
        return false;
    return (last && word.startsWith(wanted)) || (first && word.endsWith(wanted));
}

QList<qsizetype> findAll(const QList<PdfWord>& words, const QStringList& phrase, Match how, int page = -1)
{
    QList<qsizetype> found;
    for (qsizetype i = 0; !phrase.isEmpty() && i + phrase.size() <= words.size(); ++i) {
        if (page >= 0 && words[i].page != page)
            continue;
        bool all = true;
        for (qsizetype k = 0; k < phrase.size() && all; ++k)
            all = words[i + k].page == words[i].page
                  && matches(words[i + k].text, phrase[k], k == 0, k == phrase.size() - 1, how);
        if (all)
            found << i;
    }
    return found;
}

QStringList split(const QString& phrase) { return phrase.split(' ', Qt::SkipEmptyParts); }

bool sameLine(const PdfWord& a, const PdfWord& b)
{
    return a.page == b.page && std::abs(a.box.center().y() - b.box.center().y()) < 0.5 * a.box.height();
}

// A caption of the page rather than a value: letters (and dots) ending in ':'.
bool isCaption(const QString& word)
{
    static const QRegularExpression caption("^[A-ZÁÉÍÓÚÑ.]+:$");
    return caption.match(word).hasMatch();
}

}  // namespace

qsizetype findPhrase(const QList<PdfWord>& words, const QString& phrase, int page)
{
    const QList<qsizetype> found = findAll(words, split(phrase), Match::Exact, page);
    return found.isEmpty() ? -1 : found.first();
}

QStringList emptyHeadingFields(const QList<PdfWord>& words, const QStringList& labels)
{
    QList<QStringList> phrases;
    for (const QString& label : labels)
        phrases << split(label);
    const auto startsALabel = [&](qsizetype at) {
        for (const QStringList& p : phrases)
            if (!findAll(words.mid(at, p.size()), p, Match::Exact).isEmpty())
                return true;
        return false;
    };
    QStringList found;
    for (qsizetype n = 0; n < labels.size(); ++n) {
        const QString& label = labels[n];
        const QStringList& phrase = phrases[n];
        const QList<qsizetype> places = findAll(words, phrase, Match::Exact);
        if (places.isEmpty()) {
            const QList<qsizetype> touching = findAll(words, phrase, Match::Touching);
            if (touching.isEmpty()) {
                found << QString("'%1' not printed").arg(label);
                continue;
            }
            QStringList printed;
            for (qsizetype k = 0; k < phrase.size(); ++k)
                printed << words[touching.first() + k].text;
            found << QString("'%1' on page %2 touches its neighbour: printed as '%3'")
                         .arg(label)
                         .arg(words[touching.first()].page + 1)
                         .arg(printed.join(' '));
            continue;
        }
        for (qsizetype at : places) {
            const PdfWord& last = words[at + phrase.size() - 1];
            // The value is the nearest word after the label on its line.
            qsizetype next = -1;
            for (qsizetype i = 0; i < words.size(); ++i)
                if (i != at + phrase.size() - 1 && sameLine(last, words[i]) && words[i].box.left() >= last.box.right()
                    && (next < 0 || words[i].box.left() < words[next].box.left()))
                    next = i;
            if (next < 0 || isCaption(words[next].text) || startsALabel(next))
                found << QString("'%1' on page %2 has no value").arg(label).arg(last.page + 1);
        }
    }
    return found;
}

QStringList printedAboveTitle(const QList<PdfWord>& words, const QString& title, const QStringList& below)
{
    if (findPhrase(words, title, 0) < 0)
        return {QString("the title '%1' is not on the first page").arg(title)};
    QStringList found;
    for (int page = 0; page < pageCount(words); ++page) {
        const qsizetype at = findPhrase(words, title, page);
        if (at < 0)
            continue;
        for (const QString& text : below)
            for (qsizetype other : findAll(words, split(text), Match::Exact, page))
                if (words[other].box.center().y() < words[at].box.top()) {
                    found << QString("page %1: '%2' above the title '%3'").arg(page + 1).arg(text, title);
                    break;
                }
    }
    return found;
}

QStringList laterPagesHeaded(const QList<PdfWord>& words, const QString& title, const QString& heads)
{
    QStringList found;
    for (int page = 1; page < pageCount(words); ++page) {
        if (findPhrase(words, heads, page) < 0)
            found << QString("page %1 lacks the column titles '%2'").arg(page + 1).arg(heads);
        if (findPhrase(words, title, page) >= 0)
            found << QString("page %1 prints the title '%2' again").arg(page + 1).arg(title);
    }
    return found;
}

QString keptPdfPath(const QString& name)
{
    const QString folder = QCoreApplication::applicationDirPath() + "/printout-pages";
    QDir().mkpath(folder);
    return folder + "/" + name + ".pdf";
}
