#pragma once
#include "core/base/RowTypes.h"
#include "core/records/TMATERIA.h"
#include "inventory/records/TPEDIDO_SUG_BEAN.h"
#include <QDateTime>
#include <optional>

class TCON_DB;
namespace db {
class Query;
}

// What the suggested-order administration does, without its window: the order on screen, its
// mode, generating, adding products, editing, deleting, cancelling and uploading. Every change
// is committed on the screen's connection, which stays open.
class TPedSugAdmin {
public:
    enum class TTypeMov { m_new = 0, m_modify = 1, m_read = 2, m_upload = 3 };
    struct Permisos {
        bool editar = false;         // save, select, delete, add products
        bool subirCancelar = false;  // upload, cancel
        bool imprimir = false;       // print, export
        bool gridEditable = false;
    };
    // The run: its user, its warehouse and its settings dictionary.
    struct Run {
        QString login;
        QString almacen;
        TMapString params;
    };

    TPedSugAdmin(TCON_DB& condb, Run run);

    // Reads the "VIEW_FIELDS_" right of the user and shows the newest order in status 1, if any.
    void abrir();
    bool showAllFields() const { return showAllFields_; }
    static bool puedeVerCampos(TCON_DB& conn, const QString& login);

    bool hayPedido() const { return pedSugGralBean_.has_value(); }
    int idPedido() const { return hayPedido() ? pedSugGralBean_->ID_PEDIDO_SUG : 0; }
    const std::optional<TPEDIDO_SUG_BEAN>& pedido() const { return pedSugGralBean_; }
    TTypeMov TypeMov() const { return TypeMov_; }
    // The screen's permissions: before any order is shown nothing that needs one is enabled.
    Permisos permisos() const;
    static Permisos permisosDe(TTypeMov mode);
    // Status 1 new, 4 modify, 2 upload, 0, 3, 5 and 6 read-only; other values keep the mode.
    static TTypeMov modoDeStatus(int status, TTypeMov actual);

    // Makes the order the one on screen and sets the mode from its status.
    void showDatosGenerales(int idPedido);
    // The lines of the order on screen into q; soloMayor0 keeps those with something to order.
    void showPedidoSug(db::Query& q, bool soloMayor0, const QString& orderBy) const;

    // Generates, saves and shows a new order; returns its number. categoria: 0 all, 1 A, 2 B, 3 C.
    int nuevoPedido(const QDateTime& dtini, int categoria, bool traspasos, const QString& idsLinea);
    // Adds the chosen products to the order on screen; returns the products already in it.
    TListMapString agregarProductos(const QList<TMATERIA>& productos, int categoria, bool traspasos,
                                    const QString& idsLinea);
    void editarCantidad(int ctrl, double cantidad);
    void borrarLineas(const QList<int>& ctrls);
    void cancelar();
    void subir();
    void guardar();

    static TCategoria categoriaDe(int indice);

private:
    void exigirPedido() const;

    TCON_DB& condb_;
    Run run_;
    bool showAllFields_ = false;
    std::optional<TPEDIDO_SUG_BEAN> pedSugGralBean_;
    TTypeMov TypeMov_ = TTypeMov::m_read;
};
