/*
 * Each public method builds an ordered list of calls on a TLAUNCH_SERVICES and hands it to run,
 * which executes them one by one and passes their lines to the output callback. The lambdas
 * capture the object itself, which holds as run finishes before the method returns.
 */
#include "sync/rules/ManualSync.h"
#include "core/base/TCON_DB.h"
#include "sync/rules/TLAUNCH_SERVICES.h"

// VCONN and PS are held by reference and must outlive this object; the warehouse key is copied.
ManualSync::ManualSync(TCON_DB& VCONN, const TMapString& PS, const QString& ID_ALMACEN, Output output)
        : conn_(VCONN), ps_(PS), almacen_(ID_ALMACEN), output_(std::move(output))
{
}

void ManualSync::run(const QList<Launch>& launches)
{
    try {
        // One launcher serves the whole list. It is built inside the try, so a failure to
        // construct it rolls back too, as does a throw from the output callback.
        TLAUNCH_SERVICES launcher(ps_, conn_);
        bool first = true;
        for (const Launch& launch : launches) {
            output_(launch(launcher), first);
            first = false;
        }
    } catch (...) {
        TCON_DB::ROLLBACK(&conn_);
        throw;
    }
}

void ManualSync::CATALOGOS()
{
    // Clears the earlier lines before the launch starts, since run gives output only once a launch
    // has returned.
    output_({}, true);
    run({[&](TLAUNCH_SERVICES& l) { return l.LAUNCH_SRV_CAT(conn_, ps_, almacen_); }});
}

void ManualSync::INVENTARIO()
{
    run({[&](TLAUNCH_SERVICES& l) { return l.LAUNCH_SRV_SEND_EXISTENCIAS(conn_, ps_, almacen_); }});
}

void ManualSync::VENTAS()
{
    run({[&](TLAUNCH_SERVICES& l) { return l.LAUNCH_SRV_SEND_VENTAS(conn_, ps_, almacen_); },
         [&](TLAUNCH_SERVICES& l) { return l.LAUNCH_SRV_SEND_EXISTENCIAS(conn_, ps_, almacen_); }});
}

void ManualSync::COMPRAS(bool FORZAR)
{
    run({[&](TLAUNCH_SERVICES& l) { return l.LAUNCH_SRV_CAT(conn_, ps_, almacen_); },
         [&](TLAUNCH_SERVICES& l) { return l.LAUNCH_SRV_GET_COMPRAS(conn_, ps_, almacen_, FORZAR, 0); },
         [&](TLAUNCH_SERVICES& l) { return l.LAUNCH_SRV_SEND_EXISTENCIAS(conn_, ps_, almacen_); },
         [&](TLAUNCH_SERVICES& l) { return l.LAUNCH_SRV_SEND_STATUSFISICO_COMPRA(conn_, ps_, almacen_, nullptr); }});
    // Reached only when all four launches returned, because run rethrows after its rollback.
    TCON_DB::COMMIT(&conn_, false);
}

void ManualSync::TRASPASOS(const QString& FOLTRXINI)
{
    run({[&](TLAUNCH_SERVICES& l) { return l.LAUNCH_SRV_SEND_TRASPASOS(conn_, ps_, almacen_); },
         [&](TLAUNCH_SERVICES& l) { return l.LAUNCH_SRV_GET_TRASPASOS_DESTINO(conn_, ps_, almacen_, FOLTRXINI); }});
}

void ManualSync::SISTEMA()
{
    run({[&](TLAUNCH_SERVICES& l) { return l.LAUNCH_SRV_SYS(conn_, ps_, almacen_); }});
}
