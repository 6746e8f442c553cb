#pragma once
#include "platform/db/Query.h"
#include "sales/records/TCAJACHICABEAN.h"

class TCON_DB;

// Petty cash (CAJA_CHICA): movements of a till, open until a cash cut of its point of sale
// takes them. Works in the transaction of the connection or query given; commits nothing.
class TCAJACHICADAO {
public:
    static void INSERT_DATA(const TCAJACHICABEAN& CCHI, TCON_DB& CONDB);
    // The open movements of a point of sale.
    static void CONSULTAR_SIN_CORTE_X_PV(db::Query& query, const QString& PV);
    // The movements a cut closed.
    static void CONSULTAR_CON_CORTE_X_PV(db::Query& query, int CC);
    // Closes the point of sale's open movements with cut NCC (whatever company or warehouse).
    static void UPDATE_CC(TCON_DB& CONDB, const QString& PV, int NCC);
};
