#include "cfdi/rules/ComplementAttributes.h"
#include "core/base/SystemFormat.h"
#include <algorithm>

namespace complement_attributes {

bool hasValues(const TCP_ATRIBUTOS& map)
{
    return std::any_of(map.cbegin(), map.cend(), [](const QString& v) { return !v.isEmpty(); });
}

void write(TXMLNode node, const TCP_ATRIBUTOS& map, Keys keys, Keys integers)
{
    for (const char* key : keys) {
        const QString value = map.value(key);
        if (value.isEmpty())
            continue;
        const bool integer =
            std::any_of(integers.begin(), integers.end(), [&](const char* k) { return qstrcmp(k, key) == 0; });
        node.SetAttribute(key, integer ? QString::number(sysfmt::toIntOrRaise(value)) : value);
    }
}

void read(const TXMLNode& node, TCP_ATRIBUTOS& map, Keys keys)
{
    for (const char* key : keys)
        readOne(node, map, key);
}

bool readOne(const TXMLNode& node, TCP_ATRIBUTOS& map, const QString& key)
{
    const QString value = node.Attribute(key);
    if (value.isEmpty()) {
        map.remove(key);
        return false;
    }
    map.insert(key, value);
    return true;
}

}  // namespace complement_attributes
