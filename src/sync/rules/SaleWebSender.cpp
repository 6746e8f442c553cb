/*
 * Sends one sale by reading the run's settings at the moment of sending, checking the parameters
 * that switch sending off, and calling TWEB_PROCCES with both passwords deciphered. The returned
 * lines then decide whether the follow-up steps run, and go back to the caller either way.
 */
#include "sync/rules/SaleWebSender.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TPARAMS_DAO.h"
#include "sync/rules/StockSend.h"
#include "sync/rules/TWEB_PROCCES.h"

SaleWebSender::SaleWebSender(std::function<Run()> run) : run_(std::move(run)) {}

QStringList SaleWebSender::send(TCON_DB& conn, const WebSaleKey& sale)
{
    const Run run = run_();
    const QString cn = TMANAGER_LIST::FIND_IN_LIST(run.PS, "CN", true);
    if (TPARAMS_DAO::GET_PARAM_TO_BOOLEAN(conn, "SEND_ONLY_VENTAS_CANCELADAS", "WS"))
        return {};
    const QString savePass = TPARAMS_DAO::GET_PARAM_TO_STRING(conn, cn, "SAVE_VENTA_WS");
    if (savePass.isEmpty() || TPARAMS_DAO::GET_PARAM_TO_INT(conn, cn, "PV_WSVR") == 0)
        return {};

    const int pv = TMANAGER_LIST::FIND_IN_LIST_TO_INT(run.PS, "ID_PV_WS", true);
    const int cia = TMANAGER_LIST::FIND_IN_LIST_TO_INT(run.PS, "CIA_WEB");
    const QString ciaPass = TMANAGER_LIST::FIND_IN_LIST(run.PS, "CIA_PASS").trimmed();
    const QStringList lines = TWEB_PROCCES::LOAD_PROCESS_INSERT_VENTA(
        {sale}, cia, pv, run.ID_ALMACEN, TENCRYP_DECRYPT::Descifrar(ciaPass, CLAVE_CIFRADO),
        TENCRYP_DECRYPT::Descifrar(savePass, CLAVE_CIFRADO), QString(), conn);
    // value(0) gives an empty string on an empty list, and the size test covers lines[2]. An
    // answer of "0" with two lines stores no folio and sends no stock.
    if (lines.value(0) == "0" && lines.size() > 2) {
        TWEB_PROCCES::UPDATE_LOG_INS_VENTA_WEB(lines[2], conn);
        StockSends::current().send(conn, run.PS, run.ID_ALMACEN);
    }
    return lines;
}
