#include "CentralDouble.h"

namespace {

struct Operation {
    const char* name;
    QStringList params;
    const char* successCode;
};

const QList<Operation>& operations()
{
    static const QList<Operation> list{
        {"obtenerInventarios", {"cia", "ciaPassW", "idPV", "idAlmacen"}, "OK"},
        {"atualizaProductos", {"fechaactualizacion", "cia", "ciaPassW", "idalmacen", "idPV", "passWord"}, "0"},
        {"getChangeDataStructure",
         {"idPV", "cia", "ciaPassW", "pVPassW", "idAlmacen", "data2Proc", "idUser", "foliosRefList"},
         "OK"},
        {"getCuartosOcupados", {"cia"}, "OK"},
        {"actualizaExistencias",
         {"data", "fechaactualizacion", "cia", "ciaPassW", "idalmacen", "idPV", "passWord"},
         "0"},
        {"obtenerTraspasoDestino",
         {"fechaactualizacion", "cia", "ciaPassW", "idalmacen", "idPV", "passWord", "folioTxnLast"},
         "OK"},
        {"insertarventa", {"data", "cia", "ciaPassW", "id_almacen", "pv", "password"}, "0"},
        {"sendStatusProc",
         {"idPV", "cia", "ciaPassW", "pVPassW", "idAlmacen", "modulo", "proceso", "status", "descripcion", "idUser",
          "foliosRefList"},
         "OK"},
        {"altaTraspaso", {"data", "cia", "ciaPassW", "pvPassW", "id_almacen", "pv"}, "0"},
        {"enviarprecompra", {"data", "fechamov", "cia", "ciaPassW", "idalmacen", "passWord", "idPV"}, "0"},
        {"testWS", {"param1", "param2"}, "OK"},
        {"verificaTraspaso",
         {"fechaactualizacion", "cia", "ciaPassW", "idalmacen", "idPV", "passWord", "statusVerifi", "idTraspaso",
          "observaciones"},
         "0"},
        {"atualizaCompras",
         {"fechaactualizacion", "cia", "ciaPassW", "idalmacen", "idPV", "passWord", "folioTxnLast"},
         "OK"},
    };
    return list;
}

}  // namespace

CentralDouble::CentralDouble(const QString& service, const QString& port, SSL_CTX* tls)
        : soap_({"1.1", ns, false, "javax.xml.bind.JAXBException",
                 "<ns2:JAXBException xmlns:ns2=\"http://central.ws/\"><message>javax.xml.bind.JAXBException</message>"
                 "</ns2:JAXBException>"},
                tls)
{
    for (const Operation& operation : operations()) {
        const QString successCode = operation.successCode;
        soap_.on(operation.name, operation.params, [this, successCode](const SoapCall& call, bool accepted) {
            QStringList items{"-1", "Solicitud rechazada por el servicio central"};
            if (accepted) {
                QMutexLocker lock(&mutex_);
                items = replies_.value(call.operation, {successCode});
            }
            QString xml;
            for (const QString& item : items)
                xml += "<return>" + item.toHtmlEscaped() + "</return>";
            return xml;
        });
    }
    soap_.serveDescription(
        ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<definitions xmlns=\"http://schemas.xmlsoap.org/wsdl/\" xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\" "
         "xmlns:tns=\""
         + QString(ns) + "\" targetNamespace=\"" + QString(ns) + "\" name=\"" + service
         + "\">"
           "<binding name=\""
         + port
         + "Binding\" type=\"tns:TresolanWS\">"
           "<soap:binding transport=\"http://schemas.xmlsoap.org/soap/http\" style=\"document\"/></binding>"
           "<service name=\""
         + service + "\"><port name=\"" + port + "\" binding=\"tns:" + port
         + "Binding\">"
           "<soap:address location=\""
         + soap_.url() + "\"/></port></service></definitions>")
            .toUtf8());
}

void CentralDouble::reply(const QString& operation, const QStringList& items)
{
    QMutexLocker lock(&mutex_);
    replies_.insert(operation, items);
}
