#include "einvoice_admin/rules/RelatedCfdiEditing.h"
#include "cfdi/data/TCFDI_RELDAO.h"
#include "core/base/TCON_DB.h"

RelatedCfdiEditing::RelatedCfdiEditing(TCON_DB& conn) : VCONN(conn) {}

RelatedCfdiEditing::~RelatedCfdiEditing() = default;

db::Query& RelatedCfdiEditing::FIND_DATOS(int cia, int td, int folio, const QString& serie)
{
    TCFDI_RELDAO::GET_FOLIOS_REL(VCONN, IBQ, cia, td, serie, folio, FOL_SAL);
    CIA_DOC = cia;
    TD_DOC = td;
    FOLIO_DOC = folio;
    SERIE_DOC = serie;
    return *IBQ;
}

TCFDI_RELBEAN RelatedCfdiEditing::add(const QString& uuid)
{
    TCFDI_RELBEAN row;
    row.VCIA = CIA_DOC;
    row.UUID_REL = uuid;
    row.TD = TD_DOC;
    row.SERIE = SERIE_DOC;
    row.FOLIO = FOLIO_DOC;
    row.FOL_SAL = FOL_SAL == -1 ? FOL_SALIDA_VENTA : FOL_SAL;
    inTransaction(VCONN, false, [&] {
        if (FOL_SAL == -1)
            TCFDI_RELDAO::ADD_CFDI_REL_BY_DOC(row, VCONN);
        else
            TCFDI_RELDAO::ADD_CFDI_REL_PK(row, VCONN);
    });
    FIND_DATOS(CIA_DOC, TD_DOC, FOLIO_DOC, SERIE_DOC);
    return row;
}

void RelatedCfdiEditing::remove(const QString& uuidRel, int folSal)
{
    TCFDI_RELBEAN row;
    row.UUID_REL = uuidRel;
    row.FOL_SAL = folSal;
    inTransaction(VCONN, false, [&] { TCFDI_RELDAO::DEL_CFDI_REL(row, VCONN); });
    FIND_DATOS(CIA_DOC, TD_DOC, FOLIO_DOC, SERIE_DOC);
}
