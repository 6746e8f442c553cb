#pragma once
#include "core/base/RowTypes.h"
#include "platform/db/Query.h"
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

// The statement that reads the fields of one source table of a node layout for one document:
// the table's rows chosen by its key rule, with the conditions' values taken from the job map
// and bound; a sale's own rows (VENTA, FAC_DET, FAC_DET_SERVICIOS) are those of the job's company
// too. Only tables of the key-rule table are read, and only columns the database
// catalogue lists for the table or the tables it is joined with.
class TQUERY {
public:
    TQUERY(db::Database* DB, db::Transaction* TR);

    db::Query IBQ;

    // Whether the table has a key rule; any other table is not read and its fields get no values.
    static bool HAS_KEY_RULE(const QString& TABLA);
    // For a table with a key rule, raises "Error: FALTA LA CONDICION " + key + " PARA LA TABLA " + table when the job
    // map lacks a key of the table's rule, and "Error: CAMPO " + name + " NO EXISTE EN " + table for a name that is no
    // column of the table or its joined tables.
    void CHECK(const QStringList& LIST_CAMPOS, const TMapString& WHERE, const QString& TABLA);
    // Where the sale's lines (table FAC_DET) are read from: FAC_DET, or the FAC_DET_SERVICIOS lines
    // of a service document, read under FAC_DET's column names with the same joins.
    enum class SaleLines { Goods, Services };
    // The values of the table's columns LIST_CAMPOS, after CHECK: for each column in that order,
    // its trimmed text in every row; the lines of a sale (FAC_DET) in line order. A failing
    // statement raises "SQL:" + its text.
    QList<QStringList> EXEC_QRY(const QStringList& LIST_CAMPOS, const TMapString& WHERE, const QString& TABLA,
                                SaleLines lines = SaleLines::Goods);

private:
    const QSet<QString>& columnsOf(const QString& table);

    db::Query catalogueQuery_;
    QHash<QString, QSet<QString>> catalogue_;
};
