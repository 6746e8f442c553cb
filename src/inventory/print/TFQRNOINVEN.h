#pragma once
#include "platform/report/DataSource.h"

struct TDATA_GEN;
namespace rpt {
class Report;
}

// "INVENTARIO" on a 74.3 mm roll: the product rows the caller hands over in the first list of
// OBJETOS_VARIOS (DESCPROD and MATERIAL), under a heading with NOM_RPT as title when given, the
// server's date and time, ALM_DESCRIPCION, ALM, USUARIO and NUMEROS_CORTE.
class TFQRNOINVEN {
public:
    explicit TFQRNOINVEN(rpt::Report& report);
    void PRINT_RPT(TDATA_GEN& DATOS);

private:
    rpt::Report& report_;
    rpt::ListSource rows_;
};
