#pragma once
#include "core/base/KeptWork.h"
#include "core/base/TIBQ_CONV.h"
#include "inventory/data/TORDENT.h"
#include <QDateTime>
#include <QVariant>

class TCON_DB;
namespace db {
class Query;
}

// What the work-order screens do without their windows: the orders of a customer, the order on
// screen, a new order's number and saving an order. The screens share one connection; the lines
// they post on it and the order's header are one unit, committed by guardar and rolled back by
// descartar (the order's number stays taken). When that unit was lost with the server, the next
// call rolls back what is left, goes back to browsing and raises WorkLost: the lines the grid shows
// are gone, so the order is never stored without them.
class WorkOrderAdmin {
public:
    enum class Mode { Browse, New, Modify };
    struct Header {
        int cliente = 0;
        QDateTime fecha;
        int status = 0;
        QString idNoCli;  // the customer's own number, as typed
    };

    explicit WorkOrderAdmin(TCON_DB& conn);

    const TORDENTBEAN& orden() const { return ot_.OTBEAN; }
    Mode mode() const { return mode_; }

    // The statuses' colour as a Windows colour number (0x00BBGGRR); -1 for the default.
    static int statusColour(int status);
    // What is left to make of a line: ordered minus made, each first rounded to a whole number
    // (halves to the even neighbour); an empty value counts as 0.
    static double diferencia(const QVariant& cantidad, const QVariant& fabricada);

    TLIST_DATOS_CVE estatus();
    // Employees by id, named by their trimmed first and last names.
    TLIST_DATOS_CVE empleados();

    // The orders of a customer (below 0: every customer), by number, into q.
    void buscar(int cliente, db::Query& q);
    // The order of a row of the order list becomes the one on screen.
    void seleccionar(int numOrden, int cliente, const QDateTime& fecha, int status, int idNoCli);

    // Takes the next number of counter "R" for a new order; returns it.
    int nueva();
    void modificar();
    // A line is being edited or inserted: browsing an order turns into modifying it.
    void lineaEditada();
    // The number the next line of the order takes; raises when no order is on screen.
    int siguienteLinea();
    // Stores the header (new or modified) and commits it with the posted lines; back to browsing.
    void guardar(const Header& h);
    // Rolls back what was not saved; back to browsing.
    void descartar();

private:
    // A new or modified order is kept in the connection's transaction from here to guardar.
    void edit(Mode mode);

    TCON_DB& conn_;
    KeptWork kept_;
    TORDENT ot_;
    Mode mode_ = Mode::Browse;
};
