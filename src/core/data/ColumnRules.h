#pragma once
#include <QHash>
#include <QString>
#include <QVariant>

class TCON_DB;

// What each column of a table accepts, read from the database's own definitions, so that a
// screen refuses a value with a message naming its field before any statement writes it.
class ColumnRules {
public:
    // The rules of a table (no rules for a table that does not exist).
    static ColumnRules load(TCON_DB& conn, const QString& table);

    // Why the column would refuse the value, named as label: "EL CAMPO <label> ES
    // OBLIGATORIO", "... SOLO ADMITE NUMEROS", "... SOLO ADMITE NUMEROS ENTEROS", "... ESTA
    // FUERA DE RANGO", "... ADMITE COMO MAXIMO <n> CARACTERES"; empty when it takes it.
    // Empty text counts as no value.
    QString refusal(const QString& column, const QVariant& value, const QString& label) const;
    // A number, date or time column: an empty text is no value for it.
    bool isNumberOrDate(const QString& column) const;

private:
    enum class Kind { Whole, Decimal, Float, Date, Text, Other };
    struct Column {
        bool required = false;
        Kind kind = Kind::Other;
        int length = 0;  // characters of a text column
        int scale = 0;   // decimals of a decimal column
        int bytes = 0;   // storage of a whole or decimal column
    };
    QString numberRefusal(const Column& column, const QVariant& value, const QString& label) const;

    QHash<QString, Column> columns_;
};
