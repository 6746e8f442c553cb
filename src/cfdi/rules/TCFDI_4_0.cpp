#include "cfdi/rules/TCFDI_4_0.h"

TCFDI_4_0::TCFDI_4_0(TCON_DB& conn_) { set_con(conn_); }
