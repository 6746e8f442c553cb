#pragma once
#include "core/base/RowTypes.h"
#include <QAbstractTableModel>
#include <QColor>
#include <functional>

class QTableView;
namespace db {
class Query;
}

// A table model, read-only unless fields are made editable, over rows in the row form (column name to text) or over an
// open query, read a page at a time. Columns name their field (case ignored), title, width and an optional display mask
// (formatFloat). Colours come as Windows colour numbers (0x00BBGGRR), -1 meaning the view's own. A click on a title
// sorts by that column.
class TGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString field;
        QString title;
        int width = 0;  // 0: the view's default; a column without field stays empty
        QString mask{};
        bool bold = false;
    };
    struct Colours {
        int text = -1;
        int back = -1;
    };
    // Colours of one cell from its row and field.
    using ColourRule = std::function<Colours(const TMapString& row, const QString& field)>;

    explicit TGridModel(QObject* parent = nullptr);

    void setColumns(const QList<Column>& columns);
    const QList<Column>& columns() const { return columns_; }
    // A column to adjust in place; the change shows from the next rows set.
    Column& column(int index) { return columns_[index]; }
    void setMask(const QString& field, const QString& mask);
    void setColourRule(ColourRule rule);

    // Cells of these fields become editable; save stores a new text of a row and says
    // whether it was taken. It may also set other fields of the row that show the same value.
    using SaveRule = std::function<bool(TMapString& row, const QString& field, const QString& text)>;
    void setEditable(const QStringList& fields, SaveRule save);

    void setRows(const TListMapString& rows);
    // Shows the rows of an open query, reading PAGE rows now and more as the view scrolls.
    // The query must stay alive and unchanged while the model shows it; others may walk its
    // rows meanwhile (an export), the model goes on from the rows it shows.
    void setQuery(db::Query* query);
    void clear();
    // Keeps the rows read so far and lets go of the query, before the query is freed.
    void releaseQuery() { query_ = nullptr; }
    // Reads every row of the query not read yet, for work that takes the whole list. A failure
    // raises, so that work stops: the rows read so far stay shown and the query is let go.
    void fetchAll();
    // The first row whose field (case ignored) holds value, reading on through the query as far
    // as it takes; -1 when no row does. A failure raises as in fetchAll.
    int findRow(const QString& field, const QString& value);

    const TMapString& row(int index) const { return rows_.at(index); }
    // The row's value of a field (case ignored); empty when the row has no such column.
    QString value(int index, const QString& field) const;

    static QColor windowsColour(int bgr);
    static constexpr int PAGE = 100;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    void sort(int column, Qt::SortOrder order) override;

    // Read-only grid on a view: whole-row selection, several rows when multiSelect, sorting
    // by title click, the columns' widths.
    static void setUp(QTableView* view, TGridModel* model, bool multiSelect);

private:
    static TListMapString readRows(db::Query& query, int from, int count);
    // Shows the query's next page; false when it had no more rows. Raises as fetchAll.
    bool appendNextPage();
    QString text(const TMapString& row, const Column& column) const;

    QList<Column> columns_;
    TListMapString rows_;
    db::Query* query_ = nullptr;
    ColourRule colours_;
    QStringList editable_;
    SaveRule save_;
};
