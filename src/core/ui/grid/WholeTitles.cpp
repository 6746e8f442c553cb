#include "core/ui/grid/WholeTitles.h"
#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QStyle>

namespace {
const char* const kWatched = "wholeTitlesWatched";
const char* const kFollowed = "wholeTitlesModel";
const char* const kLeftAlone = "wholeTitlesLeftAlone";
}  // namespace

WholeTitles::WholeTitles(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }

WholeTitles::~WholeTitles() { qApp->removeEventFilter(this); }

int WholeTitles::titleWidth(const QHeaderView* header, int logicalIndex)
{
    const QAbstractItemModel* model = header->model();
    if (!model)
        return 0;
    const QString title = model->headerData(logicalIndex, header->orientation(), Qt::DisplayRole).toString();
    if (title.isEmpty())
        return 0;
    QFont font = header->font();
    const QVariant given = model->headerData(logicalIndex, header->orientation(), Qt::FontRole);
    if (given.canConvert<QFont>())
        font = given.value<QFont>().resolve(font);
    // A grid shows in bold the titles of the columns its selection crosses.
    if (header->highlightSections())
        font.setBold(true);
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    int width = QFontMetrics(font).size(0, title).width() + 2 * margin;
    // The sort arrow takes its room from the title's.
    if (header->isSortIndicatorShown() && header->sortIndicatorSection() == logicalIndex)
        width += header->height() / 2 + 2 * margin;
    return width;
}

void WholeTitles::leaveAlone(QHeaderView* header, const QList<int>& logicalIndexes)
{
    header->setProperty(kLeftAlone, QVariant::fromValue(logicalIndexes));
    // The other columns never go below their titles anyway.
    header->setMinimumSectionSize(0);
}

bool WholeTitles::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Polish || event->type() == QEvent::Show)
        if (auto* header = qobject_cast<QHeaderView*>(watched); header && header->orientation() == Qt::Horizontal) {
            watch(header);
            fit(header);
        }
    return QObject::eventFilter(watched, event);
}

void WholeTitles::watch(QHeaderView* header)
{
    if (header->property(kWatched).toBool())
        return;
    header->setProperty(kWatched, true);
    // A section hiding is first resized to nothing: that is no width to mend.
    connect(header, &QHeaderView::sectionResized, header, [header](int logical, int, int size) {
        if (size > 0)
            fitColumn(header, logical);
    });
    connect(header, &QHeaderView::sectionCountChanged, header, [header] { fit(header); });
    connect(header, &QHeaderView::sortIndicatorChanged, header, [header](int logical) { fitColumn(header, logical); });
}

void WholeTitles::followModel(QHeaderView* header)
{
    QAbstractItemModel* model = header->model();
    if (!model || header->property(kFollowed).value<QObject*>() == model)
        return;
    header->setProperty(kFollowed, QVariant::fromValue<QObject*>(model));
    connect(model, &QAbstractItemModel::headerDataChanged, header, [header](Qt::Orientation o, int first, int last) {
        if (o == Qt::Horizontal)
            for (int i = first; i <= last; ++i)
                fitColumn(header, i);
    });
    connect(model, &QAbstractItemModel::modelReset, header, [header] { fit(header); });
    connect(model, &QObject::destroyed, header, [header] { header->setProperty(kFollowed, QVariant()); });
}

void WholeTitles::fit(QHeaderView* header)
{
    followModel(header);
    for (int i = 0; i < header->count(); ++i)
        fitColumn(header, i);
}

void WholeTitles::fitColumn(QHeaderView* header, int logicalIndex)
{
    if (header->isHidden() || logicalIndex < 0 || logicalIndex >= header->count()
        || header->isSectionHidden(logicalIndex)
        || header->property(kLeftAlone).value<QList<int>>().contains(logicalIndex))
        return;
    // Sections the header sizes itself are left to it (a stretched last section keeps the
    // width it is given as its least).
    const QHeaderView::ResizeMode mode = header->sectionResizeMode(logicalIndex);
    if (mode != QHeaderView::Interactive && mode != QHeaderView::Fixed)
        return;
    const int need = titleWidth(header, logicalIndex);
    if (header->sectionSize(logicalIndex) < need)
        header->resizeSection(logicalIndex, need);
}
