#pragma once
#include "cfdi/records/TWS_BEAN.h"
#include "cfdi/rules/TRESULT_WS.h"
#include <QVariantList>

class TCON_DB;

// The client of the central service: one instance reads the service's configuration row and
// makes one call. Every outcome of a call, a failure included, is left in RESULTADO as a
// value; a call never raises.
class TWS_TRESOLAN {
public:
    // WS_TIPO 1 takes the first active row, any other value the row with that ID_WS; a
    // missing row raises. Commits CONN's transaction, which stays open.
    TWS_TRESOLAN(TCON_DB& CONN, int WS_TIPO);

    void EXEC_WS_OBTENER_INVENTARIOS(int VCIA, const QString& PASS_CIA, const QString& FECHA,
                                     const QString& VID_ALMACEN);
    void EXEC_WS_UPDATE_CAT_PRODUCTOS(int VCIA, const QString& PASS_CIA, const QString& FECHA,
                                      const QString& VID_ALMACEN, int VIDPV, const QString& VPASS);
    void EXEC_WS_PROCESSES_SYS(int VCIA, const QString& PASS_CIA, const QString& FECHA, const QString& VID_ALMACEN,
                               int VIDPV, const QString& VPASS);
    void EXEC_WS_EXIST_PRODUCTOS(const QString& dataXml, int VCIA, const QString& PASS_CIA, const QString& FECHA,
                                 const QString& VID_ALMACEN, int VIDPV, const QString& VPASS);
    void EXEC_WS_GET_TRASPASO_DEST(int VCIA, const QString& PASS_CIA, const QString& FECHA, const QString& VID_ALMACEN,
                                   int VIDPV, const QString& VPASS, int TRX_LAST);
    void EXEC_WS_INSERT_VENTA(int ciaweb, int PV, const QString& ciaPass, const QString& pvPass, const QString& dataXml,
                              const QString& VID_ALMACEN);
    void EXEC_WS_UPDATE_STATUS_PROC_WS(int VCIA, const QString& PASS_CIA, const QString& VID_ALMACEN, int VIDPV,
                                       const QString& VPASSPV, const QString& TRX_WS_LIST, int ID_PROC,
                                       const QString& MODULO, const QString& DESCRIPCION, int STATUS, int ID_USER);
    void EXEC_WS_INSERT_TRASPASO(int ciaweb, int PV, const QString& ciaPass, const QString& pvPass,
                                 const QString& dataXml, const QString& VID_ALMACEN);
    void EXEC_WS_INSERT_PRECOMPRA(int ciaweb, int PV, const QString& ciaPass, const QString& pvPass,
                                  const QString& dataJson, const QString& VID_ALMACEN);
    void EXEC_WS_VERIFICAR_TRASPASO(int ciaweb, int idPV, int idStatusTras, int folioTraspasoAlm,
                                    const QString& ciaPass, const QString& pvPass, const QString& fecha_exec_ws,
                                    const QString& VID_ALMACEN, const QString& vobservaciones);
    void EXEC_WS_UPDATE_COMPRAS(int VCIA, const QString& PASS_CIA, const QString& FECHA, const QString& VID_ALMACEN,
                                int VIDPV, const QString& VPASS, int TRX_LAST);

    TWS_BEAN WS_BEAN;
    TRESULT_WS RESULTADO;

private:
    // Calls the operation with the values of its parameters in wire order and leaves the
    // outcome in RESULTADO.
    void call(const QString& operationName, const QVariantList& values, bool configuredHostOnly = false);

    int totalTimeoutMs_ = 0;
};
