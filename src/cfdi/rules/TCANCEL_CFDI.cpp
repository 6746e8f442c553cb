#include "cfdi/rules/TCANCEL_CFDI.h"
#include "platform/base/AppError.h"
#include <pugixml.hpp>

namespace {

const QString kEstadoComprobante = "EstadoComprobante";
const QString kEstadoCancelacion = "EstadoCancelacion";
const QString kEsCancelable = "EsCancelable";

pugi::xml_node childOrRaise(const pugi::xml_node& parent, const char* name)
{
    const pugi::xml_node child = parent.child(name);
    if (!child)
        throw AppError(QString("Error: LA RESPUESTA DE ESTATUS NO TIENE ") + name);
    return child;
}

}  // namespace

TCANCEL_CFDI::TCANCEL_CFDI(const TMapString& status)
        : EdoCancel_cfdi(status.value(kEstadoComprobante)), EdoCFDI(status.value(kEstadoCancelacion)),
          EsCancelable(status.value(kEsCancelable))
{
}

QString TCANCEL_CFDI::CODIGO() const
{
    return kEstadoComprobante + ":" + EdoCancel_cfdi + "  " + kEstadoCancelacion + ":" + EdoCFDI + "  " + kEsCancelable
           + ":" + EsCancelable;
}

TMapString TCANCEL_CFDI::READ_RESULT_CONSULTA_CFDI_CONECTIA(const Acuse2& reply)
{
    return {{kEstadoComprobante, reply.Estado.value_or(QString())},
            {kEsCancelable, reply.EsCancelable.value_or(QString())},
            {kEstadoCancelacion, reply.EstatusCancelacion.value_or(QString())}};
}

TMapString TCANCEL_CFDI::READ_RESULT_CONSULTA_CFDI(const QString& reply)
{
    if (reply.isEmpty())
        return {};
    pugi::xml_document doc;
    const QByteArray text = reply.toUtf8();
    if (!doc.load_buffer(text.constData(), text.size()))
        throw AppError("Error: LA RESPUESTA DE ESTATUS NO ES XML: " + reply.left(200));
    const pugi::xml_node answer =
        childOrRaise(childOrRaise(doc, "ResultadoServicioConsultaEstatusSat"), "RespuestaSat");
    const auto textOf = [&answer](const char* name) {
        return QString::fromUtf8(childOrRaise(answer, name).child_value());
    };
    QString cancelable = textOf("EsCancelable");
    if (cancelable == "false")
        cancelable = "NO";
    else if (cancelable == "true")
        cancelable = "SI";
    return {{kEstadoCancelacion, textOf("EstadoCancelacion")},
            {kEstadoComprobante, textOf("EstadoComprobante")},
            {kEsCancelable, cancelable}};
}
