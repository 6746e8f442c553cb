#pragma once
#include "core/base/RowTypes.h"
#include <QDateTime>

class TCON_DB;

// The entry and exit stamps of a point of sale in PV_MONITOR (rows are created outside the program).
class tpvMonitorDao {
public:
    static void updateINByID(const QString& pv, const QString& idAlmacen, const QDateTime& fechaIn, TCON_DB& VCONN);
    static void updateOutByID(const QString& pv, const QString& idAlmacen, const QDateTime& fechaOut, TCON_DB& VCONN);
    static TListMapString getPvMonitorByID(const QString& pv, const QString& idAlmacen, TCON_DB& VCONN);
};
