#pragma once
#include "core/base/RowTypes.h"
#include "einvoice_admin/records/TPLANTILLA.h"
#include "sales/rules/SaleSave.h"
#include <QString>
#include <optional>

class TCON_DB;

// Runs an invoice template into a saved sale: a pre-sale with the template's line, the sale
// saved from it with its stock exit, and the run recorded in the period and its history. The
// document is stamped later like any other.
class TPROGSERVICES {
public:
    // The template with its lines and its period; none where there are none.
    static void getParamsProgramacion(int idplnatilla, TCON_DB& vconn, std::optional<TPLANTILLA>& plantillaAll,
                                      std::optional<TFAC_PERIODOBean>& facPeriodoBean);
    // The exit folio of a new pre-sale with the template's first line; 0 with the reason in
    // resultado.
    static int createPreventa(const TPLANTILLA& plantilla, const TMapString& data, TCON_DB& vconn, QString& resultado);
    // Saves the sale of the run's pre-sale (committing it, with what beforeCommit writes);
    // "OK" and its folio, or the error's text and folio 0.
    static QString createVentaFromPreventa(const TFAC_PERIODO_DETBEAN& facdetBean, const TPLANTILLA& plantilla,
                                           const TMapString& data, TCON_DB& vconn, int& FOLIO,
                                           const SaleSave::BeforeCommit& beforeCommit = nullptr);
    // The whole run; "OK", or the error's text after a rollback. trx: the run's exit folio.
    static QString createVenta(const TFAC_PERIODOBean& FAC_PERIODObean, const TPLANTILLA& plantilla,
                               const TMapString& data, TCON_DB& vconn, int& trx);
    // Reads template idPlantilla and runs it; a template without its row, period or single
    // line stops with a rollback and its message.
    static QString runTemplate(int idPlantilla, const TMapString& data, TCON_DB& vconn);
};
