#pragma once
#include <QString>
#include <optional>
#include <pugixml.hpp>

namespace xmlparse {

// Parses UTF-8 text into document with the given flags. A text that is not XML, or that carries
// a DOCTYPE (whose entities could grow without bound or read files), gives the Spanish reason
// with the place the reading stopped: "... en la posición N (línea L, columna C)"; none when read.
// No entity besides XML's own five and character references is ever expanded.
std::optional<QString> load(pugi::xml_document& document, const char* text, size_t size,
                            unsigned flags = pugi::parse_default);

}  // namespace xmlparse
