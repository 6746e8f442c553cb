/*
 * Loads a document's charges and payments once, then lets the editor try amounts against them. The
 * constructor must finish its reads before the first updateImportes(), which needs both charges
 * and paid. Only the balance moves while amounts are tried; save() cuts the amount once more and
 * stores it. The connection is kept by reference and must outlive the editor.
 */
#include "finance/rules/PaymentLineEditor.h"
#include "core/base/Rounding.h"
#include "core/base/TCON_DB.h"
#include "core/data/tclientes.h"
#include "finance/data/TPREPAGODAO.h"
#include "finance/rules/TCTASXCOBBUS.h"
#include "finance/rules/TPREPAGOBUS.h"
#include "platform/base/AppError.h"
#include "sales/data/SaleLoader.h"

PaymentLineEditor::PaymentLineEditor(TCON_DB& conn, const Line& line) : conn_(conn), line_(line)
{
    const TVENTAGRAL sale = SaleLoader::LOAD_VENTA_GRAL(line.serie, line.folio, line.kind, 1, conn);
    total_ = sale.vtotal;
    customer_ = tclientes(conn, QString()).GET_NOMBRE_CLIENTE(1, sale.VCLIENTE);
    double limit = 0;
    TCTASXCOBBUS::validarPago(line.pv, line.idUser, line.idFecha, line.ctrl, line.folio, line.kind, line.serie, conn,
                              cargo_, abono_, saldo_, limit);
    // Adds the batch's waiting payments to those already booked.
    abono_ += TPREPAGODAO::getPagosInPrepago(line.pv, line.idUser, line.idFecha, line.ctrl, line.folio, line.kind,
                                             line.serie, conn);
    proposed_ = std::min(line.xpagar, limit);
    // Called for its effect on the balance; the returned amount is not used.
    updateImportes(proposed_);
}

double PaymentLineEditor::updateImportes(double amount)
{
    // With charges of 1000 and 700 paid, 400 is cut to 300 and the balance becomes 0.
    if (abono_ + amount > cargo_)
        amount = roundHalfAwayFromZero(cargo_ - abono_, 2);
    saldo_ = cargo_ - (abono_ + amount);
    return amount;
}

void PaymentLineEditor::save(double amount, const QDate& paymentDate, int paymentType)
{
    if (amount < 0)
        throw AppError("Error: EL IMPORTE NO PUEDE SER NEGATIVO");
    TPREPAGOBEAN bean;
    bean.PUNTOVENTA = line_.pv;
    bean.ID_USER = line_.idUser;
    bean.ID_FECHA = line_.idFecha;
    bean.CTRL = line_.ctrl;
    bean.XPAGAR = updateImportes(amount);
    bean.FECHAPAGO = paymentDate.startOfDay();
    bean.TIPO_PAGO = paymentType;
    bean.ABONO = abono_;
    // The line and the document's recomputed lines are stored together or not at all.
    inTransaction(conn_, false, [&] {
        TCTASXCOBBUS::updatePregadoDet(bean, conn_);
        TPREPAGOBUS::updatePagosYAbonos(line_.pv, line_.idUser, line_.idFecha, line_.folio, line_.kind, line_.serie,
                                        conn_);
    });
}
