#pragma once
#include "cfdi/records/TCARTA_PORTE.h"
#include "platform/xml/TXMLNode.h"
#include <initializer_list>

// Attribute maps of the complements' data objects to and from their elements.
namespace complement_attributes {

using Keys = std::initializer_list<const char*>;

// True when the map holds a non-empty value.
bool hasValues(const TCP_ATRIBUTOS& map);
// The map's non-empty values as attributes in the order of keys; those named in integers are
// written as whole numbers (the conversion error when they are not).
void write(TXMLNode node, const TCP_ATRIBUTOS& map, Keys keys, Keys integers = {});
// Each attribute's text into the map under its name; an empty or absent one removes the key.
void read(const TXMLNode& node, TCP_ATRIBUTOS& map, Keys keys);
// The same for one attribute; true when a value was copied.
bool readOne(const TXMLNode& node, TCP_ATRIBUTOS& map, const QString& key);

}  // namespace complement_attributes
