#pragma once
#include "finance/records/TPREPAGOBEAN.h"
#include <QDateTime>
#include <QString>

class TCON_DB;
namespace db {
class Query;
}

// The statements of the payment batches (PREPAGO), on the caller's connection; nothing here
// commits. A batch is (pv, idUser, idFecha); a line is the batch and its CTRL.
class TPREPAGODAO {
public:
    static void insPrepagoItem(const TPREPAGOBEAN& prePagoBean, TCON_DB& conDB);
    // The line's FECHAPAGO, TIPO_PAGO, XPAGAR and ABONO.
    static void updateDataPrePago(const TPREPAGOBEAN& prePagoBean, TCON_DB& conDB);
    static void updateAbonoYSaldoforPago(const QString& pv, int idUser, const QDateTime& idFecha, int vctrl,
                                         TCON_DB& conDB, double vabono, double vsaldo);
    static void updatStatusPago(const QString& pv, int idUser, const QDateTime& idFecha, int vctrl, int status,
                                TCON_DB& vconn);
    // Moves a line from one status to another; false when it was not in the first one.
    static bool claimStatus(const QString& pv, int idUser, const QDateTime& idFecha, int vctrl, int from, int to,
                            TCON_DB& vconn);
    // The batch's highest CTRL, whatever the status; 0 for an empty batch.
    static int getLastCtrlById(const QString& pv, int idUser, const QDateTime& idFecha, TCON_DB& vconn);
    // The sum of XPAGAR of the waiting lines.
    static double getTotalPagosXID(const QString& pv, int idUser, const QDateTime& idFecha, TCON_DB& vconn);
    // What the other waiting lines of the batch pay on one document, to cents.
    static double getPagosInPrepago(const QString& pv, int idUser, const QDateTime& idFecha, int vctrl, int vfol,
                                    int vtd, const QString& vserie, TCON_DB& conDB);
    // Every line of the batch for one document, by CTRL.
    static void getPrePagosForFolio(const QString& pv, int idUser, const QDateTime& idFecha, int vfol, int vtd,
                                    const QString& vserie, TCON_DB& conDB, db::Query& vibq);
    // The batch view: the lines not removed with SALDOIMPORTE, NOMBRECLIENTE, FORMAPAGO and
    // DESC_ESTATUS, ordered by a column of the view's fixed list (CTRL when not one of them).
    static void getPreventaByKeys(const QString& pv, int idUser, const QDateTime& idFecha, TCON_DB& conDB,
                                  db::Query& vibq, const QString& orderBy);
    // The ORDER BY column of a view field; CTRL for anything not in the list.
    static QString orderColumn(const QString& field);
};
