/*
 * Serves rows to Qt views from a list copied in, or from a query it does not own and reads 100
 * rows at a time. Field names are put in upper case when columns, rows and lookups come in, which
 * lets a plain map lookup ignore case. Scrolling, fetchAll, findRow and sort get further rows
 * through appendNextPage, which takes the number of rows held as the position to read from. So
 * while a query is attached, rows_ must match its first rows in number, with none added or removed
 * on the side.
 */
#include "core/ui/TGridModel.h"
#include "core/base/FormatFloat.h"
#include "platform/db/Query.h"
#include "platform/ui/UiMessages.h"
#include <QFont>
#include <QHeaderView>
#include <QTableView>
#include <algorithm>

TGridModel::TGridModel(QObject* parent) : QAbstractTableModel(parent) {}

void TGridModel::setColumns(const QList<Column>& columns)
{
    beginResetModel();
    columns_ = columns;
    for (Column& c : columns_)
        c.field = c.field.toUpper();
    endResetModel();
}

void TGridModel::setMask(const QString& field, const QString& mask)
{
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].field == field.toUpper()) {
            columns_[i].mask = mask;
            // With no rows the last index would be row -1, so the signal is sent only when there
            // is a cell to redraw.
            if (rowCount() > 0)
                emit dataChanged(index(0, i), index(rowCount() - 1, i));
        }
}

void TGridModel::setColourRule(ColourRule rule)
{
    beginResetModel();
    colours_ = std::move(rule);
    endResetModel();
}

void TGridModel::setRows(const TListMapString& rows)
{
    beginResetModel();
    // Lets go of a former query; otherwise scrolling would append its rows to this list.
    query_ = nullptr;
    rows_.clear();
    for (const TMapString& r : rows) {
        TMapString upper;
        for (auto it = r.cbegin(); it != r.cend(); ++it)
            upper.insert(it.key().toUpper(), it.value());
        rows_.append(upper);
    }
    endResetModel();
}

void TGridModel::setQuery(db::Query* query)
{
    // Read before the reset begins: if the query raises, the model keeps its former rows and is
    // not left inside an open reset. A null query gives an empty table.
    TListMapString page = query ? readRows(*query, 0, PAGE) : TListMapString();
    beginResetModel();
    query_ = query;
    rows_ = std::move(page);
    endResetModel();
}

void TGridModel::clear()
{
    beginResetModel();
    rows_.clear();
    query_ = nullptr;
    endResetModel();
}

// Others read the query too (an export, a printout, a total) and leave it where they ended: the
// rows are read from the position asked, wherever the query stands.
TListMapString TGridModel::readRows(db::Query& query, int from, int count)
{
    TListMapString rows;
    if (!query.active())
        return rows;
    // Stops at count rows or at the end of the query, whichever comes first: from 200 with count
    // 100 gives the rows at positions 200 to 299, or fewer.
    for (query.seek(from); rows.size() < count && !query.eof(); query.next()) {
        TMapString r;
        for (int i = 0; i < query.fieldCount(); ++i)
            r.insert(query.fieldName(i).toUpper(), db::displayText(query.field(i).value()).trimmed());
        rows.append(r);
    }
    return rows;
}

QString TGridModel::value(int index, const QString& field) const { return rows_.at(index).value(field.toUpper()); }

// The lowest byte is red, the reverse of the usual RGB order: 0x00FF8000 gives red 0, green 128,
// blue 255.
QColor TGridModel::windowsColour(int bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// Qt asks this for cells too; a cell has no children in a table, so a valid parent gives 0.
int TGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int TGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

// The mask applies just to text that reads as a number; other text is shown as it is, and an empty
// value stays empty.
QString TGridModel::text(const TMapString& row, const Column& column) const
{
    const QString raw = row.value(column.field);
    if (column.mask.isEmpty() || raw.isEmpty())
        return raw;
    bool ok = false;
    const double number = raw.toDouble(&ok);
    return ok ? formatFloat(column.mask, number) : raw;
}

QVariant TGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size() || index.column() >= columns_.size())
        return {};
    const TMapString& row = rows_.at(index.row());
    const Column& column = columns_.at(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return text(row, column);
    case Qt::EditRole:
        // An editor starts from the stored text, without the mask's formatting, as that text comes
        // back through setData.
        return row.value(column.field);
    case Qt::TextAlignmentRole:
        return column.mask.isEmpty() ? QVariant() : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::FontRole: {
        if (!column.bold)
            return {};
        QFont font;
        font.setBold(true);
        return font;
    }
    case Qt::ForegroundRole:
    case Qt::BackgroundRole: {
        if (!colours_)
            return {};
        // Runs while the view paints, once for the text colour and again for the background, so a
        // rule should be quick and free of side effects.
        const Colours c = colours_(row, column.field);
        const int bgr = role == Qt::ForegroundRole ? c.text : c.back;
        return bgr < 0 ? QVariant() : QVariant(windowsColour(bgr));
    }
    default:
        return {};
    }
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columns_.size())
        return columns_.at(section).title;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags base = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return editable_.contains(columns_.at(index.column()).field) ? base | Qt::ItemIsEditable : base;
}

void TGridModel::setEditable(const QStringList& fields, SaveRule save)
{
    editable_.clear();
    for (const QString& f : fields)
        editable_ << f.toUpper();
    save_ = std::move(save);
}

bool TGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable) || !save_)
        return false;
    const QString field = columns_.at(index.column()).field;
    const QString text = value.toString().trimmed();
    // The save rule works on a copy, so when it refuses, or raises, the row shown is unchanged.
    TMapString row = rows_.at(index.row());
    if (!save_(row, field, text))
        return false;
    // Written after the rule has run, so for the edited field the typed text wins over a value the
    // rule put there.
    row.insert(field, text);
    rows_[index.row()] = row;
    // The whole row is announced, because the rule may have changed other fields of it.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return true;
}

bool TGridModel::canFetchMore(const QModelIndex& parent) const
{
    // Two tests, because somebody else may have walked the query to its end: with 250 rows counted
    // and 100 shown, allRead is true but 150 rows are still to come.
    return !parent.isValid() && query_ && query_->active()
           && (rows_.size() < query_->recordCount() || !query_->allRead());
}

void TGridModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    try {
        appendNextPage();
    } catch (const std::exception& e) {
        // The view asks for rows as it scrolls, where no failure may escape: the user reads why no
        // more come.
        ui::error(e, qobject_cast<QWidget*>(QObject::parent()));
    }
}

void TGridModel::fetchAll()
{
    // Uses appendNextPage and not fetchMore, so a failure reaches the caller. An empty page also
    // ends the loop.
    while (canFetchMore({}) && appendNextPage()) {
    }
}

int TGridModel::findRow(const QString& field, const QString& value)
{
    const QString key = field.toUpper();
    for (int i = 0;; ++i) {
        // Another page is read just when the rows held run out: for a match at position 250 with
        // 100 rows held, pages are read at 100 and at 200. The comparison of values is exact,
        // including letter case.
        if (i == rows_.size() && !(canFetchMore({}) && appendNextPage()))
            return -1;
        if (rows_.at(i).value(key) == value)
            return i;
    }
}

bool TGridModel::appendNextPage()
{
    // Callers test canFetchMore first, since query_ must not be null here.
    TListMapString page;
    try {
        page = readRows(*query_, int(rows_.size()), PAGE);
    } catch (...) {
        // The rows shown stay; a query that failed is asked for no more.
        query_ = nullptr;
        throw;
    }
    if (page.isEmpty())
        return false;
    const int before = int(rows_.size());
    // The last row is included in the range: 100 rows held and 100 new ones give 100 to 199. An
    // empty page has returned before this, as its range would run backwards.
    beginInsertRows({}, before, before + int(page.size()) - 1);
    rows_.append(page);
    endInsertRows();
    return true;
}

void TGridModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columns_.size())
        return;
    // The whole result takes part in the order.
    while (canFetchMore({}))
        fetchMore({});
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Taken after the signal above, on which views and selections may save their places as
    // persistent indexes. These are moved below so a selection follows its row.
    const QModelIndexList before = persistentIndexList();
    QList<int> positions;
    positions.reserve(rows_.size());
    for (int i = 0; i < rows_.size(); ++i)
        positions << i;
    const QString field = columns_.at(column).field;
    // Two values that both read as numbers compare as numbers, so 9 comes before 10; otherwise
    // they compare as text by the user's locale.
    const auto less = [&](int a, int b) {
        const QString& x = rows_.at(a).value(field);
        const QString& y = rows_.at(b).value(field);
        bool okX = false, okY = false;
        const double nx = x.toDouble(&okX), ny = y.toDouble(&okY);
        if (okX && okY)
            return nx < ny;
        return QString::localeAwareCompare(x, y) < 0;
    };
    // Descending swaps the arguments instead of reversing the result, so rows with equal values
    // keep their former order in both directions.
    std::stable_sort(positions.begin(), positions.end(),
                     [&](int a, int b) { return order == Qt::AscendingOrder ? less(a, b) : less(b, a); });
    TListMapString sorted;
    sorted.reserve(rows_.size());
    QList<int> newPosition(rows_.size());
    for (int i = 0; i < positions.size(); ++i) {
        sorted.append(rows_.at(positions[i]));
        // The inverse of positions, from old row to new: positions 2, 0, 1 mean that old row 2 is
        // now row 0, row 0 is row 1 and row 1 is row 2.
        newPosition[positions[i]] = i;
    }
    rows_ = sorted;
    QModelIndexList after;
    for (const QModelIndex& idx : before)
        after << (idx.row() < newPosition.size() ? index(newPosition[idx.row()], idx.column()) : QModelIndex());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// The model's columns must be set before this call, because the hiding and the widths are taken
// from them once.
void TGridModel::setUp(QTableView* view, TGridModel* model, bool multiSelect)
{
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // No order until the user clicks a title.
    view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Switching sorting on sorts at once by the header's indicator; its column of -1 is turned
    // away by the range test in sort().
    view->setSortingEnabled(true);
    view->horizontalHeader()->setSortIndicatorShown(true);
    for (int i = 0; i < model->columns().size(); ++i) {
        const Column& c = model->columns().at(i);
        view->setColumnHidden(i, c.field.isEmpty());
        // Never narrower than its caption, so every title reads whole.
        if (c.width > 0)
            view->setColumnWidth(i, std::max(c.width, view->horizontalHeader()->sectionSizeHint(i)));
    }
}
