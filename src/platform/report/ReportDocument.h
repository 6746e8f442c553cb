#pragma once
#include "platform/report/PageSetup.h"
#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

namespace rpt {

// One thing drawn on a page, in design pixels from the paper's top-left corner.
// Text comes one element per printed line, already wrapped.
struct Element {
    enum class Kind { Text, Image, Line, Box };
    Kind kind = Kind::Text;
    QRectF rect;
    QString text;
    QFont font;
    Qt::Alignment alignment = Qt::AlignLeft;
    QImage image;
    bool stretch = false;
    double penWidth = 1;
};

struct Page {
    QList<Element> elements;
};

// The outcome of one rendering of a report: what every output draws or writes.
struct Document {
    PageSetup page;
    QString title;
    QList<Page> pages;
};

}  // namespace rpt
