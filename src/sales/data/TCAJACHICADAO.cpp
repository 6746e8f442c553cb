/*
 * Stores petty cash movements and assigns them to cash cuts. A movement starts with a null
 * N_CORTE, is listed as pending for its point of sale, and leaves that list once UPDATE_CC gives
 * it a cut number, by which it is then found.
 */
#include "sales/data/TCAJACHICADAO.h"
#include "core/base/TCON_DB.h"

void TCAJACHICADAO::INSERT_DATA(const TCAJACHICABEAN& CCHI, TCON_DB& CONDB)
{
    db::Query q;
    CONDB.SET_PROPERTIES(q);
    q.setSQL("INSERT INTO CAJA_CHICA (PUNTO_VENTA,FECHA_MOV,TIPO_MOV,DESCRIPCION_MOV,IMPORTE,N_CORTE,ID_USER) "
             "VALUES (:VPUNTO_VENTA,:VFECHA_MOV,:VTIPO_MOV,:VDESCRIPCION_MOV,:VIMPORTE,:VN_CORTE,:VID_USER)");
    // The empty QVariant binds NULL, the mark the pending query and UPDATE_CC look for.
    q.bind("VPUNTO_VENTA", CCHI.PUNTO_VENTA)
        .bind("VFECHA_MOV", CCHI.FECHA_MOV)
        .bind("VTIPO_MOV", CCHI.TIPO_MOV)
        .bind("VDESCRIPCION_MOV", CCHI.DESCRIPCION_MOV)
        .bind("VIMPORTE", CCHI.IMPORTE)
        .bind("VN_CORTE", QVariant())
        .bind("VID_USER", CCHI.ID_USER);
    q.exec();
}

void TCAJACHICADAO::CONSULTAR_SIN_CORTE_X_PV(db::Query& query, const QString& PV)
{
    // The caller's query must already have its connection; it is left open on the first row.
    query.close();
    query.setSQL("SELECT * FROM CAJA_CHICA CCHI WHERE CCHI.N_CORTE IS NULL AND CCHI.PUNTO_VENTA=:VPV "
                 "ORDER BY CCHI.ID_CAJA_CHICA");
    query.bind("VPV", PV);
    query.open();
}

void TCAJACHICADAO::CONSULTAR_CON_CORTE_X_PV(db::Query& query, int CC)
{
    query.close();
    query.setSQL("SELECT * FROM CAJA_CHICA CCHI WHERE CCHI.N_CORTE=:VNCC ORDER BY CCHI.ID_CAJA_CHICA");
    query.bind("VNCC", CC);
    query.open();
}

void TCAJACHICADAO::UPDATE_CC(TCON_DB& CONDB, const QString& PV, int NCC)
{
    db::Query q;
    CONDB.SET_PROPERTIES(q);
    // Movements with a cut number are skipped, so earlier cuts keep theirs.
    q.setSQL("UPDATE CAJA_CHICA SET N_CORTE=:VCC WHERE PUNTO_VENTA=:VPV AND N_CORTE IS NULL");
    q.bind("VCC", NCC).bind("VPV", PV);
    q.exec();
}
