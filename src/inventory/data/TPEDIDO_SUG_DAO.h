#pragma once
#include "core/base/RowTypes.h"
#include "inventory/records/TPEDIDO_SUG_BEAN.h"
#include <QDate>
#include <memory>
#include <optional>

class TCON_DB;
namespace db {
class Query;
}

// Suggested purchase orders (PEDIDO_SUG) and their lines (PEDIDO_SUG_DET). Nothing here commits.
class TPEDIDO_SUG_DAO {
public:
    static QString insertPedidoSug(const TPEDIDO_SUG_BEAN& pedidoSugBean, TCON_DB& connSave);
    // Inserts the rows as lines ctrlIni + position + 1; rows whose "CB" is "-1" are skipped and
    // still use up their number. "cantidadSugerida", "cantidadVendida", "cantidadInvParcial" and
    // "cantidadPedida" must exist.
    static QString insertDetItemsPS(int vIdPedido, int ctrlIni, const TListMapString& recordsItem, TCON_DB& connSave);
    static int getLastCtrl(int vIdPedido, TCON_DB& connSave);
    // The newest order in status 1, 0 when none.
    static int getLastFolioActivo(TCON_DB& connSave);
    static void getPedidoSug(int idPedSug, TCON_DB& connSave, db::Query& vibq);
    static std::optional<TPEDIDO_SUG_BEAN> getPedidoSugBean(int idPedSug, TCON_DB& connSave);
    // Orders generated from the first day to the end of the last, newest first, with the status name.
    static void getPedidosSugByFecha(const QDate& vfecini, const QDate& vfecfin, TCON_DB& connSave, db::Query& vibq);
    static std::unique_ptr<db::Query> getItemByIdprodFromPedidoSug(int idPedSug, const QString& idProd,
                                                                   TCON_DB& connSave);
    // The lines of an order. minimoFields gives the upload's columns; without showAllFields the
    // demand, stock and suggested packages read 0; NotAllrows keeps the lines with something to
    // order. orderByColumn must be one of sortColumns() (empty sorts by CTRL).
    static void getPedidoSugDet(bool minimoFields, int idPedSug, const QString& orderByColumn, TCON_DB& connSave,
                                db::Query& vibq, bool showAllFields, bool NotAllrows);
    static const QStringList& sortColumns();
    static void updateStatusPS(int vIdPedido, int vstatus, const QDateTime& vfechahora, TCON_DB& connSave);
    static void updatefolioWeb_PS(int vIdPedidoPs, int vIdPedidoWeb, TCON_DB& connSave);
    static void updateStatusPSWeb(int vIdPedidoWeb, int vstatusWeb, TCON_DB& connSave);
    // Sets the packages to order of one line.
    static void updateCantidadPed(int idPedSug, int ctrl, double cantidad, TCON_DB& connSave);
    static void delItemsPS(int idPS, const QList<int>& idItems, TCON_DB& connSave);
};
