#pragma once
#include <QString>
#include <QStringList>

class TCON_DB;
namespace db {
class Query;
}

// A warehouse list as the screens and parameters write it (keys separated by commas, each
// possibly between quotes) turned into bound values of an IN list. Every key must be a
// warehouse of company 1, else "ALMACEN NO VALIDO: " + key is raised.
class TLISTA_ALMACENES {
public:
    TLISTA_ALMACENES(TCON_DB& conn, const QString& lista);

    bool isEmpty() const { return keys_.isEmpty(); }
    const QStringList& keys() const { return keys_; }
    // ":VALM_IN0,:VALM_IN1,..." for the statement's IN list.
    QString marks() const;
    void bind(db::Query& q) const;

    // The keys of a list text, trimmed and without their quotes.
    static QStringList parse(const QString& lista);

private:
    QStringList keys_;
};
