#include "support/PdfWords.h"
#include "support/TestTools.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPolygonF>
#include <QRegularExpression>
#include <QTransform>
#include <QXmlStreamReader>
#include <algorithm>

QList<PdfWord> pdfWords(const QString& path)
{
    QXmlStreamReader xml(runTool("pdftotext", {"-bbox", path, "-"}));
    QList<PdfWord> words;
    int page = -1;
    QSizeF paper;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"page") {
            ++page;
            paper = QSizeF(xml.attributes().value("width").toDouble(), xml.attributes().value("height").toDouble());
        } else if (xml.name() == u"word") {
            const auto a = xml.attributes();
            const QPointF from(a.value("xMin").toDouble(), a.value("yMin").toDouble());
            const QPointF to(a.value("xMax").toDouble(), a.value("yMax").toDouble());
            words << PdfWord{page, xml.readElementText(), QRectF(from, to), paper};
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

QStringList wordsPastThePaper(const QList<PdfWord>& words)
{
    QStringList found;
    for (const PdfWord& w : words) {
        // pdftotext gives its boxes in hundredths of a point at most: a word that ends on the edge fits.
        if (w.box.right() > w.pageSize.width() + 0.05)
            found << QString("page %1: '%2' ends at %3 pt on a %4 pt page")
                         .arg(w.page + 1)
                         .arg(w.text)
                         .arg(w.box.right(), 0, 'f', 1)
                         .arg(w.pageSize.width(), 0, 'f', 1);
        else if (w.box.left() < -0.05)
            found << QString("page %1: '%2' starts at %3 pt, before the paper's left edge")
                         .arg(w.page + 1)
                         .arg(w.text)
                         .arg(w.box.left(), 0, 'f', 1);
    }
    return found;
}

QStringList readingFaults(const QList<PdfWord>& words, const QString& pdfPath)
{
    const QList<TextStart> starts = textStarts(pdfPath);
    return overlappingWords(words) + touchingTexts(words, starts) + textsCloserThanABlank(words, starts)
           + wordsOnRules(words, drawnRules(pdfPath)) + wordsPastThePaper(words);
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

namespace {

// The operators and numbers of a page's contents; strings, names and arrays are kept as tokens
// of their own so that their insides are not read as operators.
QList<QByteArray> contentTokens(const QByteArray& contents)
{
    QList<QByteArray> tokens;
    qsizetype i = 0;
    const qsizetype n = contents.size();
    while (i < n) {
        const char c = contents[i];
        if (QChar::isSpace(uchar(c))) {
            ++i;
        } else if (c == '(') {
            int depth = 0;
            const qsizetype from = i;
            for (; i < n; ++i) {
                if (contents[i] == '\\') {
                    ++i;
                    continue;
                }
                depth += contents[i] == '(' ? 1 : contents[i] == ')' ? -1 : 0;
                if (depth == 0)
                    break;
            }
            tokens << contents.mid(from, ++i - from);
        } else if (c == '<' || c == '[' || c == ']') {
            const qsizetype end = c == '<' ? contents.indexOf('>', i) : i;
            tokens << contents.mid(i, end - i + 1);
            i = end + 1;
        } else {
            const qsizetype from = i;
            while (i < n && !QChar::isSpace(uchar(contents[i])) && !QByteArray("([<]").contains(contents[i]))
                ++i;
            tokens << contents.mid(from, std::max<qsizetype>(i - from, 1));
            i = std::max(i, from + 1);
        }
    }
    return tokens;
}

QByteArray inflated(const QByteArray& stream)
{
    // qUncompress reads a zlib stream after its expected size; the size is only a first guess.
    QByteArray sized(4, '\0');
    const quint32 guess = quint32(stream.size()) * 8;
    for (int k = 0; k < 4; ++k)
        sized[k] = char((guess >> (24 - 8 * k)) & 0xff);
    return qUncompress(sized + stream);
}

// What one page's contents draw, in PDF user space: where each text starts, with its font's
// size, and the sides of the paths it strokes or fills that run across or down the page.
struct PageDrawing {
    QList<TextStart> starts;
    QList<QLineF> rules;
};

PageDrawing drawingOf(const QByteArray& contents)
{
    PageDrawing drawing;
    QList<QTransform> saved;
    QTransform ctm, line, text;
    bool first = false;
    double fontSize = 0;
    QList<double> numbers;
    QList<QPolygonF> path;
    const auto matrix = [&numbers] {
        const auto m = numbers.mid(numbers.size() - 6);
        return QTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
    };
    const auto point = [&numbers, &ctm](qsizetype from) {
        return ctm.map(QPointF(numbers[numbers.size() - from], numbers[numbers.size() - from + 1]));
    };
    const auto keepSides = [&drawing, &path](bool closed) {
        for (QPolygonF polygon : path) {
            if (closed && !polygon.isEmpty())
                polygon << polygon.first();
            for (qsizetype i = 1; i < polygon.size(); ++i) {
                const QLineF side(polygon[i - 1], polygon[i]);
                const bool straight = std::abs(side.dx()) < 0.01 || std::abs(side.dy()) < 0.01;
                if (straight && side.length() > 2)
                    drawing.rules << side;
            }
        }
        path.clear();
    };
    for (const QByteArray& token : contentTokens(contents)) {
        bool isNumber = false;
        const double value = token.toDouble(&isNumber);
        if (isNumber) {
            numbers << value;
            continue;
        }
        if (token == "q") {
            saved << ctm;
        } else if (token == "Q" && !saved.isEmpty()) {
            ctm = saved.takeLast();
        } else if (token == "cm" && numbers.size() >= 6) {
            ctm = matrix() * ctm;
        } else if (token == "m" && numbers.size() >= 2) {
            path << QPolygonF{point(2)};
        } else if (token == "l" && numbers.size() >= 2 && !path.isEmpty()) {
            path.last() << point(2);
        } else if (token == "re" && numbers.size() >= 4) {
            const auto r = numbers.mid(numbers.size() - 4);
            path << ctm.map(QPolygonF(QRectF(r[0], r[1], r[2], r[3])));
        } else if (token == "S") {
            keepSides(false);
        } else if (token == "s" || token == "f" || token == "F" || token == "f*" || token == "B" || token == "B*"
                   || token == "b" || token == "b*") {
            keepSides(true);
        } else if (token == "n") {
            path.clear();
        } else if (token == "Tf" && !numbers.isEmpty()) {
            fontSize = numbers.last();
        } else if (token == "BT") {
            line = text = QTransform();
            first = true;
        } else if (token == "Tm" && numbers.size() >= 6) {
            line = text = matrix();
        } else if ((token == "Td" || token == "TD") && numbers.size() >= 2) {
            line = QTransform::fromTranslate(numbers[numbers.size() - 2], numbers.last()) * line;
            text = line;
        } else if ((token == "Tj" || token == "TJ" || token == "'" || token == "\"") && first) {
            const QTransform placed = text * ctm;
            const double scale = QLineF(placed.map(QPointF(0, 0)), placed.map(QPointF(0, 1))).length();
            drawing.starts << TextStart{0, placed.map(QPointF(0, 0)), fontSize * scale};
            first = false;
        }
        if (!token.startsWith('<') && !token.startsWith('(') && !token.startsWith('[') && !token.startsWith('/'))
            numbers.clear();
    }
    return drawing;
}

// What each page of a PDF draws, its points turned to points from the page's top-left corner.
QList<PageDrawing> pageDrawings(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray pdf = file.readAll();
    static const QRegularExpression pageObject(
        "\\d+ 0 obj\\s*<<\\s*/Type /Page\\b[^>]*?/Contents (\\d+) 0 R[^>]*?/MediaBox \\[[\\d.]+ [\\d.]+ [\\d.]+ ([\\d.]+)\\]");
    const QString text = QString::fromLatin1(pdf);
    QList<PageDrawing> pages;
    int page = 0;
    for (auto m = pageObject.globalMatch(text); m.hasNext(); ++page) {
        const auto match = m.next();
        const QTransform fromTop(1, 0, 0, -1, 0, match.captured(2).toDouble());
        const QByteArray object = "\n" + match.captured(1).toLatin1() + " 0 obj";
        const qsizetype at = pdf.indexOf(object);
        const qsizetype begin = pdf.indexOf("stream", at);
        const qsizetype end = pdf.indexOf("endstream", begin);
        if (at < 0 || begin < 0 || end < 0)
            continue;
        qsizetype from = begin + 6;
        while (from < end && (pdf[from] == '\r' || pdf[from] == '\n'))
            ++from;
        PageDrawing drawing = drawingOf(inflated(pdf.mid(from, end - from)));
        for (TextStart& start : drawing.starts) {
            start.page = page;
            start.at = fromTop.map(start.at);
        }
        for (QLineF& rule : drawing.rules)
            rule = fromTop.map(rule);
        pages << drawing;
    }
    return pages;
}

}  // namespace

QList<TextStart> textStarts(const QString& path)
{
    QList<TextStart> found;
    for (const PageDrawing& page : pageDrawings(path))
        found << page.starts;
    return found;
}

QList<DrawnRule> drawnRules(const QString& path)
{
    QList<DrawnRule> found;
    int n = 0;
    for (const PageDrawing& page : pageDrawings(path)) {
        for (const QLineF& rule : page.rules)
            found << DrawnRule{n, rule};
        ++n;
    }
    return found;
}

QStringList touchingTexts(const QList<PdfWord>& words, const QList<TextStart>& starts)
{
    QStringList found;
    for (const PdfWord& w : words)
        for (const TextStart& s : starts)
            if (s.page == w.page && s.at.y() > w.box.top() && s.at.y() <= w.box.bottom() + 0.5
                && s.at.x() > w.box.left() + 1.0 && s.at.x() < w.box.right() - 1.0) {
                found << QString("page %1: '%2' is two texts printed against each other").arg(w.page + 1).arg(w.text);
                break;
            }
    return found;
}

QStringList textsCloserThanABlank(const QList<PdfWord>& words, const QList<TextStart>& starts)
{
    // Arial's and its metric twin's blank is 0.278 of the font's size.
    const double blank = 0.278;
    QStringList found;
    for (const PdfWord& w : words) {
        const auto start = std::find_if(starts.begin(), starts.end(), [&w](const TextStart& s) {
            return s.page == w.page && std::abs(s.at.x() - w.box.left()) < 0.6 && s.at.y() > w.box.top()
                   && s.at.y() <= w.box.bottom() + 0.5;
        });
        if (start == starts.end())
            continue;
        const PdfWord* before = nullptr;
        for (const PdfWord& other : words)
            if (&other != &w && sameLine(w, other) && other.box.right() <= w.box.left() + 0.5
                && (!before || other.box.right() > before->box.right()))
                before = &other;
        if (before && w.box.left() - before->box.right() < blank * start->size)
            found << QString("page %1: '%2' and '%3' closer than a blank").arg(w.page + 1).arg(before->text, w.text);
    }
    return found;
}

QStringList wordsOnRules(const QList<PdfWord>& words, const QList<DrawnRule>& rules)
{
    const double clearance = 1.5;
    QStringList found;
    for (const PdfWord& w : words)
        for (const DrawnRule& rule : rules) {
            if (rule.page != w.page)
                continue;
            const QLineF& r = rule.line;
            const double top = std::min(r.y1(), r.y2()), bottom = std::max(r.y1(), r.y2());
            const double left = std::min(r.x1(), r.x2()), right = std::max(r.x1(), r.x2());
            const bool down = std::abs(r.dx()) < 0.01
                              && std::min(bottom, w.box.bottom()) - std::max(top, w.box.top()) > 0.5 * w.box.height()
                              && r.x1() > w.box.left() - clearance && r.x1() < w.box.right() + clearance;
            const double middle = 0.3 * w.box.height();
            const bool across = std::abs(r.dy()) < 0.01 && r.y1() > w.box.top() + middle
                                && r.y1() < w.box.bottom() - middle
                                && std::min(right, w.box.right()) - std::max(left, w.box.left()) > 1;
            if (down || across) {
                found << QString("page %1: '%2' on a rule").arg(w.page + 1).arg(w.text);
                break;
            }
        }
    return found;
}
