#include "cfdi/rules/TResultadoTimbre.h"
#include "core/base/TFFunctions.h"

namespace {

// The value of an attribute of the element, up to the first quote followed by a blank.
QString attributeValue(const QString& element, const QString& name)
{
    const QString start = " " + name + "=\"";
    const qsizetype from = element.indexOf(start);
    if (from < 0)
        return {};
    const qsizetype valueAt = from + start.size();
    const qsizetype end = element.indexOf("\" ", valueAt);
    return end < 0 ? QString() : element.mid(valueAt, end - valueAt);
}

}  // namespace

QString stampElement(const QString& text) { return TFFunctions::get_substring("<tfd:TimbreFiscalDigital", "/>", text); }

TResultadoTimbre::TResultadoTimbre(const QStringList& items)
        : _cadenaTimbre(items.value(5)), _descripcion(items.value(2)), _numeroError(items.value(1)),
          _tipoExcepcion(items.value(0)), _xml(items.value(3)), codigoBidimensional(items.value(4))
{
    const QString stamp = stampElement(_xml);
    FolioUUID = attributeValue(stamp, "UUID");
    FechaCertificacion = attributeValue(stamp, "FechaTimbrado");
}
