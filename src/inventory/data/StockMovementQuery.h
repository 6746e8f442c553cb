#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class TCON_DB;
namespace db {
class Query;
}

// The movement report's statements: the movements of MOVALM between two days (both whole), of
// the chosen kinds, product and warehouse, and their entry and exit totals.
class StockMovementQuery {
public:
    QDate inicio;
    QDate fin;
    QList<int> entradas;  // checked entry codes; none and no exits: every kind
    QList<int> salidas;
    QString producto;  // empty: every product
    QString almacen;   // empty: every warehouse

    // The grid's fields a title click may order by.
    static const QStringList& ORDER_FIELDS();
    // Opens the movements ordered by FECHA, or by orderBy (one of ORDER_FIELDS; any other raises).
    void open(db::Query& q, TCON_DB& conn, const QString& orderBy = "FECHA") const;
    struct Totales {
        double entradas = 0;
        double salidas = 0;
    };
    Totales totales(TCON_DB& conn) const;

private:
    QString filters() const;
    void bind(db::Query& q) const;
};
