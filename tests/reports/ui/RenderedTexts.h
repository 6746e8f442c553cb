// The texts a rendered report shows, page by page, in drawing order.
#pragma once
#include "platform/report/ReportEngine.h"
#include <QStringList>

inline QStringList renderedTexts(const rpt::Document& doc)
{
    QStringList texts;
    for (const rpt::Page& page : doc.pages)
        for (const rpt::Element& e : page.elements)
            if (e.kind == rpt::Element::Kind::Text)
                texts << e.text;
    return texts;
}
