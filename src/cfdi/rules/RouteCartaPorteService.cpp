/*
 * Runs three TCartaPorteService steps in a fixed order: the row is found or created first because
 * the final save needs its TRX_CP.
 */
#include "cfdi/rules/RouteCartaPorteService.h"
#include "cfdi/rules/TCartaPorteService.h"

void RouteCartaPorteService::FILL_AND_SAVE_FROM_RUTA(int VID_RUTA, int FOL_SAL, qint16 typeComplemento, TCON_DB& VCON)
{
    TCARTA_PORTE cp;
    TCARTAPORTEBEAN row;
    TCartaPorteService::find_OR_Create_CartaProteDTO(FOL_SAL, VCON, typeComplemento, row);
    // The settings are asked for on each run, not kept from construction.
    TCartaPorteService::FILL_PRODUCTOS_TO_CP_FROM_RUTA(VID_RUTA, VCON, cp, settings_());
    TCartaPorteService::SAVE_CP_FROM_DTO_TO_XML(row.TRX_CP, cp, VCON);
}
