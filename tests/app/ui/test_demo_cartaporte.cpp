#include "DemoSession.h"
#include "core/base/TCON_DB.h"
#include "inventory/rules/TTRASLADOSERVICE.h"
#include <QDir>

// The program plugs the Carta Porte service into the transfer service: a route's transfer gets
// its exit folio's Carta Porte row instead of "Error: CARTA PORTE NO DISPONIBLE".
TEST(DemoCartaPorte, TheTransferServiceFillsTheRoutesCartaPorte)
{
    DemoSession session;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(session.dir.path());
    execCommitted(session.database(), "INSERT INTO RUTA (ID_RUTA, ID_CHOFER, ID_VEHICULO) VALUES (77, 0, 0)");
    auto conn = session.dmod->newConnection();
    TTRASLADOSERVICE::FILL_TRASLADO_Y_CARTAPORTE_FROM_RUTA(77, 990, "ALM1", *conn);
    TCON_DB::COMMIT(conn.get(), false);
    QDir::setCurrent(previous);
    const QString xml =
        readCommitted(session.database(),
                      "SELECT XML FROM FAC_ELEC_CARTAPORTE WHERE FOLIO_SALIDA=990 AND TYPE_COMPLEMENTO=1")
            .toString();
    EXPECT_TRUE(xml.contains("<CartaPorte xmlns=\"http://www.sat.gob.mx/CartaPorte30\"")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("Version=\"3.0\" TranspInternac=\"No\" TotalDistRec=\"0\"")) << xml.toStdString();
}
