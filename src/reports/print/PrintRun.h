#pragma once
#include "core/base/RowTypes.h"

class TCON_DB;
struct TDATA_GEN;

// What the printouts read from the run that fills them.
namespace printrun {

// The run's settings; an empty list when the run carries none.
const TMapString& settingsOf(const TDATA_GEN& DATOS);
// The run's connection; raises missing without one.
TCON_DB& connectionOf(const TDATA_GEN& DATOS, const char* missing = "El reporte no tiene conexion a la base de datos");

}  // namespace printrun
