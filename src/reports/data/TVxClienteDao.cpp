#include "reports/data/TVxClienteDao.h"
#include "core/base/TCON_DB.h"
#include "platform/db/Query.h"

// The rows of the work table are the screen's to read back, not the user's work: a transaction
// holding them lost nothing of his with the server (db::Query::setStoresNothing).

void TVxClienteDao::delId(int id, TCON_DB& CONN)
{
    db::Query q;
    CONN.SET_PROPERTIES(q);
    q.setSQL("DELETE FROM TREPORTVENTASXUTILIDAD WHERE ID=:VID");
    q.setStoresNothing(true);
    q.bind("VID", id);
    q.exec();
}

void TVxClienteDao::listDataToIbq(int idTrx, const TListMapString& dataList, TCON_DB& CONN)
{
    db::Query q;
    CONN.SET_PROPERTIES(q);
    q.setSQL("INSERT INTO TREPORTVENTASXUTILIDAD (ID,FOLIOSERIE,FECHA_V,ID_CLIENTE,NOMBRE_CLIENTE,OBS_CLI,"
             "LIM_IMPORTE_CREDITO,CP,T_TOTAL,NUM_VENTAS,PROM_VENTAS,TOTAL_COMPRA,UTILIDAD,NUM_PREVENTAS,PORC_EV,ORDEN) "
             "VALUES (:VID,:VFOLIOSERIE,:VFECHA_V,:VCLIENTE,:VNOMBRE_CLIENTE,:VOBS_CLI,:VLIM_IMPORTE_CREDITO,:VCP,"
             ":VT_TOTAL,:VNUM_VENTAS,:VPROM_VENTAS,:VTOTAL_COMPRA,:VUTILIDAD,:VNUM_PREVENTAS,:VPORC_EV,:VORDEN)");
    q.setStoresNothing(true);
    // Empty text is NULL in a numeric column and stays empty text in a text one.
    const auto number = [](const QString& text) { return text.trimmed().isEmpty() ? QVariant() : QVariant(text); };
    int orden = 0;
    for (const TMapString& row : dataList) {
        q.bind("VID", idTrx).bind("VORDEN", ++orden);
        q.bind("VFOLIOSERIE", row.value("SERIE") + " - " + row.value("FOLIO"));
        q.bind("VCLIENTE", number(row.value("CLIENTE")));
        for (const char* key : {"FECHA_V", "NOMBRE_CLIENTE", "OBS_CLI", "CP"})
            q.bind(QString("V") + key, row.value(key));
        for (const char* key : {"LIM_IMPORTE_CREDITO", "T_TOTAL", "NUM_VENTAS", "PROM_VENTAS", "TOTAL_COMPRA",
                                "UTILIDAD", "NUM_PREVENTAS", "PORC_EV"})
            q.bind(QString("V") + key, number(row.value(key)));
        q.exec();
    }
}

void TVxClienteDao::loadId(int id, TCON_DB& CONN, db::Query& IBQ_)
{
    IBQ_.close();
    CONN.SET_PROPERTIES(IBQ_);
    IBQ_.setSQL("SELECT FECHA_V,FOLIOSERIE,NOMBRE_CLIENTE,OBS_CLI,LIM_IMPORTE_CREDITO,CP,T_TOTAL,NUM_VENTAS,"
                "PROM_VENTAS,TOTAL_COMPRA,UTILIDAD,NUM_PREVENTAS,PORC_EV FROM TREPORTVENTASXUTILIDAD WHERE ID=:VID "
                "ORDER BY ORDEN");
    IBQ_.bind("VID", id);
    IBQ_.open();
}
