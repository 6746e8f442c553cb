#pragma once
#include "finance/records/TPAGOS.h"
#include "finance/records/TPREPAGOBEAN.h"
#include <QDateTime>
#include <QStringList>

class TCON_DB;

// Applies the lines of a payment batch to the receivables, and the limits the line editor
// works with.
class TCTASXCOBBUS {
public:
    // Applies one waiting line whole, in one transaction of VCONN: the line moves to vstatus,
    // the document's receivable rises by the amount and its PAGOS row is written with the
    // server's instant of the application; the payment of an invoice made from tickets is spread
    // over its tickets as a single payment is (its own row then kept out of the cash cuts, which
    // count the money on the tickets). Empty when applied or already claimed by another
    // processing of the batch; otherwise "ERROR" and the reason, everything rolled back and the
    // line left waiting (a line of a ticket an invoice holds is refused naming the invoice, whose
    // own line pays it). A conflict with another workstation runs the line again.
    static QStringList applyPagoYUpdateStatus(const QString& pv, int idUser, const QDateTime& idFecha, int vctrl,
                                              int vstatus, const TPAGOS& VPAGOS, TCON_DB& VCONN);
    // Sets a line's status and commits, keeping the connection open.
    static void updateStatusPrepago(const QString& pv, int idUser, const QDateTime& idFecha, int vctrl, int status,
                                    TCON_DB& vconn);
    static void updatePregadoDet(const TPREPAGOBEAN& prePagoBean, TCON_DB& conDB);
    // The document's charges, paid and balance, and what this line may pay: the balance less the
    // other waiting lines of the document, never more than the balance.
    static void validarPago(const QString& pv, int idUser, const QDateTime& idFecha, int vctrl, int VFOL_, int VTD_,
                            const QString& VSERIE_, TCON_DB& VCONN_, double& vcargo, double& vabono, double& vsaldo,
                            double& vxpagar);

private:
    static void applyPay(const TPAGOS& VPAGOS, TCON_DB& VCONN);
};
