#pragma once
#include "einvoice_admin/records/TPLANTILLA.h"
#include "platform/db/Query.h"
#include <memory>
#include <optional>

class TCON_DB;

// Invoice templates (PLANTILLA, PLANTILLA_DET), read on the caller's connection.
class TPLANTILLADAO {
public:
    static std::optional<TPLANTILLABEAN> GET_PLANTILLA(int ID, TCON_DB& VCONN);
    // The template's lines, open; the query belongs to the caller.
    static std::unique_ptr<db::Query> GET_PLANTILLA_ibq(int ID, TCON_DB& VCONN);
    static TLIST_PLANTILLA_DETBEAN GET_PLANTILLA_list(int ID, TCON_DB& VCONN);
};

// The period of each template (FAC_PERIODO), in the caller's transaction.
class tfac_periodoDao {
public:
    // The template's first period row; none when it has none.
    static std::optional<TFAC_PERIODOBean> getFacPeriodo(int idPlantilla, TCON_DB& vcon);
    // The run's exit folio and start on the period row; the rows changed.
    static int udpateSalalm(const TFAC_PERIODO_DETBEAN& facdetBean, TCON_DB& vcon);
    // The time of the run's document on the period row; the rows changed.
    static int udpateVenta(const TFAC_PERIODO_DETBEAN& facdetBean, TCON_DB& vcon);
};

// The history of the runs (FAC_PERIODO_HIS), in the caller's transaction.
class TFAC_PERIODO_DETDAO {
public:
    static void insertBean(const TFAC_PERIODO_DETBEAN& facdetBean, TCON_DB& vcon);
    // The document the run issued; the rows changed.
    static int updateCFDI(const TFAC_PERIODO_DETBEAN& facdetBean, TCON_DB& vcon);
};
