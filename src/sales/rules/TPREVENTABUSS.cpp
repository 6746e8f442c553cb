/*
 * Hands a pre-sale to another user only while its FOLIO is 0, which marks it unsold.
 */
#include "sales/rules/TPREVENTABUSS.h"
#include "sales/data/TPREVENTADAO.h"

void TPREVENTABUSS::changeUserPreventa(int vid, const QString& vUser, TCON_DB& VCONN)
{
    const std::optional<TPREVENTABEAN> preventa = TPREVENTADAO::get_Preventa(vid, VCONN);
    if (preventa && preventa->FOLIO == 0)
        TPREVENTADAO::update_atendio_preventa(vid, vUser, VCONN);
}
