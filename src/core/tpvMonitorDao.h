#pragma once
#include "core/RowTypes.h"
#include <QDateTime>

class TCON_DB;

// The entry and exit stamps of a point of sale in PV_MONITOR (rows are created outside the program).
class tpvMonitorDao {
public:
    static void updateINByID(const QString& pv, const QString& idAlmacen, const QDateTime& fechaIn, TCON_DB& VCONN);
    static void updateOutByID(const QString& pv, const QString& idAlmacen, const QDateTime& fechaOut, TCON_DB& VCONN);
    static TListMapString getPvMonitorByID(const QString& pv, const QString& idAlmacen, TCON_DB& VCONN);
};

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
