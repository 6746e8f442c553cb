#pragma once
#include "cfdi/records/TCARTA_PORTE.h"
#include <QList>

// A Comercio Exterior 1.1 complement in memory: every map holds the attributes of one element
// by their SAT names as text; an attribute that is not written has no key.
namespace cce {

class TEMISOR {
public:
    TCP_ATRIBUTOS EMISOR_HEAD;
    TCP_ATRIBUTOS EMISOR_DOMICILIO;
};

class TRECEPTOR {
public:
    TCP_ATRIBUTOS RECEPTOR_HEAD;
    TCP_ATRIBUTOS RECEPTOR_DOMICILIO;
};

class TMERCANCIA {
public:
    TCP_ATRIBUTOS MERCANCIA_HEAD;
};

class tComercioExterior {
public:
    TCP_ATRIBUTOS CE_HEAD;
    TEMISOR CE_EMISOR;
    TRECEPTOR CE_RECEPTOR;
    QList<TMERCANCIA> CE_MERCANCIAS;
};

}  // namespace cce
