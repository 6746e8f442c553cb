/*
 * Holds the rows of a query in memory as a table model and writes changed rows back one at a time.
 * readRows loads the first page and appendRows the later ones; setValue takes a browsed row into
 * edit, and post runs the hook, the column checks and the statement before going back to browse.
 * Each row keeps its typed values beside those last stored, which supply the key of updates and
 * deletes and what cancel restores. changing_ is raised around resets and row changes, so a view
 * asking for more rows in the middle of one is refused.
 */
#include "core/ui/grid/EditGridModel.h"
#include "core/base/FormatFloat.h"
#include "core/base/TCON_DB.h"
#include "platform/base/AppError.h"
#include "platform/db/LostTransactions.h"
#include "platform/ui/UiMessages.h"
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <climits>

namespace {

// Names written into statements come from the code; anything else is a programming error.
void checkName(const QString& name)
{
    // Names are joined into the statement text because a bound parameter cannot stand for a table
    // or column. Letters, digits, _ and $ pass, without a leading digit: CIA_2 is accepted, 2CIA
    // is not.
    static const QRegularExpression plain("^[A-Za-z_][A-Za-z0-9_$]*$");
    if (!plain.match(name).hasMatch())
        throw AppError("Nombre de tabla o columna no valido: " + name);
}

// Keys compare as trimmed text, so a padded "A1  " equals "A1" and the number 7 equals the text
// "7". A null equals a blank text too.
bool sameKey(const QVariant& a, const QVariant& b) { return a.toString().trimmed() == b.toString().trimmed(); }

}  // namespace

EditGridModel::EditGridModel(QObject* parent) : QAbstractTableModel(parent) {}
EditGridModel::~EditGridModel() = default;

void EditGridModel::setSource(const EditGridSource& source)
{
    // An empty table name makes the source read-only: no write statement is built from its names,
    // and edit, insert and remove refuse to work on it.
    if (!source.table.isEmpty()) {
        checkName(source.table);
        for (const QString& name : source.keys + source.columns)
            checkName(name);
    }
    source_ = source;
}

void EditGridModel::setColumns(const QList<EditGridColumn>& columns)
{
    changing_ = true;
    beginResetModel();
    columns_ = columns;
    endResetModel();
    changing_ = false;
}

// Gives the position of a field whatever its case, or -1 when the rows lack it; valueAt answers
// that with an empty value and setValue with an exception.
int EditGridModel::fieldOf(const QString& field) const { return fieldIndex_.value(field.toUpper(), -1); }

void EditGridModel::readRows()
{
    if (!conn_)
        throw AppError("La tabla no tiene conexion");
    db::Query q;
    conn_->SET_PROPERTIES(q);
    // A page size of 50 appends ROWS 1 TO 50, so selectSql must end where that clause may follow.
    // Pages are cut by position and need a steady order in the query to fit together.
    q.setSQL(source_.selectSql + (pageSize_ > 0 ? QString(" ROWS 1 TO %1").arg(pageSize_) : QString()));
    // A parameter nobody has set is bound to an empty QVariant.
    for (const QString& name : q.paramNames())
        q.bind(name, params_.value(name));
    q.open();
    fields_.clear();
    fieldIndex_.clear();
    for (int i = 0; i < q.fieldCount(); ++i)
        fields_ << q.fieldName(i).toUpper();
    // Key and write columns that the query does not return still get a place after its own fields,
    // so setValue can fill them and the statements can find them. They start empty.
    for (const QString& name : source_.keys + source_.columns)
        if (!fields_.contains(name.toUpper()))
            fields_ << name.toUpper();
    for (int i = 0; i < fields_.size(); ++i)
        fieldIndex_.insert(fields_[i], i);
    rules_ = source_.table.isEmpty() ? ColumnRules() : ColumnRules::load(*conn_, source_.table);
    rows_.clear();
    for (; !q.eof(); q.next()) {
        Row row;
        row.values.resize(fields_.size());
        for (int i = 0; i < q.fieldCount(); ++i)
            row.values[i] = q.field(i).value();
        row.original = row.values;
        rows_.push_back(std::move(row));
    }
    q.close();
    fetched_ = recordCount();
    // A full page is taken to mean that more may follow: with pages of 50, reading 50 sets more_
    // and reading 37 clears it. If there were exactly 50 rows, the next fetch reads none and
    // clears it then.
    more_ = pageSize_ > 0 && fetched_ == pageSize_;
}

// Reads count rows from the 1-based position first, or all the rest when count is 0: first 51 with
// count 50 asks for ROWS 51 TO 100. Rows go at the end, so current_ still points to the same row.
void EditGridModel::appendRows(int first, int count)
{
    db::Query q;
    conn_->SET_PROPERTIES(q);
    q.setSQL(source_.selectSql + QString(" ROWS %1 TO %2").arg(first).arg(count > 0 ? first + count - 1 : INT_MAX));
    for (const QString& name : q.paramNames())
        q.bind(name, params_.value(name));
    q.open();
    // Rows written since the last page may shift the positions: a row already read is not
    // read twice.
    QSet<QString> known;
    const auto keyOf = [this](const QVector<QVariant>& values) {
        QStringList parts;
        for (const QString& k : source_.keys)
            parts << values.value(fieldOf(k)).toString().trimmed();
        // The separator keeps the keys (1, 23) and (12, 3) apart, which would both read 123 if
        // simply joined.
        return parts.join('\x1f');
    };
    if (!source_.keys.isEmpty())
        for (const Row& r : rows_)
            known.insert(keyOf(r.original));  // as stored: a row being typed is not stored yet
    std::vector<Row> fresh;
    int read = 0;
    for (; !q.eof(); q.next(), ++read) {
        Row row;
        row.values.resize(fields_.size());
        for (int i = 0; i < q.fieldCount(); ++i)
            row.values[i] = q.field(i).value();
        if (!source_.keys.isEmpty() && known.contains(keyOf(row.values)))
            continue;
        row.original = row.values;
        fresh.push_back(std::move(row));
    }
    q.close();
    // fetched_ counts positions in the query, not rows held, so skipped duplicates are included;
    // otherwise the next page would start too early and read some of them again.
    fetched_ += read;
    more_ = count > 0 && read == count;
    if (fresh.empty())
        return;
    changing_ = true;
    // The range must be announced before the rows go in, which is why they were gathered first: 40
    // held and 10 fresh give 40 to 49. A read that throws has also left rows_ untouched by this
    // point.
    beginInsertRows({}, recordCount(), recordCount() + int(fresh.size()) - 1);
    for (Row& row : fresh)
        rows_.push_back(std::move(row));
    endInsertRows();
    changing_ = false;
}

bool EditGridModel::canFetchMore(const QModelIndex& parent) const
{
    // Not while rows are being changed: the views ask in the middle of a change.
    return !parent.isValid() && more_ && !changing_ && state_ != State::Inactive;
}

void EditGridModel::fetchMore(const QModelIndex& parent)
{
    if (canFetchMore(parent))
        appendRows(fetched_ + 1, pageSize_);
}

void EditGridModel::fetchAll()
{
    // A count of 0 reads to the end and leaves more_ false, so later searches do not query again.
    if (more_ && state_ != State::Inactive)
        appendRows(fetched_ + 1, 0);
}

void EditGridModel::open()
{
    changing_ = true;
    beginResetModel();
    try {
        readRows();
    } catch (...) {
        // A failed read leaves the model closed and empty. The reset must still be ended before
        // the exception goes on, or the views would wait for its end.
        rows_.clear();
        current_ = -1;
        state_ = State::Inactive;
        endResetModel();
        changing_ = false;
        throw;
    }
    current_ = rows_.empty() ? -1 : 0;
    endResetModel();
    changing_ = false;
    // Signalled after the reset has ended, so listeners find the new rows and current row in
    // place.
    setState(State::Browse);
    emit currentRowChanged(current_);
}

void EditGridModel::close()
{
    changing_ = true;
    beginResetModel();
    rows_.clear();
    current_ = -1;
    endResetModel();
    changing_ = false;
    setState(State::Inactive);
    emit currentRowChanged(current_);
}

void EditGridModel::refresh()
{
    // open() discards the rows, so a pending one is posted first; if that throws, it stays in edit
    // and nothing is reloaded.
    if (isEditing())
        post();
    // Taken after the post, so a row whose key was just changed is looked for under its new key.
    QVector<QVariant> keys;
    for (const QString& k : source_.keys)
        keys << value(k);
    open();
    if (source_.keys.isEmpty() || keys.isEmpty() || current_ < 0)
        return;
    // The first pass searches the page just read, the second all the rows once the rest is
    // fetched. If the row is gone, the current row stays at the first, where open() put it.
    for (int pass = 0; pass < 2; ++pass) {
        for (int r = 0; r < recordCount(); ++r) {
            bool same = true;
            for (int k = 0; k < source_.keys.size() && same; ++k)
                same = sameKey(valueAt(r, source_.keys[k]), keys[k]);
            if (same) {
                setCurrentRow(r);
                return;
            }
        }
        if (!more_)
            return;
        fetchAll();
    }
}

void EditGridModel::setState(State state)
{
    if (state_ == state)
        return;
    state_ = state;
    emit stateChanged(state);
}

void EditGridModel::setCurrentRow(int row)
{
    if (rows_.empty())
        return;
    // A row out of range goes to the nearest end: with 10 rows, -5 becomes 0 and 99 becomes 9.
    row = std::clamp(row, 0, recordCount() - 1);
    if (row == current_)
        return;
    // A refused post throws before current_ changes, so the user stays on the row to correct it.
    // The hooks run by post may change the number of rows, hence the second clamp.
    if (isEditing()) {
        const int before = recordCount();
        post();
        if (recordCount() != before)
            row = std::clamp(row, 0, recordCount() - 1);
    }
    current_ = row;
    emit currentRowChanged(current_);
}

void EditGridModel::sortRows(const QString& field)
{
    const int column = fieldOf(field);
    if (column < 0 || rows_.empty())
        return;
    // The pending row is posted while current_ still points to it, as sorting moves the rows. The
    // remaining pages are then read, because a page added later would not be in this order.
    post();
    fetchAll();
    const Row* current = current_ >= 0 ? &rows_[current_] : nullptr;
    // Copied, because after the sort the pointer would show whichever row had moved into that
    // place.
    const QVector<QVariant> currentValues = current ? current->values : QVector<QVariant>();
    std::stable_sort(rows_.begin(), rows_.end(), [column](const Row& a, const Row& b) {
        const QVariant& x = a.values[column];
        const QVariant& y = b.values[column];
        bool xNum = false;
        bool yNum = false;
        const double xv = x.toDouble(&xNum);
        const double yv = y.toDouble(&yNum);
        if (xNum && yNum)
            return xv < yv;
        return x.toString().trimmed() < y.toString().trimmed();
    });
    changing_ = true;
    beginResetModel();
    endResetModel();
    changing_ = false;
    // The current row is found again by its full values; among identical rows the first is taken.
    for (int r = 0; r < recordCount(); ++r)
        if (rows_[r].values == currentValues) {
            current_ = r;
            break;
        }
    emit currentRowChanged(current_);
}

bool EditGridModel::locate(const QString& field, const QVariant& value)
{
    // A match in the loaded rows costs no query; the rest is read only after a miss. Moving to the
    // match can post a pending row and so throw, while returning false leaves the current row as
    // it was.
    for (int pass = 0; pass < 2; ++pass) {
        for (int r = 0; r < recordCount(); ++r) {
            if (sameKey(valueAt(r, field), value)) {
                setCurrentRow(r);
                return true;
            }
        }
        if (!more_)
            break;
        fetchAll();
    }
    return false;
}

void EditGridModel::edit()
{
    // Does nothing when closed, without a row or already editing, so callers need not test the
    // state first.
    if (state_ != State::Browse || current_ < 0)
        return;
    if (source_.table.isEmpty())
        throw AppError("La tabla es de solo lectura");
    // The state is still Browse here, so the hook can refuse the edit by throwing.
    if (beforeEdit)
        beforeEdit(*this);
    setState(State::Edit);
}

void EditGridModel::insert()
{
    if (!isActive())
        throw AppError("La tabla no esta abierta");
    if (source_.table.isEmpty())
        throw AppError("La tabla es de solo lectura");
    // Just one row can be pending at a time, so a refused post stops the insert before any row is
    // added.
    if (isEditing())
        post();
    const int row = recordCount();
    changing_ = true;
    beginInsertRows({}, row, row);
    Row fresh;
    fresh.values.resize(fields_.size());
    rows_.push_back(fresh);
    endInsertRows();
    changing_ = false;
    current_ = row;
    setState(State::Insert);
    emit currentRowChanged(current_);
    // Runs last, with the new row current and the state already Insert, so defaults given through
    // setValue land in this row without starting an edit.
    if (onNewRecord)
        onNewRecord(*this);
}

void EditGridModel::bindKeys(db::Query& q, const Row& row) const
{
    // Bound from the stored values: when a key is changed from A to B, the update must still look
    // for A.
    for (int k = 0; k < source_.keys.size(); ++k)
        q.bind("OLD_" + QString::number(k), row.original.value(fieldOf(source_.keys[k])));
}

void EditGridModel::writeInsert(const Row& row)
{
    QStringList names, marks;
    // Parameters are numbered by position, so two columns give VALUES (:NEW_0,:NEW_1); the binding
    // loop below must walk the same list in the same order.
    for (int c = 0; c < source_.columns.size(); ++c) {
        names << source_.columns[c];
        marks << ":NEW_" + QString::number(c);
    }
    db::Query q;
    conn_->SET_PROPERTIES(q);
    q.setSQL("INSERT INTO " + source_.table + " (" + names.join(',') + ") VALUES (" + marks.join(',') + ")");
    for (int c = 0; c < source_.columns.size(); ++c)
        q.bind("NEW_" + QString::number(c), row.values.value(fieldOf(source_.columns[c])));
    q.exec();
}

void EditGridModel::writeUpdate(const Row& row)
{
    QStringList sets, where;
    for (int c = 0; c < source_.columns.size(); ++c)
        sets << source_.columns[c] + "=:NEW_" + QString::number(c);
    // The source needs at least one key, or the WHERE would have no condition.
    for (int k = 0; k < source_.keys.size(); ++k)
        where << source_.keys[k] + "=:OLD_" + QString::number(k);
    db::Query q;
    conn_->SET_PROPERTIES(q);
    q.setSQL("UPDATE " + source_.table + " SET " + sets.join(',') + " WHERE " + where.join(" AND "));
    for (int c = 0; c < source_.columns.size(); ++c)
        q.bind("NEW_" + QString::number(c), row.values.value(fieldOf(source_.columns[c])));
    bindKeys(q, row);
    q.exec();
    // Anything but one row is refused: 0 when no row has the stored key any more, more than one
    // when the keys do not single out a row.
    if (q.rowsAffected() != 1)
        throw AppError("El registro ya no existe o fue cambiado por otro usuario");
}

void EditGridModel::checkRow(const Row& row) const
{
    // Stops at the first refused column, in the order of source_.columns, before any statement is
    // run. A column without a label is named by its own name.
    for (const QString& column : source_.columns) {
        const QString label = labels_.value(column.toUpper(), column);
        const QString refusal = rules_.refusal(column, row.values.value(fieldOf(column)), label);
        if (!refusal.isEmpty())
            throw AppError(refusal);
    }
}

void EditGridModel::writeDelete(const Row& row)
{
    QStringList where;
    for (int k = 0; k < source_.keys.size(); ++k)
        where << source_.keys[k] + "=:OLD_" + QString::number(k);
    db::Query q;
    conn_->SET_PROPERTIES(q);
    q.setSQL("DELETE FROM " + source_.table + " WHERE " + where.join(" AND "));
    bindKeys(q, row);
    q.exec();
}

void EditGridModel::write(const std::function<void()>& work)
{
    // Without commitEachWrite_ the statement just runs on the connection, and committing is left
    // to the caller.
    if (commitEachWrite_)
        inTransaction(*conn_, false, work);
    else
        work();
}

void EditGridModel::post()
{
    if (!isEditing())
        return;
    // The hook runs before the check, so the values it fills in, such as a stamped company, are
    // checked and written with the rest. The row reference is taken after it, since a hook may
    // change rows_.
    if (beforePost)
        beforePost(*this);
    Row& row = rows_[current_];
    checkRow(row);
    write([&] {
        if (state_ == State::Insert)
            writeInsert(row);
        else
            writeUpdate(row);
    });
    // Reached only when the write did not throw; after a refusal the row stays in edit and
    // original keeps the old key. The state is Browse before afterPost runs, so a refresh from
    // that hook does not post again.
    row.original = row.values;
    setState(State::Browse);
    if (afterPost)
        afterPost(*this);
}

void EditGridModel::dropCurrentRow()
{
    changing_ = true;
    beginRemoveRows({}, current_, current_);
    rows_.erase(rows_.begin() + current_);
    endRemoveRows();
    changing_ = false;
    // Dropping row 4 of 5 moves to row 3; dropping row 2 keeps 2, which is now the following row;
    // dropping the only row gives -1.
    current_ = std::min(current_, recordCount() - 1);
    setState(State::Browse);
    emit currentRowChanged(current_);
}

void EditGridModel::cancel()
{
    // A new row was never stored, so cancelling removes it, while an edited one gets its stored
    // values back.
    if (state_ == State::Insert) {
        dropCurrentRow();
    } else if (state_ == State::Edit) {
        rows_[current_].values = rows_[current_].original;
        setState(State::Browse);
        emit dataChanged(index(current_, 0), index(current_, std::max(0, columnCount() - 1)));
        emit currentRowChanged(current_);
    }
}

void EditGridModel::remove()
{
    if (current_ < 0)
        return;
    // Removing a row that is still being inserted is a cancel: no statement is run and
    // beforeDelete is not called.
    if (state_ == State::Insert) {
        cancel();
        return;
    }
    if (source_.table.isEmpty())
        throw AppError("La tabla es de solo lectura");
    if (beforeDelete)
        beforeDelete(*this);
    write([&] { writeDelete(rows_[current_]); });
    // After 50 rows are read and one is deleted, the old row 51 stands at position 50, so fetched_
    // becomes 49 and the next page starts at 50. Rows inserted beyond the fetched positions do not
    // count.
    if (pageSize_ > 0 && current_ < fetched_)
        --fetched_;  // the rows after it moved up by one
    dropCurrentRow();
}

QVariant EditGridModel::valueAt(int row, const QString& field) const
{
    const int f = fieldOf(field);
    if (row < 0 || row >= recordCount() || f < 0)
        return {};
    return rows_[row].values.value(f);
}

QVariant EditGridModel::value(const QString& field) const { return valueAt(current_, field); }

QVariant EditGridModel::originalValue(const QString& field) const
{
    // For a new row the answer is empty until it is posted, as its original holds no values yet.
    const int f = fieldOf(field);
    if (current_ < 0 || current_ >= recordCount() || f < 0)
        return {};
    return rows_[current_].original.value(f);
}

void EditGridModel::setValue(const QString& field, const QVariant& value)
{
    const int f = fieldOf(field);
    if (f < 0)
        throw AppError("No existe el campo " + field);
    if (current_ < 0)
        throw AppError("No hay registro actual");
    // The first change starts the edit before the value is touched, so a read-only source or a
    // throwing beforeEdit leaves the row unchanged.
    if (state_ == State::Browse)
        edit();
    // An editor left empty on a number or date column leaves no value, as a cell never entered.
    const bool noValue = value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty()
                         && rules_.isNumberOrDate(field);
    rows_[current_].values[f] = noValue ? QVariant() : value;
    // A lookup column shows a text found through its key field, so a change of that key must
    // repaint it as well as the column of the field itself.
    for (int c = 0; c < columns_.size(); ++c)
        if (columns_[c].field.compare(field, Qt::CaseInsensitive) == 0
            || columns_[c].lookupKeyField.compare(field, Qt::CaseInsensitive) == 0)
            emit dataChanged(index(current_, c), index(current_, c));
    emit fieldChanged(field);
}

int EditGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : recordCount(); }

int EditGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

QVariant EditGridModel::cell(int row, const EditGridColumn& column) const
{
    if (column.lookupKeyField.isEmpty())
        return valueAt(row, column.field);
    // The key is trimmed before the search, so the lookup table must hold trimmed keys; an unknown
    // key shows nothing.
    return column.lookup.value(valueAt(row, column.lookupKeyField).toString().trimmed());
}

QVariant EditGridModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const EditGridColumn& column = columns_[index.column()];
    if (role == Qt::DisplayRole) {
        const QVariant v = cell(index.row(), column);
        if (v.typeId() == QMetaType::QByteArray)
            return {};
        bool number = false;
        const double d = v.toDouble(&number);
        // The mask is applied just to values that convert to a number; a null or a text falls
        // through and is shown as trimmed text.
        if (!column.mask.isEmpty() && number)
            return formatFloat(column.mask, d);
        return v.toString().trimmed();
    }
    // The editor of a lookup column receives the key and not the text shown, matching setData,
    // which writes to the key field.
    if (role == Qt::EditRole)
        return column.lookupKeyField.isEmpty() ? valueAt(index.row(), column.field)
                                               : valueAt(index.row(), column.lookupKeyField);
    return {};
}

bool EditGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    const EditGridColumn& column = columns_[index.column()];
    try {
        // Moving to the cell's row posts the one being left. If that is refused, or the cell's row
        // does not become current, the value is not written.
        setCurrentRow(index.row());
        if (current_ != index.row())
            return false;
        setValue(column.lookupKeyField.isEmpty() ? column.field : column.lookupKeyField, value);
        return true;
    } catch (const std::exception& e) {
        // A view calls this from event handling, where an exception must not escape, so the
        // failure goes out through errorRaised and the view gets false.
        db::endLostTransactions();
        emit errorRaised(ui::failureText(e, QObject::parent()));
        return false;
    }
}

QVariant EditGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < 0 || section >= columns_.size())
        return {};
    return columns_[section].title.isEmpty() ? columns_[section].field : columns_[section].title;
}

Qt::ItemFlags EditGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // A cell can be edited only when the source has a table to write to and its column is not
    // read-only.
    if (!source_.table.isEmpty() && !columns_.value(index.column()).readOnly)
        f |= Qt::ItemIsEditable;
    return f;
}
