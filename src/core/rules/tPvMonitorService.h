#pragma once
#include <QDateTime>
#include <QString>

class TCON_DB;

// The daily access lock of a point of sale.
class tPvMonitorService {
public:
    // tipoUpdate 1 stamps the entry, 0 the exit, anything else does nothing. The caller commits.
    static void updateAccesoDataByPV(int tipoUpdate, const QString& pv, const QString& idAlmacen,
                                     const QDateTime& vfechaMov, TCON_DB& VCONN);
    // True when the workstation may start: its last entry was before today (server date) or
    // its exit was recorded since. Refused, semilla is the seed of the unlock code.
    static bool getAcceso(const QString& pv, const QString& idAlmacen, TCON_DB& VCONN, QString& strmsgres,
                          int& semilla);
};
