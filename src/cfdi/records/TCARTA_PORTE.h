#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

// A Carta Porte 3.0 complement in memory. Every map holds the attributes of one element by
// their SAT names, as the exact attribute text; an attribute that is not written has no key.
// The writer fixes the attribute order, never the map.
using TCP_ATRIBUTOS = QHash<QString, QString>;

class TUBICACION {
public:
    TCP_ATRIBUTOS UBICACION_HEAD;
    TCP_ATRIBUTOS UBICACION_DOMICILIO;
};

class TMERCANCIA {
public:
    TCP_ATRIBUTOS MERCANCIA_HEAD;
    QList<TCP_ATRIBUTOS> CANTIDAD_TRANSPORTA_LISTA;  // one per CantidadTransporta
    TCP_ATRIBUTOS DETALLE_MERCANCIA;
};

class TAUTOTRASPORTE {
public:
    TCP_ATRIBUTOS AUTOTRASPORTE_HEAD;  // PermSCT, NumPermisoSCT
    TCP_ATRIBUTOS AUTOTRASPORTE_IDENTVEHI;
    TCP_ATRIBUTOS AUTOTRASPORTE_SEGUROS;
};

class TCP_MERCANCIA {
public:
    TCP_ATRIBUTOS CP_MERCANCIA_HEAD;
    QList<TMERCANCIA> MERCANCIAS;
    TAUTOTRASPORTE AUTOTRANSPORTE;
};

class TCP_TIPOFIGURA {
public:
    TCP_ATRIBUTOS TIPO_FIGURA_HEAD;
};

class TCARTA_PORTE {
public:
    TCP_ATRIBUTOS CP_HEAD;
    QList<TUBICACION> CP_UBICACIONES;
    std::optional<TCP_MERCANCIA> CP_MERCANCIA;  // none until first needed
    QList<TCP_TIPOFIGURA> CP_TIPOFIGURA;
};
