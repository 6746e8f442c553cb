#pragma once
#include "core/base/RowTypes.h"
#include "core/records/TMATERIA.h"
#include "inventory/records/TPEDIDO_SUG_BEAN.h"
#include <QDateTime>
#include <memory>
#include <optional>

class TCON_DB;
namespace db {
class Query;
}

// Suggested purchase orders: status names, saving and changing orders, the upload, and the
// generation of order rows from a period's sales, transfers out and stock minimums less the
// stock the warehouse group still holds. Rows are string dictionaries whose numbers are
// written and read with "." as the decimal point.
class TPED_SUG_BUSINESS {
public:
    static QString getStatusDescripcion(int vstatus);

    // Sets the status with the server's date as FEC_MOV; no commit.
    static void updateStatusPs(int idPS, int vstatus, TCON_DB& connSave);
    static void updateStatusPSWeb(int vIdPedidoWeb, int vstatusWeb, TCON_DB& connSave);
    static void updatefolioWeb_PS(int vIdPedidoPs, int vIdPedidoWeb, TCON_DB& connSave);
    static void getPedidoSug(int idPedSug, TCON_DB& connSave, db::Query& vibq);
    static std::optional<TPEDIDO_SUG_BEAN> getPedidoSugBean(int idPedSug, TCON_DB& connSave);
    static int getLastFolioActivo(TCON_DB& connSave);
    static int getLastCtrl(int vIdPedido, TCON_DB& connSave);
    static void getPedidosSugByFecha(const QDate& vfecini, const QDate& vfecfin, TCON_DB& connSave, db::Query& vibq);
    static void getDetailPS(bool minimoFields, int nPedido, const QString& orderByColumn, TCON_DB& VCONN,
                            db::Query& vibq, bool showAllFields, bool NotAllrows);

    // Header and lines in one unit, committed; raises "Error Save PS:" + the cause after rolling back.
    static void savePS(const TListMapString& recordsPS, const TPEDIDO_SUG_BEAN& pedSugBean, TCON_DB& VCONN);
    // Deletes the lines, committed; raises "Error Save PS:" + the cause after rolling back.
    static void delItemsPS(int nPedido, const QList<int>& idItems, TCON_DB& VCONN);
    // Status 2 committed, then the central-service upload; its progress lines go to
    // "respuesta.txt" in the working folder. Raises "Error Upload PS:" + the cause after
    // rolling back (the status 2 stays).
    static void uploadPS(int idPs, const TMapString& PS, const QString& idalmacen, TCON_DB& connSave);

    // Generation. listMateria empty generates for every product sold; otherwise for the chosen
    // products only. idsLiena: line ids separated by commas, empty for all.
    static TListMapString GENERATE_DETIAL_PED_SUG(bool incluirTraspasos, const QList<TMATERIA>& listMateria,
                                                  const QString& ALMACEN_DEFAULT, const QDateTime& FECHAINI,
                                                  const QDateTime& FECHAFIN, TCategoria cateforia,
                                                  const QString& idsLiena, TCON_DB& VCONN);
    static void get_pivotes(int numProd, TCategoria vcategoria, int& indIni, int& indFin);
    static TListMapString GETLIST_PRODMASPEDIDOS(const QDateTime& FECHAINI, const QDateTime& FECHAFIN,
                                                 const QString& idsProd, const QString& idsLinea, TCON_DB& VCONN);
    static void AddToListTraspasos(const QString& idalmacen, const QDateTime& FECHAINI, const QDateTime& FECHAFIN,
                                   const QString& idsLinea, TCON_DB& VCONN, TListMapString& listPedsug);
    static void AddToListMinimos(const QString& IDSALMACENES, const QString& idsLinea, TCON_DB& VCONN,
                                 TListMapString& listPedsug);
    // The group's stock at the start of the day after FECHAFIN, and each row's suggested quantity.
    static void AddStockOfGroup(const QString& IDSALMACENES, const QDateTime& FECHAFIN, TCON_DB& VCONN,
                                TListMapString& listPedsug);
    static int getIndxFromListPedSug(const TListMapString& listPedsug, const QString& idProd);
    // Chooses each row's package and the packages to order.
    static void fillCB(TListMapString& recordsPS, TCON_DB& vconn);
    // Inserts the rows not yet in the order after line ctrlIni; returns the products left out
    // because the order has them, each as {product id: name}. No commit.
    static TListMapString saveDetailPS(int nPedido, int ctrlIni, const TListMapString& recordsPS, TCON_DB& VCONN);

    // Whole days from FEC_INI to FEC_FIN.
    static int diasCubiertos(const QDateTime& FEC_INI, const QDateTime& FEC_FIN);
    // A barcode that cannot be ordered: "TICKET", or longer than 3 characters beginning with "R3".
    static bool isExcludedCB(const QString& cb);
};
