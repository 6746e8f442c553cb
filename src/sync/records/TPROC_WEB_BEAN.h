#pragma once
#include <QDateTime>
#include <QString>

// One row of PROC_WS_VR in memory: a synchronization process, its current or last run and its
// last successful one. The same record carries a run's result or a script state to the updates
// of TPROC_WEB_DAO, which read only the fields they name. A zero date-time is an invalid
// QDateTime.
class TPROC_WEB_BEAN {
public:
    int ID_PROC = 0;
    int TIPO_PROC = 0;
    int ID_TRANS = 0;
    QString FECHA_PARAM;
    QDateTime FECHA_INI_PROC;
    QDateTime FECHA_FIN_PROC;
    int STATUS = 0;  // 1 running, 5 failed, 10 succeeded; the script state in the script updates
    QString DESCRIPCION_RES;
    int ULTIMA_TRANS_EXITOSA = 0;
    QDateTime FECHA_INI_PROC_LAST;
    QDateTime FECHA_FIN_PROC_LAST;
    QString FECHA_PARAM_LAST;
    int STATUS_EXEC_SCRIPT = 0;
};

// Process numbers of PROC_WS_VR.
namespace proc_ws {
inline constexpr int kCatalogos = 1;
inline constexpr int kExistencias = 2;
inline constexpr int kVentas = 3;
inline constexpr int kCompras = 4;
inline constexpr int kTraspasosEnvio = 5;
inline constexpr int kTraspasosDestino = 6;
inline constexpr int kRunning = 1;
inline constexpr int kFailed = 5;
inline constexpr int kSucceeded = 10;
}  // namespace proc_ws
