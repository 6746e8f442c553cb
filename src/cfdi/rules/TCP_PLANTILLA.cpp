#include "cfdi/rules/TCP_PLANTILLA.h"

TCORRESPONDENCIA_CATALOGO TCORRESPONDENCIA_CATALOGO::CREATE()
{
    return {{{"ResidenciaFiscal", "c_Pais"},
             {"TipoEstacion", "c_TipoEstacion"},
             {"Estado", "c_Estado"},
             {"Municipio", "c_Municipio"},
             {"Colonia", "c_Colonia"},
             {"Localidad", "c_Localidad"},
             {"UnidadPeso", "c_ClaveUnidad"},
             {"ClaveUnidad", "c_ClaveUnidad"},
             {"BienesTransp", "c_ClaveProdServ"},
             {"UnidadPesoMerc", "c_ClaveUnidad"},
             {"ConfigVehicular", "c_ConfigAutotransporte"},
             {"PermSCT", "c_TipoPermiso"},
             {"TipoFigura", "c_FiguraTransporte"}},
            {{"Municipio", "Estado"}, {"Colonia", "CodigoPostal"}, {"Localidad", "Estado"}}};
}

QString TCORRESPONDENCIA_CATALOGO::GET_FILTRO_DEPENDIENTE_DEL_CATALOGO(const QString& KEY,
                                                                       const TCP_ATRIBUTOS* MAPA_FUENTE) const
{
    const QString filtering = MAPA_FILTRO_EQUIV.value(KEY);
    if (filtering.isEmpty() || !MAPA_FUENTE)
        return {};
    return MAPA_FUENTE->value(filtering);
}
