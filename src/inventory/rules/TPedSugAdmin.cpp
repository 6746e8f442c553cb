/*
 * Keeps one suggested order as the current one and runs every action on it over a single shared
 * connection. The order's header is cached in pedSugGralBean_, and showDatosGenerales is the one
 * place that loads it and derives TypeMov_ from its status, so an action that may change the
 * status reloads through it afterwards. An order has to be selected first, by abrir, nuevoPedido
 * or showDatosGenerales itself; until then exigirPedido makes the other actions throw and
 * permisos() grants nothing.
 */
#include "inventory/rules/TPedSugAdmin.h"
#include "core/base/TCON_DB.h"
#include "core/base/TPARAMS_DAO.h"
#include "core/base/TUTILS_DB.h"
#include "inventory/data/TPEDIDO_SUG_DAO.h"
#include "inventory/rules/TPED_SUG_BUSINESS.h"
#include "platform/base/AppError.h"

// The connection is held by reference, so it must outlive this object.
TPedSugAdmin::TPedSugAdmin(TCON_DB& condb, Run run) : condb_(condb), run_(std::move(run)) {}

bool TPedSugAdmin::puedeVerCampos(TCON_DB& conn, const QString& login)
{
    return TPARAMS_DAO::GET_PARAM_TO_BOOLEAN_MAYOR_A_MENOR_JERARQUIA(conn, "VIEW_FIELDS_", "TFPEDSUG_ADM", login);
}

void TPedSugAdmin::abrir()
{
    showAllFields_ = puedeVerCampos(condb_, run_.login);
    // A result of 0 or less selects nothing, which is a normal start: no error is raised.
    const int ultimo = TPED_SUG_BUSINESS::getLastFolioActivo(condb_);
    if (ultimo > 0)
        showDatosGenerales(ultimo);
}

TPedSugAdmin::Permisos TPedSugAdmin::permisosDe(TTypeMov mode)
{
    switch (mode) {
    case TTypeMov::m_new:
    case TTypeMov::m_modify:
        return {true, true, true, true};
    // An order waiting for upload can still be uploaded, cancelled and printed, but its lines are
    // frozen.
    case TTypeMov::m_upload:
        return {false, true, true, false};
    case TTypeMov::m_read:
        break;
    }
    return {false, false, true, false};
}

TPedSugAdmin::Permisos TPedSugAdmin::permisos() const { return hayPedido() ? permisosDe(TypeMov_) : Permisos{}; }

// Status 2 gives m_upload whatever the mode was; a status outside 0 to 6, say 9, with actual
// m_modify stays m_modify.
TPedSugAdmin::TTypeMov TPedSugAdmin::modoDeStatus(int status, TTypeMov actual)
{
    switch (status) {
    case 1:
        return TTypeMov::m_new;
    case 4:
        return TTypeMov::m_modify;
    case 2:
        return TTypeMov::m_upload;
    case 0:
    case 3:
    case 5:
    case 6:
        return TTypeMov::m_read;
    default:
        return actual;
    }
}

void TPedSugAdmin::showDatosGenerales(int idPedido)
{
    auto bean = TPED_SUG_BUSINESS::getPedidoSugBean(idPedido, condb_);
    // Thrown before either member is assigned, so a failed load leaves the previous order and mode
    // in place.
    if (!bean)
        throw AppError("NO EXISTE EL PEDIDO SUGERIDO NUM:" + QString::number(idPedido));
    pedSugGralBean_ = bean;
    TypeMov_ = modoDeStatus(bean->STATUS, TypeMov_);
}

void TPedSugAdmin::showPedidoSug(db::Query& q, bool soloMayor0, const QString& orderBy) const
{
    exigirPedido();
    // Commits pending work but keeps the transaction context open, so even listing the lines makes
    // earlier uncommitted changes permanent.
    condb_.commitRetaining();
    TPED_SUG_BUSINESS::getDetailPS(false, idPedido(), orderBy, condb_, q, showAllFields_, soloMayor0);
}

TCategoria TPedSugAdmin::categoriaDe(int indice)
{
    switch (indice) {
    case 0:
        return TCategoria::clasifi_All;
    case 1:
        return TCategoria::clasifi_A;
    case 2:
        return TCategoria::clasifi_B;
    case 3:
        return TCategoria::clasifi_C;
    default:
        throw AppError("Error- NO HAY SELECCION DE CATEGORÍA ...");
    }
}

int TPedSugAdmin::nuevoPedido(const QDateTime& dtini, int categoria, bool traspasos, const QString& idsLinea)
{
    // Translated first so that a bad index throws before a folio is taken from the counter.
    const TCategoria cat = categoriaDe(categoria);
    const int folio = TUTILS_DB::GET_FOLIO("B", 1, condb_);
    // One server reading serves as end of the period, movement date and base of the covered days,
    // so the three agree.
    const QDateTime ahora = TUTILS_DB::SERVER_DATETIME(condb_);
    TListMapString rows =
        TPED_SUG_BUSINESS::GENERATE_DETIAL_PED_SUG(traspasos, {}, run_.almacen, dtini, ahora, cat, idsLinea, condb_);
    TPED_SUG_BUSINESS::fillCB(rows, condb_);
    TPEDIDO_SUG_BEAN bean;
    bean.ID_PEDIDO_SUG = folio;
    bean.FEC_INI = dtini;
    bean.FEC_FIN = ahora;
    bean.FEC_MOV = ahora;
    // The index itself is stored, not the enum: choosing B saves "2", while clasifi_B goes to the
    // generator.
    bean.CATEGORIA = QString::number(categoria);
    bean.STATUS = 1;
    bean.NUMDIASCUBIERTOS = TPED_SUG_BUSINESS::diasCubiertos(dtini, ahora);
    // With 15 days covered, an order made on the 10th is covered until the 25th.
    bean.FECHACUBIERTA = ahora.addDays(bean.NUMDIASCUBIERTOS);
    TPED_SUG_BUSINESS::savePS(rows, bean, condb_);
    // Reads the header back from the database, so it has to follow savePS.
    showDatosGenerales(folio);
    return folio;
}

TListMapString TPedSugAdmin::agregarProductos(const QList<TMATERIA>& productos, int categoria, bool traspasos,
                                              const QString& idsLinea)
{
    exigirPedido();
    if (productos.isEmpty())
        return {};
    try {
        // Uses the period stored in the order instead of the current time, so added products are
        // calculated over the same dates as the header states.
        TListMapString rows = TPED_SUG_BUSINESS::GENERATE_DETIAL_PED_SUG(traspasos, productos, run_.almacen,
                                                                         pedSugGralBean_->FEC_INI,
                                                                         pedSugGralBean_->FEC_FIN,
                                                                         categoriaDe(categoria), idsLinea, condb_);
        TPED_SUG_BUSINESS::fillCB(rows, condb_);
        const int ultimo = TPED_SUG_BUSINESS::getLastCtrl(idPedido(), condb_);
        const TListMapString repetidos = TPED_SUG_BUSINESS::saveDetailPS(idPedido(), ultimo, rows, condb_);
        condb_.commitRetaining();
        return repetidos;
    } catch (...) {
        // Undoes whatever part of the detail was written, then lets the original error reach the
        // caller.
        TCON_DB::ROLLBACK(&condb_);
        throw;
    }
}

void TPedSugAdmin::editarCantidad(int ctrl, double cantidad)
{
    exigirPedido();
    // Tested against the mode set by the last load; m_upload and m_read are refused here.
    if (!permisosDe(TypeMov_).gridEditable)
        throw AppError("EL PEDIDO SUGERIDO NO SE PUEDE MODIFICAR");
    try {
        TPEDIDO_SUG_DAO::updateCantidadPed(idPedido(), ctrl, cantidad, condb_);
        condb_.commitRetaining();
    } catch (...) {
        TCON_DB::ROLLBACK(&condb_);
        throw;
    }
}

void TPedSugAdmin::borrarLineas(const QList<int>& ctrls)
{
    exigirPedido();
    TPED_SUG_BUSINESS::delItemsPS(idPedido(), ctrls, condb_);
}

void TPedSugAdmin::cancelar()
{
    exigirPedido();
    try {
        // Status 0 maps to m_read, so after the reload the order can only be printed.
        TPED_SUG_BUSINESS::updateStatusPs(idPedido(), 0, condb_);
        condb_.commitRetaining();
    } catch (...) {
        TCON_DB::ROLLBACK(&condb_);
        throw;
    }
    // Runs after the commit and outside the try block: an error while reloading does not undo the
    // cancellation.
    showDatosGenerales(idPedido());
}

void TPedSugAdmin::subir()
{
    exigirPedido();
    try {
        TPED_SUG_BUSINESS::uploadPS(idPedido(), run_.params, run_.almacen, condb_);
    } catch (...) {
        // Reloaded on failure too, so the mode follows whatever status the upload left in the
        // database.
        showDatosGenerales(idPedido());
        throw;
    }
    showDatosGenerales(idPedido());
}

void TPedSugAdmin::guardar()
{
    exigirPedido();
    // Edits are already written by the other methods, so saving only commits what is pending and
    // rereads the header.
    condb_.commitRetaining();
    showDatosGenerales(idPedido());
}

void TPedSugAdmin::exigirPedido() const
{
    if (!hayPedido())
        throw AppError("NO HAY PEDIDO SUGERIDO SELECCIONADO");
}
