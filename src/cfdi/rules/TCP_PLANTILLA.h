#pragma once
#include "cfdi/records/TCARTA_PORTE.h"
#include "core/base/RowTypes.h"
#include <QSet>
#include <QString>

// The attribute names that screens and printouts show for each node of a Carta Porte: they
// walk a node's key set and find their controls by name. Only the key sets matter.
using TCP_CLAVES = QSet<QString>;

class TCP_PLANTILLA {
public:
    const TCP_CLAVES PLANTILLA_HEAD{
        "Version",          "IdCCP",       "TranspInternac", "EntradaSalidaMerc", "PaisOrigenDestino",
        "ViaEntradaSalida", "TotalDistRec"};
    // No TipoUbicacion: the editor sets it from its own origin/destination choice.
    const TCP_CLAVES PLANTILLA_UBICACION_HEAD{
        "IDUbicacion", "RFCRemitenteDestinatario", "NombreRemitenteDestinatario", "NumRegIdTrib", "ResidenciaFiscal",
        "NumEstacion", "NombreEstacion",           "FechaHoraSalidaLlegada",      "TipoEstacion", "DistanciaRecorrida"};
    const TCP_CLAVES PLANTILLA_UBICACION_DOMICILIO{"Calle",     "NumeroExterior", "NumeroInterior", "Colonia",
                                                   "Localidad", "Referencia",     "Municipio",      "Estado",
                                                   "Pais",      "CodigoPostal"};
    const TCP_CLAVES PLANTILLA_MERCANCIAS{"PesoBrutoTotal", "UnidadPeso", "PesoNetoTotal", "NumTotalMercancias",
                                          "CargoPorTasacion"};
    const TCP_CLAVES PLANTILLA_MERCANCIAS_MERCANCIA{
        "BienesTransp",         "ClaveSTCC", "Descripcion",         "Cantidad",
        "ClaveUnidad",          "Unidad",    "Dimensiones",         "MaterialPeligroso",
        "CveMaterialPeligroso", "Embalaje",  "DescripEmbalaje",     "PesoEnKg",
        "ValorMercancia",       "Moneda",    "FraccionArancelaria", "UUIDComercioExt"};
    const TCP_CLAVES PLANTILLA_MERCANCIAS_MERCANCIA_CANTIDADTRANSPORTA{"Cantidad", "IDOrigen", "IDDestino",
                                                                       "CvesTransporte"};
    const TCP_CLAVES PLANTILLA_MERCANCIAS_MERCANCIA_DETALLEMERCANCIA{"UnidadPesoMerc", "PesoBruto", "PesoNeto",
                                                                     "PesoTara", "NumPiezas"};
    const TCP_CLAVES PLANTILLA_AUTOTRASPORTE_HEAD{"PermSCT", "NumPermisoSCT"};
    const TCP_CLAVES PLANTILLA_AUTOTRASPORTE_IDENTVEHI{"ConfigVehicular", "PlacaVM", "AnioModeloVM",
                                                       "PesoBrutoVehicular"};
    const TCP_CLAVES PLANTILLA_AUTOTRASPORTE_SEGUROS{"AseguraRespCivil",  "PolizaRespCivil", "AseguraMedAmbiente",
                                                     "PolizaMedAmbiente", "AseguraCarga",    "PolizaCarga",
                                                     "PrimaSeguro"};
    const TCP_CLAVES PLANTILLA_TIPOS_FIGURA_HEAD{"TipoFigura", "RFCFigura", "NumLicencia", "NombreFigura"};
};

// A transported quantity's Cantidad is bound to the control "CT_Cantidad", apart from the good's own.
class TCP_EQUIVALENCIA_CANTIDAD_TRANSPORTA {
public:
    const TMapString KEY_EQUIVAL{{"Cantidad", "CT_Cantidad"}};
};

// Which SAT catalog holds an attribute's values, and which attribute of the same node filters it.
class TCORRESPONDENCIA_CATALOGO {
public:
    TCORRESPONDENCIA_CATALOGO(TMapString equivCat, TMapString filtroEquiv)
            : MAPA_EQUIV_CAT(std::move(equivCat)), MAPA_FILTRO_EQUIV(std::move(filtroEquiv))
    {
    }
    // The Carta Porte's correspondence.
    static TCORRESPONDENCIA_CATALOGO CREATE();

    // The node's value of the attribute that filters key's catalog; empty when key has no
    // filter, no node is given or the node has no such value.
    QString GET_FILTRO_DEPENDIENTE_DEL_CATALOGO(const QString& KEY, const TCP_ATRIBUTOS* MAPA_FUENTE) const;

    const TMapString MAPA_EQUIV_CAT;
    const TMapString MAPA_FILTRO_EQUIV;
};
