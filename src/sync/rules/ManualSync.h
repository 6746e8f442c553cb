#pragma once
#include "core/base/RowTypes.h"
#include <QStringList>
#include <functional>

class TCON_DB;
class TLAUNCH_SERVICES;

// The synchronization areas a user runs by hand, each running its launchers in order on one
// connection. The lines of each launcher go to the output as soon as it returns: the first
// launcher's replace what was shown, the later ones' are appended. A launcher that raises
// stops its area: the connection is rolled back, the error goes on to the caller and the
// lines already given stay.
class ManualSync {
public:
    using Output = std::function<void(const QStringList& lines, bool replace)>;

    ManualSync(TCON_DB& VCONN, const TMapString& PS, const QString& ID_ALMACEN, Output output);

    void CATALOGOS();
    void INVENTARIO();
    void VENTAS();
    // Purchases from transaction 0 when forced, else from the highest stored; then the stock
    // and the purchases' status. Commits at the end.
    void COMPRAS(bool FORZAR);
    // Incoming transfers after FOLTRXINI, or after the warehouse's highest when it is empty.
    void TRASPASOS(const QString& FOLTRXINI);
    void SISTEMA();

private:
    using Launch = std::function<QStringList(TLAUNCH_SERVICES&)>;
    void run(const QList<Launch>& launches);

    TCON_DB& conn_;
    const TMapString& ps_;
    QString almacen_;
    Output output_;
};
