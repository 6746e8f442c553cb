#pragma once
#include "core/base/RowTypes.h"
#include "inventory/rules/TTRASLADOSERVICE.h"
#include <functional>

// The Carta Porte of a transfer filled from a delivery route, for the transfer service: the
// exit folio's complement of the type is found or created, filled from the route with the
// run's settings (the company's tax id and address) and written.
class RouteCartaPorteService : public RouteCartaPorte {
public:
    using Settings = std::function<TMapString()>;
    explicit RouteCartaPorteService(Settings settings) : settings_(std::move(settings)) {}
    void FILL_AND_SAVE_FROM_RUTA(int VID_RUTA, int FOL_SAL, qint16 typeComplemento, TCON_DB& VCON) override;

private:
    Settings settings_;
};
