/*
 * Parses UTF-8 text into a pugixml document and turns a failure into a Spanish message with its
 * place. Both overloads ask for DOCTYPE nodes on top of the caller's flags and refuse a document
 * that has one at its top level. They return no value on success; on failure the document is left
 * empty. The QString overload parses its buffer in place and goes through the other overload only
 * to obtain the message.
 */
#include "platform/xml/XmlParse.h"
#include <cstring>

namespace xmlparse {
namespace {

// The switch has no default, so a status it does not list falls through to the generic text after
// it.
QString reason(pugi::xml_parse_status status)
{
    switch (status) {
    case pugi::status_ok:
        return {};
    case pugi::status_file_not_found:
    case pugi::status_io_error:
        return QStringLiteral("no se pudo leer");
    case pugi::status_out_of_memory:
        return QStringLiteral("memoria insuficiente para leerlo");
    case pugi::status_internal_error:
        return QStringLiteral("error interno del lector");
    case pugi::status_unrecognized_tag:
        return QStringLiteral("etiqueta no reconocida");
    case pugi::status_bad_pi:
        return QStringLiteral("instrucción de proceso mal formada");
    case pugi::status_bad_comment:
        return QStringLiteral("comentario mal formado");
    case pugi::status_bad_cdata:
        return QStringLiteral("sección CDATA mal formada");
    case pugi::status_bad_doctype:
        return QStringLiteral("declaración DOCTYPE mal formada");
    case pugi::status_bad_pcdata:
        return QStringLiteral("texto mal formado");
    case pugi::status_bad_start_element:
        return QStringLiteral("etiqueta de inicio mal formada");
    case pugi::status_bad_attribute:
        return QStringLiteral("atributo mal formado");
    case pugi::status_bad_end_element:
        return QStringLiteral("etiqueta de cierre mal formada");
    case pugi::status_end_element_mismatch:
        return QStringLiteral(
            "una etiqueta de cierre no corresponde a la abierta, o el texto termina antes de cerrarla");
    case pugi::status_append_invalid_root:
        return QStringLiteral("raíz no válida");
    case pugi::status_no_document_element:
        return QStringLiteral("no tiene elemento raíz");
    }
    return QStringLiteral("error desconocido del lector");
}

QString at(const char* text, size_t size, size_t offset)
{
    // An offset past the end is cut to the size, which keeps the scan inside the text; the size
    // itself is allowed and means the end.
    offset = std::min(offset, size);
    int line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < offset; ++i)
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    return QStringLiteral(" en la posición %1 (línea %2, columna %3)")
        .arg(offset)
        .arg(line)
        .arg(offset - lineStart + 1);
}

}  // namespace

std::optional<QString> load(pugi::xml_document& document, const char* text, size_t size, unsigned flags)
{
    // The DOCTYPE is kept as a node only to be found and refused; its content is never read.
    const pugi::xml_parse_result result =
        document.load_buffer(text, size, flags | pugi::parse_doctype, pugi::encoding_utf8);
    // The message is built from the caller's text, which load_buffer copied and left unchanged, so
    // emptying the document first loses nothing it needs.
    if (!result) {
        document.reset();
        return "El documento XML no es válido: " + reason(result.status) + at(text, size, size_t(result.offset));
    }
    for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling())
        if (node.type() == pugi::node_doctype) {
            // The text is searched for the place, with its length given because it need not end in
            // a zero. When nothing is found the message points at offset 0.
            const char* found = static_cast<const char*>(memmem(text, size, "<!DOCTYPE", 9));
            document.reset();
            return "El documento XML no es válido: no se admite una declaración DOCTYPE"
                   + at(text, size, found ? size_t(found - text) : 0);
        }
    return std::nullopt;
}

std::optional<QString> load(pugi::xml_document& document, const QString& text, QByteArray& buffer, unsigned flags)
{
    // After a successful read, the names and values in the document point into this array, so the
    // caller must neither change nor free it while the document is in use.
    buffer = text.toUtf8();
    const bool read = document.load_buffer_inplace(buffer.data(), size_t(buffer.size()), flags | pugi::parse_doctype,
                                                   pugi::encoding_utf8);
    bool doctype = false;
    for (pugi::xml_node node = document.first_child(); read && node; node = node.next_sibling())
        doctype = doctype || node.type() == pugi::node_doctype;
    if (read && !doctype)
        return std::nullopt;
    // Parsing in place changed the buffer: the reason and its place come from the text again.
    document.reset();
    // The reset has to come before this assignment, since the tree's strings point into the bytes
    // being replaced. Only refused texts reach this point, so the second conversion and parse cost
    // nothing on a normal load.
    buffer = text.toUtf8();
    return load(document, buffer.constData(), size_t(buffer.size()), flags);
}

}  // namespace xmlparse
