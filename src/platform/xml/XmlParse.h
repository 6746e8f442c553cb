#pragma once
#include <QByteArray>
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
// The same for a text the document reads in place from its UTF-8 form, kept in buffer, which
// must outlive the document: a large text is not copied once more.
std::optional<QString> load(pugi::xml_document& document, const QString& text, QByteArray& buffer,
                            unsigned flags = pugi::parse_default);

}  // namespace xmlparse
