/*
 * Turns a warehouse list into keys, checks them against ALMACEN and hands them to a statement as
 * named parameters. marks and bind number the keys alike, so the statement text and its values
 * must come from the same object.
 */
#include "inventory/data/TLISTA_ALMACENES.h"
#include "core/base/TCON_DB.h"
#include "platform/base/AppError.h"

QStringList TLISTA_ALMACENES::parse(const QString& lista)
{
    QStringList keys;
    for (QString key : lista.split(',', Qt::SkipEmptyParts)) {
        key = key.trimmed();
        // The size test keeps a lone quote from counting as its own closing one. For example, '01
        // ' between quotes becomes 01.
        if (key.size() >= 2 && (key.front() == '"' || key.front() == '\'') && key.back() == key.front())
            key = key.mid(1, key.size() - 2).trimmed();
        if (!key.isEmpty())
            keys << key;
    }
    return keys;
}

TLISTA_ALMACENES::TLISTA_ALMACENES(TCON_DB& conn, const QString& lista) : keys_(parse(lista))
{
    // An empty list skips the query, and marks then gives empty text.
    if (keys_.isEmpty())
        return;
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT CLAVE FROM ALMACEN WHERE CIA=1");
    q.open();
    QStringList known;
    for (; !q.eof(); q.next())
        known << q.field("CLAVE").asString().trimmed();
    for (const QString& key : keys_)
        if (!known.contains(key))
            throw AppError("ALMACEN NO VALIDO: " + key);
}

QString TLISTA_ALMACENES::marks() const
{
    QStringList marks;
    for (int i = 0; i < keys_.size(); ++i)
        marks << QString(":VALM_IN%1").arg(i);
    return marks.join(',');
}

void TLISTA_ALMACENES::bind(db::Query& q) const
{
    for (int i = 0; i < keys_.size(); ++i)
        q.bind(QString("VALM_IN%1").arg(i), keys_[i]);
}
