#pragma once
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

namespace db {
class Query;
}

namespace rpt {

// The records a detail band prints, walked from the start on every rendering.
class DataSource {
public:
    virtual ~DataSource() = default;
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    virtual QVariant value(const QString& field) const = 0;
};

// Rows kept in memory; field names ignore case.
class ListSource : public DataSource {
public:
    ListSource() = default;
    explicit ListSource(QList<QMap<QString, QVariant>> rows);
    void setRows(QList<QMap<QString, QVariant>> rows);
    void append(const QMap<QString, QVariant>& row);
    int count() const { return rows_.size(); }

    void first() override { current_ = 0; }
    void next() override { ++current_; }
    bool eof() const override { return current_ >= rows_.size(); }
    QVariant value(const QString& field) const override;

private:
    QList<QMap<QString, QVariant>> rows_;  // keys upper-cased
    int current_ = 0;
};

// An open query of the database layer; the query stays owned by the caller.
class QuerySource : public DataSource {
public:
    explicit QuerySource(db::Query& query) : query_(query) {}
    void first() override;
    void next() override;
    bool eof() const override;
    QVariant value(const QString& field) const override;

private:
    db::Query& query_;
};

}  // namespace rpt
