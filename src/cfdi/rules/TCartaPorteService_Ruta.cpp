// Filling a Carta Porte from a delivery route or from a document's lines, and its two totals.
#include "cfdi/data/TCARTAPORTEDAO.h"
#include "cfdi/data/TUTILS_CFDI.h"
#include "cfdi/rules/CfdiTexts.h"
#include "cfdi/rules/TCartaPorteService.h"
#include "core/base/Rounding.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TUTILS_DB.h"
#include "core/data/tclientes.h"
#include "inventory/data/TRUTADAO.h"
#include "inventory/records/TRUTABEAN.h"
#include "platform/base/AppError.h"
#include "sales/data/SaleLinesLoader.h"

namespace {

const QString kOrigen = "OR000001";
const QString kRfcGenerico = "XAXX010101000";
// The most decimals the Carta Porte schema takes for quantities, weights and distances: a sum of
// typed values is written at these, never with the binary tail of its double.
constexpr int kCantidadDecimals = 6;
constexpr int kPesoDecimals = 3;
constexpr int kDistanciaDecimals = 2;

QString destino(int cliente) { return "DE" + QString::number(cliente).rightJustified(6, '0'); }

// Copies the source's non-empty values into the map, each under its attribute.
void copyFilled(TCP_ATRIBUTOS& map, const TMapString& source,
                std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    for (const auto& [attribute, column] : pairs) {
        const QString value = source.value(column);
        if (!value.isEmpty())
            map.insert(attribute, value);
    }
}

int clienteOf(const TMapString& row)
{
    const QString text = row.value("CLIENTE");
    if (text.isEmpty())
        throw AppError("NO SE ENCONTRO PARAMETRO DEL SISTEMA:CLIENTE");
    return sysfmt::toIntOrRaise(text);
}

}  // namespace

void TCartaPorteService::FILL_PRODUCTOS_TO_CP_FROM_RUTA(int VID_RUTA, TCON_DB& conn, TCARTA_PORTE& cp,
                                                        const TMapString& settings)
{
    cp.CP_HEAD.insert("Version", "3.0");
    cp.CP_HEAD.insert("TranspInternac", "No");
    cp.CP_HEAD.insert("TotalDistRec", "0");
    FILL_PRODUCTOS_UBICACION_TO_CP_FROM_ITEMS(TRUTADAO::OBTENER_VENTAS_FROM_RUTA_ON_LIST(VID_RUTA, conn), cp, conn,
                                              settings);
    FILL_PRODUCTOS_TO_CP_FROM_ITEMS(TRUTADAO::OBTENER_PRODUCTOS_FROM_RUTA_ON_LIST(VID_RUTA, conn), cp, conn);
    TRUTABEAN ruta;
    ruta.ID_RUTA = VID_RUTA;
    TRUTADAO::OBTENER_RUTA_ON_BEAN(ruta, conn);
    if (ruta.ID_RUTA > 0) {
        FILL_VEHICULO_TO_CP_FROM_RUTA(ruta.ID_VEHICULO, conn, cp);
        FILL_AUTOTRANS_TO_CP_FROM_RUTA(ruta.ID_CHOFER, conn, cp);
    }
}

void TCartaPorteService::FILL_PRODUCTOS_UBICACION_TO_CP_FROM_ITEMS(const TListMapString& ventas, TCARTA_PORTE& cp,
                                                                   TCON_DB& conn, const TMapString& settings)
{
    if (ventas.isEmpty())
        return;
    const QString rfc = settings.value("RFC_CIA");
    if (rfc.isEmpty())
        throw AppError("Error al obetener RFC emisor");
    const QString fecha = TUTILS_CFDI::FechaHora(TUTILS_DB::SERVER_DATETIME(conn));

    TUBICACION origen;
    origen.UBICACION_HEAD.insert("TipoUbicacion", "Origen");
    origen.UBICACION_HEAD.insert("IDUbicacion", kOrigen);
    origen.UBICACION_HEAD.insert("RFCRemitenteDestinatario", rfc);
    copyFilled(origen.UBICACION_HEAD, settings, {{"NombreRemitenteDestinatario", "NOMBRE"}});
    origen.UBICACION_HEAD.insert("FechaHoraSalidaLlegada", fecha);
    copyFilled(origen.UBICACION_DOMICILIO, settings,
               {{"Calle", "CALLE_CIA"},
                {"NumeroExterior", "NUMERO_CIA"},
                {"NumeroInterior", "NO_INTERIOR"},
                {"Referencia", "REFERENCIA"},
                {"Colonia", "IDCOLONIA"},
                {"Localidad", "IDLOCALIDAD"},
                {"Municipio", "IDMUNICIPIO"},
                {"Estado", "IDESTADO"},
                {"CodigoPostal", "CP_CIA"}});
    origen.UBICACION_DOMICILIO.insert("Pais", "MEX");
    cp.CP_UBICACIONES.append(origen);

    tclientes clientes(conn, {});
    for (const TMapString& venta : ventas) {
        const int cliente = clienteOf(venta);
        const auto row = clientes.GET_PROD_DATOS_CLI(1, cliente);
        if (!row)
            continue;
        TUBICACION u;
        const QString rfcCliente = row->value("RFC").isEmpty() ? kRfcGenerico : row->value("RFC");
        u.UBICACION_HEAD.insert("TipoUbicacion", "Destino");
        u.UBICACION_HEAD.insert("IDUbicacion", destino(cliente));
        u.UBICACION_HEAD.insert("RFCRemitenteDestinatario", rfcCliente);
        u.UBICACION_HEAD.insert("FechaHoraSalidaLlegada", fecha);
        // The general public has no name nor street in a Carta Porte.
        if (rfcCliente != kRfcGenerico) {
            copyFilled(u.UBICACION_HEAD, *row, {{"NombreRemitenteDestinatario", "NOMBRE"}});
            copyFilled(u.UBICACION_DOMICILIO, *row,
                       {{"Calle", "DIRECCION"},
                        {"NumeroExterior", "NO_EXTERIOR"},
                        {"NumeroInterior", "NO_INTERIOR"},
                        {"Referencia", "REFERENCIA"},
                        {"Colonia", "IDCOLONIA"},
                        {"Localidad", "IDLOCALIDAD"}});
        }
        copyFilled(u.UBICACION_DOMICILIO, *row,
                   {{"Municipio", "IDMUNICIPIO"}, {"Estado", "IDESTADO"}, {"CodigoPostal", "CP"}});
        u.UBICACION_DOMICILIO.insert("Pais", "MEX");
        cp.CP_UBICACIONES.append(u);
    }
}

void TCartaPorteService::FILL_PRODUCTOS_TO_CP_FROM_ITEMS(const TListMapString& lineas, TCARTA_PORTE& cp, TCON_DB&)
{
    if (!cp.CP_MERCANCIA)
        cp.CP_MERCANCIA.emplace();
    TCP_MERCANCIA& goods = *cp.CP_MERCANCIA;
    if (goods.CP_MERCANCIA_HEAD.contains("NumTotalMercancias"))
        throw AppError("Duplicates not allowed");
    QList<TMERCANCIA> grouped;
    QString barcode;
    double quantity = 0;
    for (const TMapString& linea : lineas) {
        const double cantidad = linea.value("CANTIDAD").toDouble();
        if (grouped.isEmpty() || linea.value("CB") != barcode) {
            barcode = linea.value("CB");
            TMERCANCIA m;
            m.MERCANCIA_HEAD.insert("BienesTransp", linea.value("ID_PRODSERV_SAT"));
            m.MERCANCIA_HEAD.insert("ClaveUnidad", linea.value("ID_UNIDAD_SAT"));
            m.MERCANCIA_HEAD.insert("Descripcion", linea.value("NOMBRE"));
            m.MERCANCIA_HEAD.insert("MaterialPeligroso", "No");
            grouped.append(m);
            quantity = cantidad;
        } else {
            quantity += cantidad;
        }
        TMERCANCIA& m = grouped.last();
        m.MERCANCIA_HEAD.insert("Cantidad", cfditext::shortest(roundHalfAwayFromZero(quantity, kCantidadDecimals)));
        m.CANTIDAD_TRANSPORTA_LISTA.append(
            {{"Cantidad", cfditext::shortest(roundHalfAwayFromZero(cantidad, kCantidadDecimals))},
             {"IDOrigen", kOrigen},
             {"IDDestino", destino(clienteOf(linea))}});
    }
    goods.CP_MERCANCIA_HEAD.insert("NumTotalMercancias", QString::number(grouped.size()));
    goods.MERCANCIAS.append(grouped);
}

void TCartaPorteService::FILL_VEHICULO_TO_CP_FROM_RUTA(int VID_VEHICULO, TCON_DB& conn, TCARTA_PORTE& cp)
{
    const auto vehiculo = TVEHICULO::GET_VEHICULO_BY_ID_TO_LIST(VID_VEHICULO, conn);
    if (!vehiculo || !cp.CP_MERCANCIA)
        return;
    TAUTOTRASPORTE& a = cp.CP_MERCANCIA->AUTOTRANSPORTE;
    a.AUTOTRASPORTE_HEAD.clear();
    copyFilled(a.AUTOTRASPORTE_HEAD, *vehiculo, {{"PermSCT", "IDPERMISOSCT"}, {"NumPermisoSCT", "NUMPERMISOSCT"}});
    copyFilled(a.AUTOTRASPORTE_IDENTVEHI, *vehiculo,
               {{"ConfigVehicular", "IDCONFVEHICULAR"}, {"PlacaVM", "PLACAS"}, {"AnioModeloVM", "ANIO"}});
    copyFilled(a.AUTOTRASPORTE_SEGUROS, *vehiculo,
               {{"AseguraRespCivil", "ASEGURADORA"}, {"PolizaRespCivil", "POLIZASEGURO"}});
}

void TCartaPorteService::FILL_AUTOTRANS_TO_CP_FROM_RUTA(int VID_CHOFER, TCON_DB& conn, TCARTA_PORTE& cp)
{
    const auto empleado = TEMPLEADODAO::GET_EMPLEADO_BY_ID_TO_LIST(VID_CHOFER, conn);
    if (!empleado)
        return;
    if (cp.CP_TIPOFIGURA.isEmpty())
        cp.CP_TIPOFIGURA.append(TCP_TIPOFIGURA());
    TCP_ATRIBUTOS& figura = cp.CP_TIPOFIGURA.first().TIPO_FIGURA_HEAD;
    figura.clear();
    copyFilled(figura, *empleado,
               {{"RFCFigura", "RFC_EMP"}, {"NumLicencia", "LICENCIA"}, {"TipoFigura", "TIPO_FIGURA"}});
    figura.insert("NombreFigura", empleado->value("NOMBRES") + " " + empleado->value("APELLIDOS"));
}

void TCartaPorteService::LOAD_PRODUCTOS_FROM_TRASLADO_TO_CP(const QString& VSERIE, int VTIPODOC, TCARTA_PORTE& cp,
                                                            TCON_DB& conn, int VFOLIO)
{
    db::Query q;
    SaleLinesLoader::LOAD_VENTA_DETALLE_PRODGRAL_ON_QRY(q, VFOLIO, VTIPODOC, 1, VSERIE, conn);
    if (!cp.CP_MERCANCIA)
        cp.CP_MERCANCIA.emplace();
    for (; !q.eof(); q.next()) {
        TMERCANCIA m;
        m.MERCANCIA_HEAD.insert("BienesTransp", q.field("ID_PRODSERV_SAT").asString().trimmed());
        m.MERCANCIA_HEAD.insert("Descripcion", q.field("NOMBRE").asString().trimmed());
        m.MERCANCIA_HEAD.insert("ClaveUnidad", q.field("ID_UNIDAD_SAT").asString());
        m.MERCANCIA_HEAD.insert(
            "Cantidad", cfditext::shortest(roundHalfAwayFromZero(q.field("CANTIDAD").asDouble(), kCantidadDecimals)));
        m.MERCANCIA_HEAD.insert("MaterialPeligroso", "No");
        cp.CP_MERCANCIA->MERCANCIAS.append(m);
    }
}

void TCartaPorteService::VALIDAR_PESO_TOTAL_MERCANCIA(TCARTA_PORTE& cp)
{
    if (!cp.CP_MERCANCIA)
        return;
    double total = 0;
    for (const TMERCANCIA& m : cp.CP_MERCANCIA->MERCANCIAS) {
        if (m.MERCANCIA_HEAD.contains("PesoEnKg"))
            total += sysfmt::toFloat(m.MERCANCIA_HEAD.value("PesoEnKg")).value_or(0);
    }
    if (total >= 0)
        cp.CP_MERCANCIA->CP_MERCANCIA_HEAD.insert("PesoBrutoTotal",
                                                  cfditext::shortest(roundHalfAwayFromZero(total, kPesoDecimals)));
    cp.CP_MERCANCIA->CP_MERCANCIA_HEAD.insert("NumTotalMercancias",
                                              QString::number(cp.CP_MERCANCIA->MERCANCIAS.size()));
}

void TCartaPorteService::VALIDAR_TOTAL_DISTANCIA_RECORRIDA_TOTAL(TCARTA_PORTE& cp)
{
    double total = 0;
    for (const TUBICACION& u : cp.CP_UBICACIONES) {
        if (u.UBICACION_HEAD.value("TipoUbicacion") == QLatin1String("Destino"))
            total += sysfmt::toFloat(u.UBICACION_HEAD.value("DistanciaRecorrida")).value_or(0);
    }
    if (total >= 0)
        cp.CP_HEAD.insert("TotalDistRec", cfditext::shortest(roundHalfAwayFromZero(total, kDistanciaDecimals)));
}
