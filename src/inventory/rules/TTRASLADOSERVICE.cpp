#include "inventory/rules/TTRASLADOSERVICE.h"
#include "core/base/TCON_DB.h"
#include "core/base/TUTILS_DB.h"
#include "core/data/TprodDao.h"
#include "core/records/TMATERIA.h"
#include "inventory/data/TCAJASDAO.h"
#include "inventory/data/TROMANEODAO.h"
#include "inventory/data/TRUTADAO.h"
#include "inventory/data/TTRASPASODAO.h"
#include "platform/base/AppError.h"
#include "platform/db/Query.h"
#include "sales/data/ExitFolioLines.h"
#include "sales/data/SaleLinesLoader.h"

namespace {

constexpr int KIND_BY_PRODUCT = 6;  // box rows added by product, quotation or packing list
constexpr int PRICE_COUNTER = 0;

class NotAvailable : public RouteCartaPorte {
public:
    void FILL_AND_SAVE_FROM_RUTA(int, int, qint16, TCON_DB&) override
    {
        throw AppError(TTRASLADOSERVICE::kCartaPorteNoDisponible);
    }
};

std::unique_ptr<RouteCartaPorte>& cartaPorte()
{
    static std::unique_ptr<RouteCartaPorte> current = std::make_unique<NotAvailable>();
    return current;
}

TMATERIA lineProduct(const QString& almacen, const QString& key, const QString& name, const QString& cb, int unit,
                     double factor)
{
    TMATERIA m;
    m.CIA = 1;
    m.CVE_ALM = almacen;
    m.MATERIAL = key.trimmed();
    m.NOMBRE = name;
    m.COD_BAR = cb.trimmed();
    m.CVE_UNIDAD = unit;
    m.FAC_CONV = factor;
    m.IVA = "0";
    return m;
}

}  // namespace

void TTRASLADOSERVICE::setCartaPorte(std::unique_ptr<RouteCartaPorte> plugged)
{
    cartaPorte() = plugged ? std::move(plugged) : std::make_unique<NotAvailable>();
}

TTRASLADOSERVICE::Cajas TTRASLADOSERVICE::romaneo2Cajas(int folio, const QString& IDALMACEN,
                                                        const QString& IDSROMANEO, TCON_DB& VCON)
{
    struct ListLine {
        QString cb, producto;
        double cantidad;
    };
    QList<ListLine> listLines;
    {
        auto q = TROMANEODAO().obtenerDetalleRomaneoByTrx(IDSROMANEO, VCON);
        for (; !q->eof(); q->next())
            listLines.append({q->field("CB_PROD").asString().trimmed(), q->field("IDPROD").asString().trimmed(),
                              q->field("CANTIDAD").asDouble()});
    }
    Cajas result;
    for (const ListLine& line : listLines) {
        const auto product = TprodDao::GET_ONLY_PROD_BY_CB_TO_MAP(VCON, line.cb);
        if (!product) {
            if (!result.sinProducto.contains(line.cb))
                result.sinProducto << line.cb;
            continue;
        }
        const int box = TCAJASDAO::NUM_CAJA(VCON);
        TCAJA c;
        c.ALMACEN = IDALMACEN.trimmed();
        c.PESO = line.cantidad;
        c.CAJA = QString::number(box);
        c.FECHA = box;
        c.MATERIAL = c.CVE_PRODUCTO = line.producto;
        c.COMPLETA = 1;
        c.CB = line.cb;
        c.UNIDAD = product->value("UNIDAD").toInt();
        c.FAC_CONV = product->value("FACTOR_CONV").toDouble();
        c.PVENTA = product->value("P_V_MOST").toDouble();
        c.ORDEN = folio;
        result.cajas << c;
    }
    return result;
}

TTRASLADOSERVICE::Cajas TTRASLADOSERVICE::loadDataFromRomaneo(int folio, const QString& IDALMACEN,
                                                              const QString& IDSROMANEO, TCON_DB& VCON)
{
    Cajas result = romaneo2Cajas(folio, IDALMACEN, IDSROMANEO, VCON);
    // Pending like every other row of the capture: the box folio comes with the save.
    for (TCAJA& c : result.cajas)
        TTRASPASODAO::INS_CAJA(c, "0", KIND_BY_PRODUCT, VCON, 0);
    return result;
}

void TTRASLADOSERVICE::ADD_PRODUCTOS_FROM_RUTA_TO_TRASLADO(int VID_RUTA, int FOL_SAL_ALM_DESTINO,
                                                           const QString& ALMACEN, TCON_DB& VCON)
{
    const TListMapString goods = TRUTADAO::OBTENER_PRODUCTOS_FROM_RUTA_ON_LIST(VID_RUTA, VCON);
    const QDateTime now = TUTILS_DB::SERVER_DATETIME(VCON);
    int line = ExitFolioLines::GET_MAX_CTRL_SAL_VENTA(1, FOL_SAL_ALM_DESTINO, VCON);
    for (const TMapString& g : goods) {
        const double quantity = g.value("CANTIDAD").toDouble();
        if (!(quantity > 0))
            continue;
        const TMATERIA m = lineProduct(ALMACEN, g.value("PRODUCTO"), g.value("NOMBRE"), g.value("CB"),
                                       g.value("UNIDAD").toInt(), g.value("FACTOR_CONV").toDouble());
        ExitFolioLines::ins_DETALLE_PREVENTA(1, VCON, now, FOL_SAL_ALM_DESTINO, ++line, quantity, PRICE_COUNTER, m);
    }
}

void TTRASLADOSERVICE::FILL_TRASLADO_Y_CARTAPORTE_FROM_RUTA(int VID_RUTA, int FOL_SAL_ALM_DESTINO,
                                                            const QString& ALMACEN, TCON_DB& VCON)
{
    ADD_PRODUCTOS_FROM_RUTA_TO_TRASLADO(VID_RUTA, FOL_SAL_ALM_DESTINO, ALMACEN, VCON);
    constexpr qint16 CARTA_PORTE = 1;
    cartaPorte()->FILL_AND_SAVE_FROM_RUTA(VID_RUTA, FOL_SAL_ALM_DESTINO, CARTA_PORTE, VCON);
}

void TTRASLADOSERVICE::ADDVENTA_TO_TRASLADO(const QString& VALM, int VTIPODOC, int VFOL, const QString& VSERIE,
                                            int VFOL_SAL_ALM_DESTINO, TCON_DB& VCON)
{
    const QList<TVENTADETAILBEAN> lines = SaleLinesLoader::LOAD_DETAIL_VENTA(VFOL, VTIPODOC, 1, 0, VALM, VSERIE, VCON);
    const QDateTime now = TUTILS_DB::SERVER_DATETIME(VCON);
    int line = ExitFolioLines::GET_MAX_CTRL_SAL_VENTA(1, VFOL_SAL_ALM_DESTINO, VCON);
    for (const TVENTADETAILBEAN& l : lines) {
        if (!(l.vcantidad > 0))
            continue;
        const TMATERIA m = lineProduct(VALM, l.vproducto, l.VDESC_PROD, l.VCB, l.VCVE_UNIDAD, l.VFC);
        ExitFolioLines::ins_DETALLE_PREVENTA(1, VCON, now, VFOL_SAL_ALM_DESTINO, ++line, l.vcantidad, PRICE_COUNTER, m);
    }
}
