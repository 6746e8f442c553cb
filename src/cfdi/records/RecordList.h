#pragma once
#include "platform/xml/TXMLNode.h"
#include <QList>

// The item at a 0-based index of a record's list; any other index raises the list-index error.
template <class T>
T& listItem(QList<T>& list, int index)
{
    if (index < 0 || index >= list.size())
        throw listIndexError(index);
    return list[index];
}

template <class T>
const T& listItem(const QList<T>& list, int index)
{
    if (index < 0 || index >= list.size())
        throw listIndexError(index);
    return list[index];
}
