#pragma once
#include <QString>

// A Carta Porte 3.0 as the system stores it for a document's exit folio (FAC_ELEC_CARTAPORTE's
// XML), complete for the SAT: an id of its pattern, an origin and a destination, one good carried
// between them, the road transport with its vehicle and civil-liability insurance, and the driver.
inline QString storedCartaPorte()
{
    return "<CartaPorte xmlns=\"http://www.sat.gob.mx/CartaPorte30\" Version=\"3.0\" "
           "IdCCP=\"CCC5B1D0-1A2B-4C3D-8E4F-5A6B7C8D9E0F\" TranspInternac=\"No\" TotalDistRec=\"12\">"
           "<Ubicaciones><Ubicacion TipoUbicacion=\"Origen\" IDUbicacion=\"OR000001\" "
           "RFCRemitenteDestinatario=\"EKU9003173C9\" FechaHoraSalidaLlegada=\"2026-05-04T12:30:00\">"
           "<Domicilio Municipio=\"039\" Estado=\"NLE\" Pais=\"MEX\" CodigoPostal=\"64000\"/></Ubicacion>"
           "<Ubicacion TipoUbicacion=\"Destino\" IDUbicacion=\"DE000008\" RFCRemitenteDestinatario=\"FER010101AB1\" "
           "FechaHoraSalidaLlegada=\"2026-05-04T14:00:00\" DistanciaRecorrida=\"12\">"
           "<Domicilio Municipio=\"039\" Estado=\"NLE\" Pais=\"MEX\" CodigoPostal=\"64700\"/></Ubicacion>"
           "</Ubicaciones><Mercancias PesoBrutoTotal=\"5\" UnidadPeso=\"KGM\" NumTotalMercancias=\"1\">"
           "<Mercancia BienesTransp=\"50131700\" Descripcion=\"LECHE\" Cantidad=\"5\" ClaveUnidad=\"H87\" "
           "PesoEnKg=\"5\"><CantidadTransporta Cantidad=\"5\" IDOrigen=\"OR000001\" IDDestino=\"DE000008\"/>"
           "</Mercancia><Autotransporte PermSCT=\"TPAF01\" NumPermisoSCT=\"P-1\"><IdentificacionVehicular "
           "ConfigVehicular=\"C2\" PesoBrutoVehicular=\"8\" PlacaVM=\"ABC123\" AnioModeloVM=\"2020\"/>"
           "<Seguros AseguraRespCivil=\"SEGUROS DEMO\" PolizaRespCivil=\"POL-123\"/></Autotransporte>"
           "</Mercancias><FiguraTransporte><TiposFigura TipoFigura=\"01\" RFCFigura=\"VAAM130719H60\" "
           "NumLicencia=\"LIC-0001\" NombreFigura=\"MARIO VAZQUEZ\"/></FiguraTransporte></CartaPorte>";
}

// The same Carta Porte in version 2.0, the one a CFDI 3.3 carries: without IdCCP and without the
// vehicle's gross weight, which that version does not have.
inline QString storedCartaPorte20()
{
    return storedCartaPorte()
        .replace("CartaPorte30", "CartaPorte20")
        .replace("Version=\"3.0\" IdCCP=\"CCC5B1D0-1A2B-4C3D-8E4F-5A6B7C8D9E0F\"", "Version=\"2.0\"")
        .remove(" PesoBrutoVehicular=\"8\"");
}
