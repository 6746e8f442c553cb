#pragma once
#include "core/data/ColumnRules.h"
#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

class TCON_DB;
namespace db {
class Query;
}

// Where an editable grid reads and writes. Every name comes from the screen's own code:
// the statement reads the rows (its parameters are bound with bindParam), the table and
// its columns receive the writes, and the key columns find the row being written by the
// values it had when it was read, so a key may be edited too. No table: read only.
struct EditGridSource {
    QString selectSql;
    QString table;
    QStringList keys;
    QStringList columns;
};

// A column of the grid: a field of the rows, or a lookup showing the text of a key field.
struct EditGridColumn {
    QString field;
    QString title;
    QString lookupKeyField{};          // not empty: a lookup column
    QHash<QString, QString> lookup{};  // trimmed key text to the text shown
    QString mask{};                    // not empty: numbers shown through this display mask (formatFloat)
    bool readOnly = false;             // shown only: the grid never offers the column for editing
};

// An editable dataset over a Firebird table for the catalog screens: a current row, the
// states browse, edit and insert, posting on demand or when the current row moves, and
// hooks around the writes. Each post and delete is committed at once on the connection; one
// the table refuses is rolled back and the row stays as it was (in edit, for a post). Before
// writing, the row's values are checked against the table's column definitions, so an empty
// required field, letters in a number or a text too long is refused naming the field.
// Operations raise AppError/db::DbError; setData (called by views) reports a failure through
// errorRaised instead and refuses the change.
class EditGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };

    explicit EditGridModel(QObject* parent = nullptr);
    ~EditGridModel() override;

    void setSource(const EditGridSource& source);
    void setColumns(const QList<EditGridColumn>& columns);
    const QList<EditGridColumn>& columns() const { return columns_; }
    // The statement's columns, known once it has been opened.
    const QStringList& fields() const { return fields_; }
    void setConnection(TCON_DB* conn) { conn_ = conn; }
    // Off: posts and deletes join the connection's open transaction, which its owner commits or
    // rolls back as one unit (a document captured as a whole); a refused write leaves it open.
    void setCommitEachWrite(bool commit) { commitEachWrite_ = commit; }
    void bindParam(const QString& name, const QVariant& value) { params_[name.toUpper()] = value; }
    // Above 0: the statement is read that many rows at a time, more as the view scrolls or a
    // search needs them (the statement must end with its ORDER BY). 0 reads every row at once.
    void setPageSize(int rows) { pageSize_ = rows; }
    // The name the messages give a field (the screen's label); the column's name otherwise.
    void setFieldLabel(const QString& field, const QString& label) { labels_[field.toUpper()] = label; }

    // Hooks: onNewRecord fills a new row's defaults; beforeEdit, beforePost and beforeDelete
    // may raise to refuse; afterPost runs once the row is written.
    std::function<void(EditGridModel&)> onNewRecord;
    std::function<void(EditGridModel&)> beforeEdit;
    std::function<void(EditGridModel&)> beforePost;
    std::function<void(EditGridModel&)> afterPost;
    std::function<void(EditGridModel&)> beforeDelete;

    void open();
    void close();
    // Reads the rows again and stands on the row with the current keys (else the first).
    void refresh();
    bool isActive() const { return state_ != State::Inactive; }
    State state() const { return state_; }
    bool isEditing() const { return state_ == State::Edit || state_ == State::Insert; }

    // Navigation posts a pending edit first; a refused post keeps the row where it is.
    int currentRow() const { return current_; }
    int recordCount() const { return int(rows_.size()); }
    bool isEmpty() const { return rows_.empty(); }
    void setCurrentRow(int row);
    void first() { setCurrentRow(0); }
    void prior() { setCurrentRow(current_ - 1); }
    void next() { setCurrentRow(current_ + 1); }
    void last()
    {
        fetchAll();
        setCurrentRow(recordCount() - 1);
    }
    // Orders the rows already read by a field's trimmed text (numbers by value), posting a
    // pending edit first and staying on the same row.
    void sortRows(const QString& field);
    // Reads the rows not read yet.
    void fetchAll();
    // Moves to the first row whose field equals value (compared as trimmed text).
    bool locate(const QString& field, const QVariant& value);

    void edit();
    void insert();
    void post();
    void cancel();
    void remove();

    // Fields of the current row (names ignore case). Setting a value starts an edit; an empty
    // text set to a number or date column of the table stores null.
    QVariant value(const QString& field) const;
    QString text(const QString& field) const { return value(field).toString().trimmed(); }
    void setValue(const QString& field, const QVariant& value);
    QVariant valueAt(int row, const QString& field) const;
    // The current row's field as it was read or last written (before the pending edit).
    QVariant originalValue(const QString& field) const;
    bool hasField(const QString& field) const { return fieldIndex_.contains(field.toUpper()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    void currentRowChanged(int row);
    // A field of the current row was set (the grid's dataChanged covers only its columns).
    void fieldChanged(const QString& field);
    void stateChanged(EditGridModel::State state);
    // A refused change: the message a screen shows for it.
    void errorRaised(const QString& message);

private:
    struct Row {
        QVector<QVariant> values;
        QVector<QVariant> original;
    };
    int fieldOf(const QString& field) const;
    QVariant cell(int row, const EditGridColumn& column) const;
    void readRows();
    // Appends the statement's rows from position first (1 based), count of them (all when below 1),
    // leaving out rows already read.
    void appendRows(int first, int count);
    void setState(State state);
    // Takes the current row out of the grid and browses the row now in its place.
    void dropCurrentRow();
    void writeInsert(const Row& row);
    void writeUpdate(const Row& row);
    void bindKeys(db::Query& query, const Row& row) const;
    void checkRow(const Row& row) const;
    void writeDelete(const Row& row);
    void write(const std::function<void()>& work);

    EditGridSource source_;
    QList<EditGridColumn> columns_;
    TCON_DB* conn_ = nullptr;
    QHash<QString, QVariant> params_;
    QHash<QString, QString> labels_;
    ColumnRules rules_;
    QStringList fields_;
    QHash<QString, int> fieldIndex_;
    std::vector<Row> rows_;
    int current_ = -1;
    State state_ = State::Inactive;
    bool commitEachWrite_ = true;
    int pageSize_ = 0;
    int fetched_ = 0;  // rows of the statement read so far
    bool more_ = false;
    bool changing_ = false;
};
