#include "sync/rules/TWS_TRESOLAN.h"
#include "cfdi/data/TWS_DAO.h"
#include "core/base/TCON_DB.h"
#include "core/base/TPARAMS_DAO.h"
#include "platform/net/SoapClient.h"
#include "platform/net/SoapServices.h"
#include "sync/records/TresolanContract.h"
#include <QUrl>

namespace {

TWS_BEAN readRow(TCON_DB& CONN, int WS_TIPO)
{
    return WS_TIPO == 1 ? TWS_DAO::GET_WS_ACTIVE(CONN, 1) : TWS_DAO::GET_WS_TRESOLAN(CONN, WS_TIPO);
}

// The operation's parameters with their names and wire types from the contract.
QList<net::SoapParam> paramsOf(const tresolan::Operation& operation, const QVariantList& values)
{
    QList<net::SoapParam> params;
    for (qsizetype i = 0; i < operation.params.size(); ++i) {
        const tresolan::Param& param = operation.params[i];
        switch (param.type) {
        case tresolan::WireType::Short:
            params << net::SoapParam::shortInt(param.name, values[i].toInt());
            break;
        case tresolan::WireType::Int:
            params << net::SoapParam::int32(param.name, values[i].toInt());
            break;
        case tresolan::WireType::Text:
            params << net::SoapParam::string(param.name, values[i].toString());
            break;
        }
    }
    return params;
}

// The service's address when the description names the scheme and host of its own location, or
// is a file of this computer; otherwise the call is refused before any request.
QString configuredAddress(const net::SoapEndpoint& endpoint)
{
    const QString address = net::WsdlDescription::load(endpoint.wsdl, endpoint.connectTimeoutMs,
                                                       endpoint.totalTimeoutMs)
                                .address(endpoint.service, endpoint.port);
    const QUrl description(endpoint.wsdl);
    const QUrl service(address);
    const bool remote = description.scheme().compare("http", Qt::CaseInsensitive) == 0
                        || description.scheme().compare("https", Qt::CaseInsensitive) == 0;
    const bool same = service.scheme().compare(description.scheme(), Qt::CaseInsensitive) == 0
                      && service.host().compare(description.host(), Qt::CaseInsensitive) == 0;
    if (!address.isEmpty() && remote && !same)
        throw AppError("Error: LOS CAMBIOS DE ESTRUCTURA SOLO SE RECIBEN DEL SERVICIO CENTRAL CONFIGURADO");
    return address;
}

}  // namespace

TWS_TRESOLAN::TWS_TRESOLAN(TCON_DB& CONN, int WS_TIPO)
        : WS_BEAN(readRow(CONN, WS_TIPO)),
          totalTimeoutMs_(TPARAMS_DAO::GET_PARAM_TO_INT(CONN, "WS_TIMEOUT_TOTAL", "WS"))
{
    CONN.commitRetaining();
}

void TWS_TRESOLAN::call(const QString& operationName, const QVariantList& values, bool configuredHostOnly)
{
    RESULTADO = TRESULT_WS();
    RESULTADO.SET_IDWS(0);
    try {
        const tresolan::Operation& operation = tresolan::operation(operationName);
        Q_ASSERT(values.size() == operation.params.size());
        net::SoapEndpoint endpoint;
        endpoint.wsdl = WS_BEAN.WSDL;
        endpoint.service = WS_BEAN.SERVICE;
        endpoint.port = WS_BEAN.PORT;
        endpoint.connectTimeoutMs = WS_BEAN.TIMEOUT;
        endpoint.totalTimeoutMs = totalTimeoutMs_;
        if (configuredHostOnly) {
            endpoint.url = configuredAddress(endpoint);
            endpoint.followRedirects = false;
        }
        const QStringList items = net::SoapClient(net::services::tresolanWs, endpoint)
                                      .call(operation.name, paramsOf(operation, values))
                                      .items();
        if (items.isEmpty())
            throw AppError("Error: RESPUESTA SIN ELEMENTOS DEL SERVICIO CENTRAL");
        if (items.first() == operation.successCode) {
            RESULTADO.CORRECTO = true;
            RESULTADO.result_tresolan = items;
            RESULTADO.CODIGO = "OK";
        } else {
            RESULTADO.LIST_ERRORS = items;
        }
    } catch (const std::exception& e) {
        RESULTADO = TRESULT_WS();
        RESULTADO.ERROR = errorText(e);
        RESULTADO.LIST_ERRORS = RESULTADO.ERROR.split('\n');
        RESULTADO.CODIGO = "-001";
    }
}

void TWS_TRESOLAN::EXEC_WS_OBTENER_INVENTARIOS(int VCIA, const QString& PASS_CIA, const QString&,
                                               const QString& VID_ALMACEN)
{
    call("obtenerInventarios", {VCIA, PASS_CIA, 0, VID_ALMACEN});
}

void TWS_TRESOLAN::EXEC_WS_UPDATE_CAT_PRODUCTOS(int VCIA, const QString& PASS_CIA, const QString& FECHA,
                                                const QString& VID_ALMACEN, int VIDPV, const QString& VPASS)
{
    call("atualizaProductos", {FECHA, VCIA, PASS_CIA, VID_ALMACEN, VIDPV, VPASS});
}

void TWS_TRESOLAN::EXEC_WS_PROCESSES_SYS(int VCIA, const QString& PASS_CIA, const QString&, const QString& VID_ALMACEN,
                                         int VIDPV, const QString& VPASS)
{
    // The scripts it answers run with full rights: only the configured service may send them.
    call("getChangeDataStructure", {VIDPV, VCIA, PASS_CIA, VPASS, VID_ALMACEN, QString(), 0, QString()}, true);
}

void TWS_TRESOLAN::EXEC_WS_EXIST_PRODUCTOS(const QString& dataXml, int VCIA, const QString& PASS_CIA,
                                           const QString& FECHA, const QString& VID_ALMACEN, int VIDPV,
                                           const QString& VPASS)
{
    call("actualizaExistencias", {dataXml, FECHA, VCIA, PASS_CIA, VID_ALMACEN, VIDPV, VPASS});
}

void TWS_TRESOLAN::EXEC_WS_GET_TRASPASO_DEST(int VCIA, const QString& PASS_CIA, const QString& FECHA,
                                             const QString& VID_ALMACEN, int VIDPV, const QString& VPASS, int TRX_LAST)
{
    call("obtenerTraspasoDestino", {FECHA, VCIA, PASS_CIA, VID_ALMACEN, VIDPV, VPASS, TRX_LAST});
}

void TWS_TRESOLAN::EXEC_WS_INSERT_VENTA(int ciaweb, int PV, const QString& ciaPass, const QString& pvPass,
                                        const QString& dataXml, const QString& VID_ALMACEN)
{
    call("insertarventa", {dataXml, ciaweb, ciaPass, VID_ALMACEN, PV, pvPass});
}

void TWS_TRESOLAN::EXEC_WS_UPDATE_STATUS_PROC_WS(int VCIA, const QString& PASS_CIA, const QString& VID_ALMACEN,
                                                 int VIDPV, const QString& VPASSPV, const QString& TRX_WS_LIST,
                                                 int ID_PROC, const QString& MODULO, const QString& DESCRIPCION,
                                                 int STATUS, int ID_USER)
{
    call("sendStatusProc",
         {VIDPV, VCIA, PASS_CIA, VPASSPV, VID_ALMACEN, MODULO, ID_PROC, STATUS, DESCRIPCION, ID_USER, TRX_WS_LIST});
}

void TWS_TRESOLAN::EXEC_WS_INSERT_TRASPASO(int ciaweb, int PV, const QString& ciaPass, const QString& pvPass,
                                           const QString& dataXml, const QString& VID_ALMACEN)
{
    call("altaTraspaso", {dataXml, ciaweb, ciaPass, pvPass, VID_ALMACEN, PV});
}

void TWS_TRESOLAN::EXEC_WS_INSERT_PRECOMPRA(int ciaweb, int PV, const QString& ciaPass, const QString& pvPass,
                                            const QString& dataJson, const QString& VID_ALMACEN)
{
    call("enviarprecompra", {dataJson, QString(), ciaweb, ciaPass, VID_ALMACEN, pvPass, PV});
}

void TWS_TRESOLAN::EXEC_WS_VERIFICAR_TRASPASO(int ciaweb, int idPV, int idStatusTras, int folioTraspasoAlm,
                                              const QString& ciaPass, const QString& pvPass,
                                              const QString& fecha_exec_ws, const QString& VID_ALMACEN,
                                              const QString& vobservaciones)
{
    call("verificaTraspaso",
         {fecha_exec_ws, ciaweb, ciaPass, VID_ALMACEN, idPV, pvPass, idStatusTras, folioTraspasoAlm, vobservaciones});
}

void TWS_TRESOLAN::EXEC_WS_UPDATE_COMPRAS(int VCIA, const QString& PASS_CIA, const QString& FECHA,
                                          const QString& VID_ALMACEN, int VIDPV, const QString& VPASS, int TRX_LAST)
{
    call("atualizaCompras", {FECHA, VCIA, PASS_CIA, VID_ALMACEN, VIDPV, VPASS, TRX_LAST});
}
