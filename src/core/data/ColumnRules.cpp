#include "core/data/ColumnRules.h"
#include "core/base/TCON_DB.h"
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace {

// Types of RDB$FIELDS.RDB$FIELD_TYPE.
constexpr int kSmallint = 7, kInteger = 8, kFloat = 10, kChar = 14, kDouble = 27, kBigint = 16, kVarchar = 37;
constexpr int kDate = 12, kTime = 13, kTimestamp = 35;

bool isText(const QVariant& value)
{
    return value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray
           || value.typeId() == QMetaType::QChar;
}

bool isEmptyValue(const QVariant& value)
{
    return value.isNull() || (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty());
}

}  // namespace

ColumnRules ColumnRules::load(TCON_DB& conn, const QString& table)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT TRIM(RF.RDB$FIELD_NAME) AS NAME, COALESCE(RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0) AS REQUIRED, "
             "F.RDB$FIELD_TYPE AS FTYPE, F.RDB$CHARACTER_LENGTH AS CHARS, F.RDB$FIELD_SCALE AS SCALE, "
             "F.RDB$COMPUTED_BLR AS COMPUTED "
             "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
             "WHERE RF.RDB$RELATION_NAME = :VTABLE");
    q.bind("VTABLE", table.toUpper());
    q.open();
    ColumnRules rules;
    for (; !q.eof(); q.next()) {
        if (!q.field("COMPUTED").isNull())
            continue;
        Column c;
        c.required = q.field("REQUIRED").asInt() == 1;
        const int type = q.field("FTYPE").asInt();
        const int scale = -q.field("SCALE").asInt();
        c.scale = scale;
        switch (type) {
        case kSmallint:
        case kInteger:
        case kBigint:
            c.kind = scale > 0 ? Kind::Decimal : Kind::Whole;
            c.bytes = type == kSmallint ? 2 : type == kInteger ? 4 : 8;
            break;
        case kFloat:
        case kDouble:
            c.kind = Kind::Float;
            break;
        case kDate:
        case kTime:
        case kTimestamp:
            c.kind = Kind::Date;
            break;
        case kChar:
        case kVarchar:
            c.kind = Kind::Text;
            c.length = q.field("CHARS").asInt();
            break;
        default:
            break;
        }
        rules.columns_.insert(q.field("NAME").asString().toUpper(), c);
    }
    return rules;
}

QString ColumnRules::refusal(const QString& column, const QVariant& value, const QString& label) const
{
    const auto it = columns_.constFind(column.toUpper());
    if (it == columns_.cend())
        return QString();
    const Column& c = *it;
    if (isEmptyValue(value))
        return c.required ? "EL CAMPO " + label + " ES OBLIGATORIO" : QString();
    if (c.kind == Kind::Text && value.typeId() != QMetaType::QByteArray && value.toString().size() > c.length)
        return QString("EL CAMPO %1 ADMITE COMO MAXIMO %2 CARACTERES").arg(label).arg(c.length);
    if (c.kind == Kind::Whole || c.kind == Kind::Decimal || c.kind == Kind::Float)
        return numberRefusal(c, value, label);
    return QString();
}

bool ColumnRules::isNumberOrDate(const QString& column) const
{
    const auto it = columns_.constFind(column.toUpper());
    return it != columns_.cend() && it->kind != Kind::Text && it->kind != Kind::Other;
}

QString ColumnRules::numberRefusal(const Column& c, const QVariant& value, const QString& label) const
{
    double number;
    if (isText(value)) {
        static const QRegularExpression whole(R"(^[+-]?\d+$)");
        const QString text = value.toString().trimmed();
        bool ok = false;
        number = QLocale::c().toDouble(text, &ok);
        if (!ok || !std::isfinite(number))
            return "EL CAMPO " + label + " SOLO ADMITE NUMEROS";
        if (c.kind == Kind::Whole && !whole.match(text).hasMatch())
            return "EL CAMPO " + label + " SOLO ADMITE NUMEROS ENTEROS";
    } else {
        bool ok = false;
        number = value.toDouble(&ok);
        if (!ok)
            return "EL CAMPO " + label + " SOLO ADMITE NUMEROS";
    }
    if (c.kind == Kind::Float)
        return QString();
    // The range of the column's storage, as the engine checks it (declared digits are not).
    const double units = std::round(number * std::pow(10.0, c.scale));
    const double limit = std::pow(2.0, 8 * c.bytes - 1);
    return units >= -limit && units < limit ? QString() : "EL CAMPO " + label + " ESTA FUERA DE RANGO";
}
