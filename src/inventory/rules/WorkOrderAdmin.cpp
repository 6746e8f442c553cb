#include "inventory/rules/WorkOrderAdmin.h"
#include "core/base/Rounding.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TUTILS_DB.h"
#include "core/data/TCATALOGOSDAO.h"
#include "platform/base/AppError.h"
#include "platform/db/Query.h"

WorkOrderAdmin::WorkOrderAdmin(TCON_DB& conn)
        : conn_(conn), kept_(conn, [this] {
              mode_ = Mode::Browse;
              kept_.end();
          })
{
}

void WorkOrderAdmin::edit(Mode mode)
{
    if (mode_ == Mode::Browse)
        kept_.begin();
    mode_ = mode;
}

int WorkOrderAdmin::statusColour(int status)
{
    switch (status) {
    case 0:
        return 0xB3F7F3;  // POR CONFIRMAR
    case 10:
        return 0x9BDE98;  // EN PROCESO
    case 50:
        return 0xF8FAAB;  // TERMINADO
    case 60:
        return 0x6986FA;  // CANCELADO
    default:
        return -1;
    }
}

double WorkOrderAdmin::diferencia(const QVariant& cantidad, const QVariant& fabricada)
{
    const auto whole = [](const QVariant& v) {
        const QString text = v.toString().trimmed();
        return text.isEmpty() ? 0.0 : roundBankers(v.toDouble(), 0);
    };
    return whole(cantidad) - whole(fabricada);
}

TLIST_DATOS_CVE WorkOrderAdmin::estatus()
{
    return TCATALOGOSDAO(conn_).GET_CATALOGO("ID_STATUS_OT", "DESC_STATUS_OT", "ORDEN_TRABAJO_STATUS", "ID_STATUS_OT");
}

TLIST_DATOS_CVE WorkOrderAdmin::empleados()
{
    db::Query q;
    conn_.SET_PROPERTIES(q);
    q.setSQL("SELECT ID_EMPLEADO, TRIM(TRIM(COALESCE(NOMBRES, '')) || ' ' || TRIM(COALESCE(APELLIDOS, ''))) NOM_EMP "
             "FROM EMPLEADO ORDER BY 2");
    q.open();
    return TIBQ_CONV::IBQTOLIST_DATO_CLAVE(q, "ID_EMPLEADO", "NOM_EMP");
}

void WorkOrderAdmin::buscar(int cliente, db::Query& q)
{
    ot_.OTBEAN.CLIENTE = cliente < 0 ? -1 : cliente;
    ot_.OTBEAN.SOME_STATUS.clear();
    ot_.LOAD_OT(conn_, q, "NUM_ORDENT");
}

void WorkOrderAdmin::seleccionar(int numOrden, int cliente, const QDateTime& fecha, int status, int idNoCli)
{
    ot_.OTBEAN.NUM_ORDEN = numOrden;
    ot_.OTBEAN.CLIENTE = cliente;
    ot_.OTBEAN.FECHA_OT = fecha;
    ot_.OTBEAN.STATUS_GRAL = status;
    ot_.OTBEAN.NO_ID_CLI = idNoCli;
}

int WorkOrderAdmin::nueva()
{
    edit(Mode::New);
    ot_.OTBEAN.NUM_ORDEN = kept_.run([&] { return TUTILS_DB::GET_FOLIO("R", 1, conn_); });
    return ot_.OTBEAN.NUM_ORDEN;
}

void WorkOrderAdmin::modificar() { edit(Mode::Modify); }

void WorkOrderAdmin::lineaEditada()
{
    if (mode_ == Mode::Browse && ot_.OTBEAN.NUM_ORDEN > 0)
        edit(Mode::Modify);
}

int WorkOrderAdmin::siguienteLinea()
{
    if (ot_.OTBEAN.NUM_ORDEN <= 0)
        throw AppError("NO HAY ORDEN DE TRABAJO SELECCIONADA");
    return kept_.run([&] { return TORDENT::MAX_CTRL_DETAIL(conn_, ot_.OTBEAN.NUM_ORDEN); });
}

void WorkOrderAdmin::guardar(const Header& h)
{
    if (mode_ == Mode::Browse)
        return;
    TORDENTBEAN& bean = ot_.OTBEAN;
    if (bean.NUM_ORDEN <= 0)
        throw AppError("NO HAY ORDEN DE TRABAJO SELECCIONADA");
    bean.CLIENTE = h.cliente;
    bean.FECHA_OT = h.fecha;
    bean.STATUS_GRAL = h.status;
    kept_.run([&] {
        if (mode_ == Mode::New) {
            bean.NO_ID_CLI = h.idNoCli.trimmed().isEmpty() ? 0 : sysfmt::toIntOrRaise(h.idNoCli.trimmed());
            ot_.SAVE_OT(conn_);
        } else {
            ot_.UPDATE_OT(conn_);
        }
        TCON_DB::COMMIT(&conn_, false);
    });
    kept_.end();
    bean.SOME_STATUS.clear();
    mode_ = Mode::Browse;
}

void WorkOrderAdmin::descartar()
{
    TCON_DB::ROLLBACK(&conn_);
    kept_.end();
    mode_ = Mode::Browse;
}
