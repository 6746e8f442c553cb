/*
 * Constructs the builder by handing the caller's connection to its CfdiNoteBuilder base.
 */
#include "cfdi/rules/TCFDI_4_0.h"

TCFDI_4_0::TCFDI_4_0(TCON_DB& conn_) : CfdiNoteBuilder(conn_) {}
