#pragma once

// The namespaces of the SAT's published schemas that the program writes and reads, one row per
// schema: its target namespace exactly as published and the schema location a CFDI declares for
// it. The binding modules and the builders take them from here.
namespace cfdins {

struct Schema {
    const char* uri;
    const char* location;  // empty for a namespace declared without a schema
};

inline constexpr Schema cfdv32{"http://www.sat.gob.mx/cfd/3",
                               "http://www.sat.gob.mx/sitio_internet/cfd/3/cfdv32.xsd"};
inline constexpr Schema cfdv33{"http://www.sat.gob.mx/cfd/3",
                               "http://www.sat.gob.mx/sitio_internet/cfd/3/cfdv33.xsd"};
inline constexpr Schema cfdv40{"http://www.sat.gob.mx/cfd/4",
                               "http://www.sat.gob.mx/sitio_internet/cfd/4/cfdv40.xsd"};
inline constexpr Schema Pagos10{"http://www.sat.gob.mx/Pagos",
                                "http://www.sat.gob.mx/sitio_internet/cfd/Pagos/Pagos10.xsd"};
inline constexpr Schema Pagos20{"http://www.sat.gob.mx/Pagos20",
                                "http://www.sat.gob.mx/sitio_internet/cfd/Pagos/Pagos20.xsd"};
inline constexpr Schema CartaPorte20{"http://www.sat.gob.mx/CartaPorte20",
                                     "http://www.sat.gob.mx/sitio_internet/cfd/CartaPorte/CartaPorte20.xsd"};
inline constexpr Schema CartaPorte30{"http://www.sat.gob.mx/CartaPorte30",
                                     "http://www.sat.gob.mx/sitio_internet/cfd/CartaPorte/CartaPorte30.xsd"};
inline constexpr Schema ComercioExterior11{
    "http://www.sat.gob.mx/ComercioExterior11",
    "http://www.sat.gob.mx/sitio_internet/cfd/ComercioExterior11/ComercioExterior11.xsd"};
inline constexpr Schema INE11{"http://www.sat.gob.mx/ine",
                              "http://www.sat.gob.mx/sitio_internet/cfd/ine/INE11.xsd"};
inline constexpr Schema XMLSchemaInstance{"http://www.w3.org/2001/XMLSchema-instance", ""};

}  // namespace cfdins
